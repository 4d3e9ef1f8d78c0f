/*
 * Implements case mapping, comparison, trimming, whitespace folding, character checks,
 * replacement, joining and placeholder substitution for 8-bit and 16-bit strings. The logic sits
 * in helpers in the unnamed namespace, largely templates over the character type; the public
 * overloads fix the character type, character set or mode flag and forward to them. Functions that
 * return a string_view give a window into the caller's buffer. Those that write to an output
 * parameter build the result separately first, so the input may view the output string. Letter
 * case means ASCII case throughout.
 */
#include "base/strings/string_util.h"

#include <algorithm>

#include "base/strings/utf_string_conversion_utils.h"

namespace base {

// The closing 0 is required: IsUnicodeSpaceChar16 loops until it, and TrimWhitespace builds a view
// that ends there. New entries must go before it, and U+0000 can never count as whitespace here.
// The extern declaration in the header gives this const array external linkage.
const char16_t kWhitespaceUTF16[] = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
    0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
    0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0};

namespace {

// Copies the view and rewrites the copy in place, so the length never changes. The inner call
// passes a single character and therefore picks the character template from the header, not the
// string overload that calls this helper. Bytes of multi-byte UTF-8 sequences lie outside A-Z and
// pass through.
template <typename Char>
std::basic_string<Char> ToLowerT(std::basic_string_view<Char> str) {
  std::basic_string<Char> ret(str);
  for (Char& c : ret)
    c = ToLowerASCII(c);
  return ret;
}

// Same scheme as ToLowerT. Only a-z is mapped, so U+00E9 stays lower case.
template <typename Char>
std::basic_string<Char> ToUpperT(std::basic_string_view<Char> str) {
  std::basic_string<Char> ret(str);
  for (Char& c : ret)
    c = ToUpperASCII(c);
  return ret;
}

// Compares the common prefix first and lets length decide only when that prefix is equal. "abc"
// against "ABD" stops at 'c' (0x63) versus 'd' (0x64) and gives -1; "ab" against "ABC" has an
// equal prefix and gives -1 because it is shorter.
template <typename Char>
int CompareCaseInsensitiveT(std::basic_string_view<Char> a,
                            std::basic_string_view<Char> b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Compare as unsigned so bytes >= 0x80 sort after ASCII.
    using U = std::make_unsigned_t<Char>;
    // Folding to lower case affects the order of the characters between 'Z' and 'a': '_' (0x5F)
    // sorts before "A", which is compared as 0x61. Sorted data that depends on this order would
    // break if the folding went to upper case.
    U ca = static_cast<U>(ToLowerASCII(a[i]));
    U cb = static_cast<U>(ToLowerASCII(b[i]));
    if (ca != cb)
      return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size())
    return 0;
  return a.size() < b.size() ? -1 : 1;
}

// The size check comes first as a cheap way out; strings of different length can never be equal,
// since folding keeps the length.
template <typename Char>
bool EqualsCaseInsensitiveT(std::basic_string_view<Char> a,
                            std::basic_string_view<Char> b) {
  return a.size() == b.size() && CompareCaseInsensitiveT(a, b) == 0;
}

template <typename Char>
bool StartsWithT(std::basic_string_view<Char> str,
                 std::basic_string_view<Char> search_for,
                 CompareCase case_sensitivity) {
  // Guards the prefix comparison against a longer search string. An empty search string passes and
  // matches any input, including an empty one.
  if (search_for.size() > str.size())
    return false;
  std::basic_string_view<Char> source = str.substr(0, search_for.size());
  if (case_sensitivity == CompareCase::SENSITIVE)
    return source == search_for;
  return EqualsCaseInsensitiveT(source, search_for);
}

template <typename Char>
bool EndsWithT(std::basic_string_view<Char> str,
               std::basic_string_view<Char> search_for,
               CompareCase case_sensitivity) {
  // Without this check the subtraction below would wrap around, and substr would throw for the
  // huge offset.
  if (search_for.size() > str.size())
    return false;
  std::basic_string_view<Char> source =
      str.substr(str.size() - search_for.size());
  if (case_sensitivity == CompareCase::SENSITIVE)
    return source == search_for;
  return EqualsCaseInsensitiveT(source, search_for);
}

