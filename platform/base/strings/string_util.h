#ifndef BASE_STRINGS_STRING_UTIL_H_
#define BASE_STRINGS_STRING_UTIL_H_

#include <stddef.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace base {

// Whitespace as the C locale sees it: space, \t, \n, \v, \f and \r.
inline constexpr char kWhitespaceASCII[] = " \t\n\v\f\r";
inline constexpr char16_t kWhitespaceASCIIAs16[] = u" \t\n\v\f\r";
// ASCII whitespace plus the Unicode space separators and line breaks.
extern const char16_t kWhitespaceUTF16[];

// The character classifiers are templates so they work on char, char16_t,
// char32_t and wchar_t alike. Non-ASCII code units are never in any class.
// Restricted to integral types so that a string literal picks the string
// overloads below rather than a character template.
template <typename T>
concept CharacterUnit = std::is_integral_v<T>;

template <CharacterUnit Char>
constexpr bool IsAsciiWhitespace(Char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}
template <CharacterUnit Char>
constexpr bool IsAsciiUpper(Char c) {
  return c >= 'A' && c <= 'Z';
}
template <CharacterUnit Char>
constexpr bool IsAsciiLower(Char c) {
  return c >= 'a' && c <= 'z';
}
template <CharacterUnit Char>
constexpr bool IsAsciiAlpha(Char c) {
  return IsAsciiUpper(c) || IsAsciiLower(c);
}
template <CharacterUnit Char>
constexpr bool IsAsciiDigit(Char c) {
  return c >= '0' && c <= '9';
}
template <CharacterUnit Char>
constexpr bool IsAsciiAlphaNumeric(Char c) {
  return IsAsciiAlpha(c) || IsAsciiDigit(c);
}
template <CharacterUnit Char>
constexpr bool IsAsciiPrintable(Char c) {
  return c >= ' ' && c <= '~';
}
template <CharacterUnit Char>
constexpr bool IsAsciiControl(Char c) {
  if constexpr (std::is_signed_v<Char>) {
    if (c < 0)
      return false;
  }
  return c <= 0x1f || c == 0x7f;
}
template <CharacterUnit Char>
constexpr bool IsAsciiPunctuation(Char c) {
  return IsAsciiPrintable(c) && !IsAsciiAlphaNumeric(c) && c != ' ';
}
template <CharacterUnit Char>
constexpr bool IsHexDigit(Char c) {
  return IsAsciiDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Value of a hex digit; 0 for anything that is not one (callers are expected
// to check IsHexDigit first).
template <CharacterUnit Char>
constexpr int HexDigitToInt(Char c) {
  if (IsAsciiDigit(c))
    return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F')
    return static_cast<int>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f')
    return static_cast<int>(c - 'a' + 10);
  return 0;
}

template <CharacterUnit Char>
constexpr Char ToLowerASCII(Char c) {
  return IsAsciiUpper(c) ? static_cast<Char>(c + ('a' - 'A')) : c;
}
template <CharacterUnit Char>
constexpr Char ToUpperASCII(Char c) {
  return IsAsciiLower(c) ? static_cast<Char>(c - ('a' - 'A')) : c;
}

// Only ASCII letters change; every other byte is copied as is.
std::string ToLowerASCII(std::string_view str);
std::u16string ToLowerASCII(std::u16string_view str);
std::string ToUpperASCII(std::string_view str);
std::u16string ToUpperASCII(std::u16string_view str);

// <0, 0 or >0 like strcmp, ignoring ASCII case.
int CompareCaseInsensitiveASCII(std::string_view a, std::string_view b);
int CompareCaseInsensitiveASCII(std::u16string_view a, std::u16string_view b);
bool EqualsCaseInsensitiveASCII(std::string_view a, std::string_view b);
bool EqualsCaseInsensitiveASCII(std::u16string_view a, std::u16string_view b);

// An empty string shared by callers that must return a reference.
const std::string& EmptyString();
const std::u16string& EmptyString16();

enum class CompareCase {
  SENSITIVE,
  INSENSITIVE_ASCII,
};

bool StartsWith(std::string_view str,
                std::string_view search_for,
                CompareCase case_sensitivity = CompareCase::SENSITIVE);
bool StartsWith(std::u16string_view str,
                std::u16string_view search_for,
                CompareCase case_sensitivity = CompareCase::SENSITIVE);
bool EndsWith(std::string_view str,
              std::string_view search_for,
              CompareCase case_sensitivity = CompareCase::SENSITIVE);
bool EndsWith(std::u16string_view str,
              std::u16string_view search_for,
              CompareCase case_sensitivity = CompareCase::SENSITIVE);

enum TrimPositions {
  TRIM_NONE = 0,
  TRIM_LEADING = 1 << 0,
  TRIM_TRAILING = 1 << 1,
  TRIM_ALL = TRIM_LEADING | TRIM_TRAILING,
};

// Removes any of `trim_chars` from the ends of `input`. The bool forms
// return whether anything was removed; `output` may alias `input`.
bool TrimString(std::string_view input,
                std::string_view trim_chars,
                std::string* output);
bool TrimString(std::u16string_view input,
                std::u16string_view trim_chars,
                std::u16string* output);
std::string_view TrimString(std::string_view input,
                            std::string_view trim_chars,
                            TrimPositions positions);
std::u16string_view TrimString(std::u16string_view input,
                               std::u16string_view trim_chars,
                               TrimPositions positions);

// Trims ASCII whitespace. The out-parameter form returns which ends lost
// characters (all of `positions` if the input was nothing but whitespace).
std::string_view TrimWhitespaceASCII(std::string_view input,
                                     TrimPositions positions);
std::u16string_view TrimWhitespaceASCII(std::u16string_view input,
                                        TrimPositions positions);
TrimPositions TrimWhitespaceASCII(std::string_view input,
                                  TrimPositions positions,
                                  std::string* output);
// Trims kWhitespaceUTF16.
std::u16string_view TrimWhitespace(std::u16string_view input,
                                   TrimPositions positions);

// Trims both ends and folds every inner run of whitespace into one space.
// When `trim_sequences_with_line_breaks` is set, runs that contain a \r or
// \n are dropped entirely instead.
std::string CollapseWhitespaceASCII(std::string_view text,
                                    bool trim_sequences_with_line_breaks);
std::u16string CollapseWhitespace(std::u16string_view text,
                                  bool trim_sequences_with_line_breaks);

// True if `input` consists only of bytes from `characters` (also for an
// empty input).
bool ContainsOnlyChars(std::string_view input, std::string_view characters);
bool ContainsOnlyChars(std::u16string_view input,
                       std::u16string_view characters);

bool IsStringASCII(std::string_view str);
bool IsStringASCII(std::u16string_view str);
bool IsStringASCII(std::u32string_view str);
bool IsStringASCII(std::wstring_view str);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF. The plain form also rejects Unicode noncharacters (U+FDD0..FDEF
// and U+xxFFFE/U+xxFFFF), which should not appear in interchanged text.
bool IsStringUTF8(std::string_view str);
bool IsStringUTF8AllowingNoncharacters(std::string_view str);

// Replaces every occurrence of `find_this` at or after `start_offset`.
// An empty `find_this` does nothing.
void ReplaceSubstringsAfterOffset(std::string* str,
                                  size_t start_offset,
                                  std::string_view find_this,
                                  std::string_view replace_with);
void ReplaceSubstringsAfterOffset(std::u16string* str,
                                  size_t start_offset,
                                  std::u16string_view find_this,
                                  std::u16string_view replace_with);
void ReplaceFirstSubstringAfterOffset(std::string* str,
                                      size_t start_offset,
                                      std::string_view find_this,
                                      std::string_view replace_with);
void ReplaceFirstSubstringAfterOffset(std::u16string* str,
                                      size_t start_offset,
                                      std::u16string_view find_this,
                                      std::u16string_view replace_with);

// Replaces each char of `input` found in `replace_chars` with the whole of
// `replace_with`. Returns true if anything was replaced. `output` may alias
// `input`.
bool ReplaceChars(std::string_view input,
                  std::string_view replace_chars,
                  std::string_view replace_with,
                  std::string* output);
bool ReplaceChars(std::u16string_view input,
                  std::u16string_view replace_chars,
                  std::u16string_view replace_with,
                  std::u16string* output);
bool RemoveChars(std::string_view input,
                 std::string_view remove_chars,
                 std::string* output);
bool RemoveChars(std::u16string_view input,
                 std::u16string_view remove_chars,
                 std::u16string* output);

std::string JoinString(const std::vector<std::string>& parts,
                       std::string_view separator);
std::string JoinString(const std::vector<std::string_view>& parts,
                       std::string_view separator);
std::string JoinString(std::initializer_list<std::string_view> parts,
                       std::string_view separator);
std::u16string JoinString(const std::vector<std::u16string>& parts,
                          std::u16string_view separator);
std::u16string JoinString(const std::vector<std::u16string_view>& parts,
                          std::u16string_view separator);
std::u16string JoinString(std::initializer_list<std::u16string_view> parts,
                          std::u16string_view separator);

// Substitutes $1..$9 in `format_string` with `subst[0..8]`; "$$" is a
// literal dollar. Offsets of the substitutions are appended to `offsets`
// when it is not null. Missing substitutions are left out.
std::string ReplaceStringPlaceholders(std::string_view format_string,
                                      const std::vector<std::string>& subst,
                                      std::vector<size_t>* offsets);
std::u16string ReplaceStringPlaceholders(
    std::u16string_view format_string,
    const std::vector<std::u16string>& subst,
    std::vector<size_t>* offsets);

// Returns a pointer to the buffer of `str` after resizing it to
// `length_with_null - 1` characters, for C APIs that fill a buffer.
template <typename String>
typename String::value_type* WriteInto(String* str, size_t length_with_null) {
  str->resize(length_with_null - 1);
  return str->data();
}

}  // namespace base

#endif  // BASE_STRINGS_STRING_UTIL_H_
