/*
 * Percent-encodes text, decodes percent-encoded text and replaces HTML-sensitive characters. The
 * four percent-encoders share one loop, Escape, and differ in the 256-entry table they hand it and
 * in whether a space may become a plus sign. The decoders share ReadEscapedByte, which accepts an
 * escape only when two hex digits follow the percent sign. UnescapeURLComponent filters what it
 * decodes, sending bytes below 0x80 through ShouldUnescapeASCII and the rest through
 * UnescapeUTF8Character, while the two binary decoders work byte by byte with no UTF-8 check.
 */
#include "base/strings/escape.h"

#include <array>

#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversion_utils.h"

namespace base {

namespace {

// A set of bytes that must be escaped.
using Charmap = std::array<bool, 256>;

constexpr bool IsQueryKept(int c) {
  return IsAsciiAlphaNumeric(c) || c == '!' || c == '\'' || c == '(' ||
         c == ')' || c == '*' || c == '-' || c == '.' || c == '_' || c == '~';
}

constexpr bool IsUnreserved(int c) {
  return IsAsciiAlphaNumeric(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

constexpr bool IsInString(int c, std::string_view set) {
  for (char s : set) {
    // The cast matters where char is signed: without it a set byte of 0x80 or above would be
    // negative and never equal c, which runs from 0 to 255.
    if (static_cast<unsigned char>(s) == c)
      return true;
  }
  return false;
}

constexpr bool IsPathEscaped(int c) {
  return c <= 0x20 || c >= 0x7F || IsInString(c, "\"#%;<>?[\\]^`{|}");
}

constexpr bool IsFormEscaped(int c) {
  // Differs from the path set by adding '&', '+' and '=', which separate fields, stand for a space
  // and split names from values in form data.
  return c <= 0x20 || c >= 0x7F || IsInString(c, "\"#%&+;<=>?[\\]^`{|}");
}

template <typename Pred>
constexpr Charmap MakeCharmap(Pred escaped) {
  Charmap map{};
  // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
  // loop.
  for (int c = 0; c < 256; ++c)
    map[static_cast<size_t>(c)] = escaped(c);
  return map;
}

constexpr Charmap kQueryCharmap =
    MakeCharmap([](int c) { return !IsQueryKept(c); });
constexpr Charmap kPathCharmap = MakeCharmap(IsPathEscaped);
constexpr Charmap kFormCharmap = MakeCharmap(IsFormEscaped);
constexpr Charmap kUnreservedCharmap =
    MakeCharmap([](int c) { return !IsUnreserved(c); });

std::string Escape(std::string_view text,
                   const Charmap& charmap,
                   bool use_plus) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  // Worst case: every input byte grows to three characters, so the loop never reallocates.
  escaped.reserve(text.size() * 3);
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // Must come before the table test, since a space is marked in all four tables and would
    // otherwise become "%20". Callers that set use_plus pass tables that also mark '+', so a
    // literal plus becomes "%2B" and stays distinct from a space.
    if (use_plus && c == ' ') {
      escaped.push_back('+');
    } else if (charmap[c]) {
      escaped.push_back('%');
      // High nibble first: 0xE9 gives kHex[14] and kHex[9], hence "%E9".
      escaped.push_back(kHex[c >> 4]);
      escaped.push_back(kHex[c & 0xF]);
    } else {
      escaped.push_back(ch);
    }
  }
  return escaped;
}

// Reads "%XX" at `index`; false if there is no well-formed escape there.
bool ReadEscapedByte(std::string_view text, size_t index, uint8_t* value) {
  // Two characters must follow the percent sign: for "%4" at index 0, 0 + 2 >= 2 fails. An index
  // past the end also fails here, which UnescapeUTF8Character relies on when it steps ahead.
  if (index + 2 >= text.size() || text[index] != '%')
    return false;
  if (!IsHexDigit(text[index + 1]) || !IsHexDigit(text[index + 2]))
    return false;
  *value = static_cast<uint8_t>((HexDigitToInt(text[index + 1]) << 4) |
                                HexDigitToInt(text[index + 2]));
  return true;
}

// Characters that would let a URL look like something it is not: bidi
// controls reorder text, the fillers render as nothing and the lock symbols
// mimic a security indicator.
bool IsBlockedCodePoint(base_icu::UChar32 cp) {
  return cp == 0x061C || cp == 0x115F || cp == 0x1160 || cp == 0x200E ||
         cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069) || cp == 0x3164 || cp == 0xFEFF ||
         cp == 0xFFA0 || cp == 0x1F50F || cp == 0x1F510 || cp == 0x1F512 ||
         cp == 0x1F513;
}

// Expects a byte below 0x80. Ordinary printable characters are accepted whatever the flags, so
// SPACES alone still turns "%41" into 'A'.
bool ShouldUnescapeASCII(uint8_t c, UnescapeRule::Type rules) {
  if (c < 0x20 || c == 0x7F)
    return false;
  switch (c) {
    case ' ':
      return rules & UnescapeRule::SPACES;
    case '/':
    case '\\':
      return rules & UnescapeRule::PATH_SEPARATORS;
    case '#':
    // Decoding "%25" can form a new escape: "%2541" turns into "%41", which a second pass would
    // read as 'A'. Hence it needs an explicit flag.
    case '%':
    case '?':
      return rules & UnescapeRule::URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS;
    default:
      return true;
  }
}

// Tries to decode one UTF-8 character made only of escapes at `index`.
// Returns the number of input chars it spans (0 if it should stay escaped)
// and appends the raw bytes to `out`.
size_t UnescapeUTF8Character(std::string_view text,
                             size_t index,
                             std::string* out) {
  char bytes[4];
  size_t count = 0;
  // Gathers at most four bytes, the longest UTF-8 sequence, and stops at the first escape below
  // 0x80 so that ASCII still goes through the rule check.
  for (size_t pos = index; count < 4; pos += 3) {
    uint8_t b;
    if (!ReadEscapedByte(text, pos, &b) || b < 0x80)
      break;
    bytes[count++] = static_cast<char>(b);
  }
  if (count == 0)
    return 0;
  size_t last = 0;
  base_icu::UChar32 cp;
  // On success last is the index of the character's final byte, not one past it, hence the + 1
  // below.
  if (!ReadUnicodeCharacter(bytes, count, &last, &cp) ||
      !IsValidCharacter(cp) || IsBlockedCodePoint(cp)) {
    return 0;
  }
  // Bytes gathered beyond the first character are dropped and read again by the caller.
  // "%C3%A9%C3%A9" gathers four bytes, appends two and returns 6.
  out->append(bytes, last + 1);
  return (last + 1) * 3;
}

}  // namespace