// Returns the trimmed view and reports which ends lost characters.
template <typename Char>
std::basic_string_view<Char> TrimT(std::basic_string_view<Char> input,
                                   std::basic_string_view<Char> trim_chars,
                                   TrimPositions positions,
                                   TrimPositions* trimmed) {
  // The input must be non-empty here so that an empty one reports TRIM_NONE: nothing was lost.
  // With TRIM_NONE requested, blank input has to come back whole, so it skips this branch too.
  if (!input.empty() && positions != TRIM_NONE &&
      input.find_first_not_of(trim_chars) ==
          std::basic_string_view<Char>::npos) {
    // Nothing but trim characters: everything requested was trimmed.
    if (trimmed)
      *trimmed = positions;
    // An empty view that still points at the start of the input rather than a default one with a
    // null pointer.
    return input.substr(0, 0);
  }
  // begin and end delimit the kept part as a half-open range. For " ab " with both ends requested,
  // begin becomes 1 and end becomes 3, so two characters remain and both flags are reported.
  size_t begin = 0;
  size_t end = input.size();
  if (positions & TRIM_LEADING) {
    // Past the early return above, only an empty input can still yield npos here.
    size_t pos = input.find_first_not_of(trim_chars);
    begin = pos == std::basic_string_view<Char>::npos ? input.size() : pos;
  }
  if (positions & TRIM_TRAILING) {
    // The position found is that of the last kept character, hence the + 1 to get an exclusive
    // end.
    size_t pos = input.find_last_not_of(trim_chars);
    end = pos == std::basic_string_view<Char>::npos ? 0 : pos + 1;
  }
  if (end < begin)
    end = begin;
  int result = TRIM_NONE;
  if (begin > 0)
    result |= TRIM_LEADING;
  if (end < input.size())
    result |= TRIM_TRAILING;
  if (trimmed)
    *trimmed = static_cast<TrimPositions>(result);
  // Shares the storage of the input, so the caller must keep that buffer alive and unchanged while
  // using the result.
  return input.substr(begin, end - begin);
}

// Works in one pass by writing a single space when a run of whitespace starts and taking it back
// if the run turns out to be unwanted. With the line break flag set, "a \n b" becomes "ab": the
// space is pushed, removed at the newline, and the rest of the run adds nothing. Without the flag
// the result is "a b".
template <typename Char>
std::basic_string<Char> CollapseWhitespaceT(
    std::basic_string_view<Char> text,
    bool trim_sequences_with_line_breaks,
    bool (*is_space)(Char)) {
  std::basic_string<Char> result;
  result.reserve(text.size());
  // Leading whitespace is dropped as if a line break preceded it.
  bool in_whitespace = true;
  // True means that the current run has no space in the result to take back. Starting with true
  // protects the pop_back calls below from running on an empty string.
  bool already_trimmed = true;
  for (Char c : text) {
    if (is_space(c)) {
      if (!in_whitespace) {
        in_whitespace = true;
        // Whatever character started the run, a plain space stands for it, so a tab becomes a
        // space.
        result.push_back(' ');
      }
      // Only \n and \r count as line breaks. In the 16-bit variant, U+2028 is whitespace but folds
      // to a space like any other.
      if (trim_sequences_with_line_breaks && !already_trimmed &&
          (c == '\n' || c == '\r')) {
        // Set so that a second break in the same run, as in "\r\n", does not remove a real
        // character.
        already_trimmed = true;
        result.pop_back();
      }
    } else {
      in_whitespace = false;
      already_trimmed = false;
      result.push_back(c);
    }
  }
  // Drops the space pushed for a trailing run, unless a line break already removed it.
  if (in_whitespace && !already_trimmed)
    result.pop_back();
  return result;
}

// Gives CollapseWhitespaceT an ordinary function whose address matches its predicate parameter.
bool IsAsciiSpaceChar(char c) {
  return IsAsciiWhitespace(c);
}

