#include "base/strings/pattern.h"

#include "base/strings/utf_string_conversion_utils.h"

namespace base {

namespace {

// Length in units of the character starting at `i`; malformed input counts
// one unit at a time so matching always makes progress.
size_t CharLength(std::string_view s, size_t i) {
  size_t index = i;
  base_icu::UChar32 cp;
  ReadUnicodeCharacter(s.data(), s.size(), &index, &cp);
  return index - i + 1;
}

size_t CharLength(std::u16string_view s, size_t i) {
  size_t index = i;
  base_icu::UChar32 cp;
  ReadUnicodeCharacter(s.data(), s.size(), &index, &cp);
  return index - i + 1;
}

// Classic two-cursor wildcard matching: on a mismatch, retry from the most
// recent '*' with it absorbing one more character. Quadratic at worst,
// never exponential.
template <typename Char>
bool MatchPatternT(std::basic_string_view<Char> str,
                   std::basic_string_view<Char> pattern) {
  const size_t npos = std::basic_string_view<Char>::npos;
  size_t s = 0;
  size_t p = 0;
  size_t star_p = npos;
  size_t star_s = 0;
  while (s < str.size()) {
    if (p < pattern.size()) {
      Char token = pattern[p];
      if (token == '*') {
        star_p = p;
        star_s = s;
        ++p;
        continue;
      }
      if (token == '?') {
        s += CharLength(str, s);
        ++p;
        continue;
      }
      size_t token_len = 1;
      if (token == '\\' && p + 1 < pattern.size()) {
        token = pattern[p + 1];
        token_len = 2;
      }
      if (str[s] == token) {
        ++s;
        p += token_len;
        continue;
      }
    }
    if (star_p == npos)
      return false;
    star_s += CharLength(str, star_s);
    s = star_s;
    p = star_p + 1;
  }
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}

}  // namespace

bool MatchPattern(std::string_view string, std::string_view pattern) {
  return MatchPatternT(string, pattern);
}

bool MatchPattern(std::u16string_view string, std::u16string_view pattern) {
  return MatchPatternT(string, pattern);
}

}  // namespace base
