#ifndef BASE_STRINGS_UTF_STRING_CONVERSION_UTILS_H_
#define BASE_STRINGS_UTF_STRING_CONVERSION_UTILS_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace base_icu {
using UChar32 = int32_t;
}  // namespace base_icu

namespace base {

inline constexpr base_icu::UChar32 kUnicodeReplacementCharacter = 0xFFFD;

// Any scalar value: not a surrogate and not above U+10FFFF.
constexpr bool IsValidCodepoint(base_icu::UChar32 code_point) {
  return (code_point >= 0 && code_point < 0xD800) ||
         (code_point >= 0xE000 && code_point <= 0x10FFFF);
}

// A scalar value that is also not a noncharacter (U+FDD0..U+FDEF and the
// last two code points of every plane).
constexpr bool IsValidCharacter(base_icu::UChar32 code_point) {
  return (code_point >= 0 && code_point < 0xD800) ||
         (code_point >= 0xE000 && code_point < 0xFDD0) ||
         (code_point > 0xFDEF && code_point <= 0x10FFFF &&
          (code_point & 0xFFFE) != 0xFFFE);
}

// Decodes the character that starts at `src[*char_index]`. On return
// `*char_index` is the index of the last unit consumed, so loops advance
// with `++i` afterwards. On a malformed sequence the function returns false,
// stores U+FFFD and consumes the longest prefix that could have started a
// valid sequence (at least one unit), so each bad stretch yields one U+FFFD
// per maximal subpart.
bool ReadUnicodeCharacter(const char* src,
                          size_t src_len,
                          size_t* char_index,
                          base_icu::UChar32* code_point_out);
bool ReadUnicodeCharacter(const char16_t* src,
                          size_t src_len,
                          size_t* char_index,
                          base_icu::UChar32* code_point_out);
// For 32-bit units: fails (storing U+FFFD) on surrogates and values above
// U+10FFFF.
bool ReadUnicodeCharacter(const char32_t* src,
                          size_t src_len,
                          size_t* char_index,
                          base_icu::UChar32* code_point_out);
bool ReadUnicodeCharacter(const wchar_t* src,
                          size_t src_len,
                          size_t* char_index,
                          base_icu::UChar32* code_point_out);

// Appends `code_point` and returns the number of units written. Invalid code
// points are written as U+FFFD.
size_t WriteUnicodeCharacter(base_icu::UChar32 code_point, std::string* output);
size_t WriteUnicodeCharacter(base_icu::UChar32 code_point,
                             std::u16string* output);
size_t WriteUnicodeCharacter(base_icu::UChar32 code_point,
                             std::u32string* output);
size_t WriteUnicodeCharacter(base_icu::UChar32 code_point,
                             std::wstring* output);

}  // namespace base

#endif  // BASE_STRINGS_UTF_STRING_CONVERSION_UTILS_H_