// Linear search through the table; it runs once per character in CollapseWhitespace.
bool IsUnicodeSpaceChar16(char16_t c) {
  for (const char16_t* p = kWhitespaceUTF16; *p; ++p) {
    if (*p == c)
      return true;
  }
  return false;
}

// Searches for the first character outside the set. None exists in an empty input, so that gives
// true; an empty set with non-empty input gives false.
template <typename Char>
bool ContainsOnlyCharsT(std::basic_string_view<Char> input,
                        std::basic_string_view<Char> characters) {
  return input.find_first_not_of(characters) ==
         std::basic_string_view<Char>::npos;
}

template <typename Char>
bool IsStringASCIIT(std::basic_string_view<Char> str) {
  for (Char c : str) {
    // Where char is signed, bytes from 0x80 up are negative and would pass a plain comparison, so
    // the cast comes first.
    if (static_cast<std::make_unsigned_t<Char>>(c) >= 0x80)
      return false;
  }
  return true;
}

// Decodes the string one character at a time and lets is_ok judge the code point. The two public
// callers differ only in that predicate. An empty string is valid.
bool IsStringUTF8T(std::string_view str, bool (*is_ok)(base_icu::UChar32)) {
  const size_t len = str.size();
  for (size_t i = 0; i < len; ++i) {
    // Bytes below 0x80 are complete characters and skip both the decoder and the predicate.
    if (static_cast<unsigned char>(str[i]) < 0x80)
      continue;
    base_icu::UChar32 cp;
    // The decoder gets the address of i so that it can move past a multi-byte sequence; the loop's
    // own ++i then steps to the next character. The order matters: cp is used only after decoding
    // succeeded.
    if (!ReadUnicodeCharacter(str.data(), len, &i, &cp) || !is_ok(cp))
      return false;
  }
  return true;
}

template <typename Char>
void ReplaceSubstringsT(std::basic_string<Char>* str,
                        size_t start_offset,
                        std::basic_string_view<Char> find_this,
                        std::basic_string_view<Char> replace_with,
                        bool replace_all) {
  // An empty search string would match at every position without moving forward, and the loop
  // below would never end. An offset past the end would make the appends meaningless, so it is a
  // no-op; an offset equal to the size simply finds nothing.
  if (find_this.empty() || start_offset > str->size())
    return;
  const auto npos = std::basic_string<Char>::npos;
  size_t pos = str->find(find_this.data(), start_offset, find_this.size());
  if (pos == npos)
    return;
  if (!replace_all) {
    // A single replacement moves the tail at most once, so it is done in place.
    str->replace(pos, find_this.size(), replace_with);
    return;
  }
  // Build into a new buffer so the whole pass is linear.
  std::basic_string<Char> out;
  out.reserve(str->size());
  // Keeps the text before the first match, including everything before start_offset. Since last is
  // set to the same position, the first round of the loop copies no gap.
  out.append(*str, 0, pos);
  size_t last = pos;
  while (pos != npos) {
    out.append(*str, last, pos - last);
    out.append(replace_with);
    // Searching resumes after the match in the original string, so matches do not overlap and
    // inserted text is not searched again. Replacing "aa" with "b" in "aaa" gives "ba".
    last = pos + find_this.size();
    pos = str->find(find_this.data(), last, find_this.size());
  }
  // Copies what follows the last match; this may be nothing.
  out.append(*str, last, npos);
  str->swap(out);
}

// Serves both replacement and removal, which passes an empty replace_with. Inserted text is not
// looked at again, so a replacement may itself contain characters from replace_chars.
template <typename Char>
bool ReplaceCharsT(std::basic_string_view<Char> input,
                   std::basic_string_view<Char> replace_chars,
                   std::basic_string_view<Char> replace_with,
                   std::basic_string<Char>* output) {
  std::basic_string<Char> result;
  result.reserve(input.size());
  bool replaced = false;
  for (Char c : input) {
    if (replace_chars.find(c) != std::basic_string_view<Char>::npos) {
      result.append(replace_with);
      // Records that a match occurred, even if the replacement equals the character it replaces.
      replaced = true;
    } else {
      result.push_back(c);
    }
  }
  // `input` may view `*output`, so assign only at the end.
  *output = std::move(result);
  return replaced;
}