std::string EscapeQueryParamValue(std::string_view text, bool use_plus) {
  return Escape(text, kQueryCharmap, use_plus);
}

std::string EscapePath(std::string_view path) {
  return Escape(path, kPathCharmap, false);
}

std::string EscapeUrlEncodedData(std::string_view path, bool use_plus) {
  return Escape(path, kFormCharmap, use_plus);
}

std::string EscapeAllExceptUnreserved(std::string_view text) {
  return Escape(text, kUnreservedCharmap, false);
}

std::string EscapeForHTML(std::string_view text) {
  std::string result;
  // Only a starting size; the result grows when references are added. Each input character is
  // handled once, so the '&' of an added reference is not escaped again.
  result.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '<':
        result += "&lt;";
        break;
      case '>':
        result += "&gt;";
        break;
      case '&':
        result += "&amp;";
        break;
      case '"':
        result += "&quot;";
        break;
      case '\'':
        result += "&#39;";
        break;
      default:
        result.push_back(c);
    }
  }
  return result;
}

std::string UnescapeURLComponent(std::string_view escaped_text,
                                 UnescapeRule::Type rules) {
  if (rules == UnescapeRule::NONE)
    return std::string(escaped_text);
  std::string result;
  result.reserve(escaped_text.size());
  for (size_t i = 0; i < escaped_text.size();) {
    const char c = escaped_text[i];
    uint8_t byte;
    if (c == '%' && ReadEscapedByte(escaped_text, i, &byte)) {
      if (byte < 0x80) {
        if (ShouldUnescapeASCII(byte, rules)) {
          result.push_back(static_cast<char>(byte));
        } else {
          // Copies the original three characters rather than encoding the byte again, which keeps
          // the case of the hex digits.
          result.append(escaped_text, i, 3);
        }
        i += 3;
        continue;
      }
      size_t consumed = UnescapeUTF8Character(escaped_text, i, &result);
      if (consumed) {
        i += consumed;
      } else {
        // Only the first escape is copied, and decoding resumes at the next one. "%C3%28"
        // therefore yields "%C3(".
        result.append(escaped_text, i, 3);
        i += 3;
      }
      continue;
    }
    // Sees only a literal '+'; a plus decoded from "%2B" was appended above and stays a plus.
    if (c == '+' && (rules & UnescapeRule::REPLACE_PLUS_WITH_SPACE))
      result.push_back(' ');
    else
      result.push_back(c);
    ++i;
  }
  return result;
}

std::string UnescapeBinaryURLComponent(std::string_view escaped_text,
                                       UnescapeRule::Type rules) {
  std::string result;
  result.reserve(escaped_text.size());
  for (size_t i = 0; i < escaped_text.size();) {
    uint8_t byte;
    if (ReadEscapedByte(escaped_text, i, &byte)) {
      // Bytes of 0x80 and above are appended unchecked, so the result need not be valid UTF-8.
      result.push_back(static_cast<char>(byte));
      i += 3;
      continue;
    }
    const char c = escaped_text[i];
    if (c == '+' && (rules & UnescapeRule::REPLACE_PLUS_WITH_SPACE))
      result.push_back(' ');
    else
      result.push_back(c);
    ++i;
  }
  return result;
}

bool UnescapeBinaryURLComponentSafe(std::string_view escaped_text,
                                    bool fail_on_path_separators,
                                    std::string* unescaped_text) {
  // Cleared up front, with decoding done in a local string, so a failure part way through leaves
  // the output empty rather than partly filled.
  unescaped_text->clear();
  std::string result;
  result.reserve(escaped_text.size());
  for (size_t i = 0; i < escaped_text.size();) {
    uint8_t byte;
    if (ReadEscapedByte(escaped_text, i, &byte)) {
      // Tests decoded bytes only; 0x7F and bytes from 0x80 up are accepted.
      if (byte < 0x20 ||
          (fail_on_path_separators && (byte == '/' || byte == '\\'))) {
        return false;
      }
      result.push_back(static_cast<char>(byte));
      i += 3;
      continue;
    }
    result.push_back(escaped_text[i]);
    ++i;
  }
  *unescaped_text = std::move(result);
  return true;
}

}  // namespace base