template <typename Char>
std::basic_string<Char> JoinStringT(const std::basic_string_view<Char>* parts,
                                    size_t count,
                                    std::basic_string_view<Char> separator) {
  std::basic_string<Char> result;
  // Must come before the size calculation, where count - 1 would wrap around for zero.
  if (count == 0)
    return result;
  // Adds up the exact final length so that one allocation is enough. For "a", "bc" and "" joined
  // with ", " that is 2 * 2 + 3 = 7 characters, "a, bc, ": empty parts keep their separators.
  size_t total = separator.size() * (count - 1);
  for (size_t i = 0; i < count; ++i)
    total += parts[i].size();
  result.reserve(total);
  for (size_t i = 0; i < count; ++i) {
    if (i)
      result.append(separator);
    result.append(parts[i]);
  }
  return result;
}

template <typename Char, typename Container>
std::basic_string<Char> JoinContainer(const Container& parts,
                                      std::basic_string_view<Char> separator) {
  // These views borrow from the strings in parts, which outlive this call, so the characters are
  // copied only once, into the result.
  std::vector<std::basic_string_view<Char>> views(parts.begin(), parts.end());
  return JoinStringT<Char>(views.data(), views.size(), separator);
}

// Scans the format once and never rescans substituted text, so a "$2" inside a value stays
// literal. "$1-$2" with the single value "ab" gives "ab-" and the one offset 0. Only one digit is
// read: "$10" is "$1" followed by '0'.
template <typename Char>
std::basic_string<Char> ReplacePlaceholdersT(
    std::basic_string_view<Char> format_string,
    const std::vector<std::basic_string<Char>>& subst,
    std::vector<size_t>* offsets) {
  std::basic_string<Char> result;
  result.reserve(format_string.size());
  for (size_t i = 0; i < format_string.size(); ++i) {
    Char c = format_string[i];
    // A dollar sign at the very end is kept as text; the check also keeps the lookahead below
    // inside the string.
    if (c != '$' || i + 1 == format_string.size()) {
      result.push_back(c);
      continue;
    }
    Char next = format_string[i + 1];
    if (next == '$') {
      result.push_back('$');
      ++i;
    } else if (next >= '1' && next <= '9') {
      size_t index = static_cast<size_t>(next - '1');
      if (index < subst.size()) {
        // Taken before the append, so it is the start of the value in the result, not in the
        // format string. Entries follow the order in the format, and a skipped placeholder adds
        // none.
        if (offsets)
          offsets->push_back(result.size());
        result.append(subst[index]);
      }
      // Consumes the digit even when no value exists for it, so the whole placeholder disappears.
      ++i;
    } else {
      // Any other follower, as in "$x" or "$0", leaves the dollar in place; the follower is
      // handled in the next round.
      result.push_back(c);
    }
  }
  return result;
}

}  // namespace

std::string ToLowerASCII(std::string_view str) {
  return ToLowerT(str);
}
std::u16string ToLowerASCII(std::u16string_view str) {
  return ToLowerT(str);
}
std::string ToUpperASCII(std::string_view str) {
  return ToUpperT(str);
}
std::u16string ToUpperASCII(std::u16string_view str) {
  return ToUpperT(str);
}

int CompareCaseInsensitiveASCII(std::string_view a, std::string_view b) {
  return CompareCaseInsensitiveT(a, b);
}
int CompareCaseInsensitiveASCII(std::u16string_view a, std::u16string_view b) {
  return CompareCaseInsensitiveT(a, b);
}
bool EqualsCaseInsensitiveASCII(std::string_view a, std::string_view b) {
  return EqualsCaseInsensitiveT(a, b);
}
bool EqualsCaseInsensitiveASCII(std::u16string_view a, std::u16string_view b) {
  return EqualsCaseInsensitiveT(a, b);
}

const std::string& EmptyString() {
  // Allocated once on first use and never freed, so the reference stays valid even in code that
  // runs during program exit. Initialization of a local static is thread-safe.
  static const std::string* const empty = new std::string();
  return *empty;
}
const std::u16string& EmptyString16() {
  static const std::u16string* const empty = new std::u16string();
  return *empty;
}

bool StartsWith(std::string_view str,
                std::string_view search_for,
                CompareCase case_sensitivity) {
  return StartsWithT(str, search_for, case_sensitivity);
}
bool StartsWith(std::u16string_view str,
                std::u16string_view search_for,
                CompareCase case_sensitivity) {
  return StartsWithT(str, search_for, case_sensitivity);
}
bool EndsWith(std::string_view str,
              std::string_view search_for,
              CompareCase case_sensitivity) {
  return EndsWithT(str, search_for, case_sensitivity);
}
bool EndsWith(std::u16string_view str,
              std::u16string_view search_for,
              CompareCase case_sensitivity) {
  return EndsWithT(str, search_for, case_sensitivity);
}

bool TrimString(std::string_view input,
                std::string_view trim_chars,
                std::string* output) {
  TrimPositions trimmed;
  // The trimmed view is copied into its own string before the output is touched, because the input
  // may view the output's buffer.
  std::string result(TrimT(input, trim_chars, TRIM_ALL, &trimmed));
  *output = std::move(result);
  return trimmed != TRIM_NONE;
}
bool TrimString(std::u16string_view input,
                std::u16string_view trim_chars,
                std::u16string* output) {
  TrimPositions trimmed;
  std::u16string result(TrimT(input, trim_chars, TRIM_ALL, &trimmed));
  *output = std::move(result);
  return trimmed != TRIM_NONE;
}
std::string_view TrimString(std::string_view input,
                            std::string_view trim_chars,
                            TrimPositions positions) {
  return TrimT(input, trim_chars, positions, nullptr);
}
std::u16string_view TrimString(std::u16string_view input,
                               std::u16string_view trim_chars,
                               TrimPositions positions) {
  return TrimT(input, trim_chars, positions, nullptr);
}

std::string_view TrimWhitespaceASCII(std::string_view input,
                                     TrimPositions positions) {
  // The explicit string_view lets the character type be deduced, which a plain array would not
  // allow, and excludes the terminating zero from the set.
  return TrimT(input, std::string_view(kWhitespaceASCII), positions, nullptr);
}
std::u16string_view TrimWhitespaceASCII(std::u16string_view input,
                                        TrimPositions positions) {
  return TrimT(input, std::u16string_view(kWhitespaceASCIIAs16), positions,
               nullptr);
}
TrimPositions TrimWhitespaceASCII(std::string_view input,
                                  TrimPositions positions,
                                  std::string* output) {
  TrimPositions trimmed;
  // As in TrimString, the copy must exist before the output is assigned.
  std::string result(
      TrimT(input, std::string_view(kWhitespaceASCII), positions, &trimmed));
  *output = std::move(result);
  return trimmed;
}
std::u16string_view TrimWhitespace(std::u16string_view input,
                                   TrimPositions positions) {
  return TrimT(input, std::u16string_view(kWhitespaceUTF16), positions,
               nullptr);
}

std::string CollapseWhitespaceASCII(std::string_view text,
                                    bool trim_sequences_with_line_breaks) {
  return CollapseWhitespaceT<char>(text, trim_sequences_with_line_breaks,
                                   &IsAsciiSpaceChar);
}
std::u16string CollapseWhitespace(std::u16string_view text,
                                  bool trim_sequences_with_line_breaks) {
  return CollapseWhitespaceT<char16_t>(text, trim_sequences_with_line_breaks,
                                       &IsUnicodeSpaceChar16);
}

bool ContainsOnlyChars(std::string_view input, std::string_view characters) {
  return ContainsOnlyCharsT(input, characters);
}
bool ContainsOnlyChars(std::u16string_view input,
                       std::u16string_view characters) {
  return ContainsOnlyCharsT(input, characters);
}

bool IsStringASCII(std::string_view str) {
  return IsStringASCIIT(str);
}
bool IsStringASCII(std::u16string_view str) {
  return IsStringASCIIT(str);
}
bool IsStringASCII(std::u32string_view str) {
  return IsStringASCIIT(str);
}
bool IsStringASCII(std::wstring_view str) {
  return IsStringASCIIT(str);
}

bool IsStringUTF8(std::string_view str) {
  // A lambda without captures converts to the plain function pointer that IsStringUTF8T takes.
  return IsStringUTF8T(
      str, [](base_icu::UChar32 cp) { return IsValidCharacter(cp); });
}
bool IsStringUTF8AllowingNoncharacters(std::string_view str) {
  return IsStringUTF8T(
      str, [](base_icu::UChar32 cp) { return IsValidCodepoint(cp); });
}

void ReplaceSubstringsAfterOffset(std::string* str,
                                  size_t start_offset,
                                  std::string_view find_this,
                                  std::string_view replace_with) {
  ReplaceSubstringsT(str, start_offset, find_this, replace_with, true);
}
void ReplaceSubstringsAfterOffset(std::u16string* str,
                                  size_t start_offset,
                                  std::u16string_view find_this,
                                  std::u16string_view replace_with) {
  ReplaceSubstringsT(str, start_offset, find_this, replace_with, true);
}
void ReplaceFirstSubstringAfterOffset(std::string* str,
                                      size_t start_offset,
                                      std::string_view find_this,
                                      std::string_view replace_with) {
  ReplaceSubstringsT(str, start_offset, find_this, replace_with, false);
}
void ReplaceFirstSubstringAfterOffset(std::u16string* str,
                                      size_t start_offset,
                                      std::u16string_view find_this,
                                      std::u16string_view replace_with) {
  ReplaceSubstringsT(str, start_offset, find_this, replace_with, false);
}

bool ReplaceChars(std::string_view input,
                  std::string_view replace_chars,
                  std::string_view replace_with,
                  std::string* output) {
  return ReplaceCharsT(input, replace_chars, replace_with, output);
}
bool ReplaceChars(std::u16string_view input,
                  std::u16string_view replace_chars,
                  std::u16string_view replace_with,
                  std::u16string* output) {
  return ReplaceCharsT(input, replace_chars, replace_with, output);
}
bool RemoveChars(std::string_view input,
                 std::string_view remove_chars,
                 std::string* output) {
  // Removal is replacement by nothing. The view is given its type so that the character type can
  // be deduced.
  return ReplaceCharsT(input, remove_chars, std::string_view(), output);
}
bool RemoveChars(std::u16string_view input,
                 std::u16string_view remove_chars,
                 std::u16string* output) {
  return ReplaceCharsT(input, remove_chars, std::u16string_view(), output);
}

std::string JoinString(const std::vector<std::string>& parts,
                       std::string_view separator) {
  return JoinContainer<char>(parts, separator);
}
// The parts are views already, so they go straight to JoinStringT without the temporary vector
// that JoinContainer builds.
std::string JoinString(const std::vector<std::string_view>& parts,
                       std::string_view separator) {
  return JoinStringT<char>(parts.data(), parts.size(), separator);
}
std::string JoinString(std::initializer_list<std::string_view> parts,
                       std::string_view separator) {
  return JoinStringT<char>(parts.begin(), parts.size(), separator);
}
std::u16string JoinString(const std::vector<std::u16string>& parts,
                          std::u16string_view separator) {
  return JoinContainer<char16_t>(parts, separator);
}
std::u16string JoinString(const std::vector<std::u16string_view>& parts,
                          std::u16string_view separator) {
  return JoinStringT<char16_t>(parts.data(), parts.size(), separator);
}
std::u16string JoinString(std::initializer_list<std::u16string_view> parts,
                          std::u16string_view separator) {
  return JoinStringT<char16_t>(parts.begin(), parts.size(), separator);
}

std::string ReplaceStringPlaceholders(std::string_view format_string,
                                      const std::vector<std::string>& subst,
                                      std::vector<size_t>* offsets) {
  return ReplacePlaceholdersT(format_string, subst, offsets);
}
std::u16string ReplaceStringPlaceholders(
    std::u16string_view format_string,
    const std::vector<std::u16string>& subst,
    std::vector<size_t>* offsets) {
  return ReplacePlaceholdersT(format_string, subst, offsets);
}

}  // namespace base
