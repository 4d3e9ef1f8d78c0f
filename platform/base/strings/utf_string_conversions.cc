/*
 * Converts between UTF-8, UTF-16 and wide strings through one template that decodes a code point
 * and re-encodes it for the destination. Malformed input never stops a conversion: each bad
 * stretch becomes U+FFFD, and the pointer overloads also return false. The ASCII helpers at the
 * end widen or narrow unit by unit.
 */
#include "base/strings/utf_string_conversions.h"

#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversion_utils.h"

namespace base {

namespace {

template <typename SrcChar, typename DestString>
bool ConvertUnicode(const SrcChar* src, size_t src_len, DestString* output) {
  DestString result;
  // Just a starting size: UTF-8 to UTF-16 needs no more units than this, while UTF-16 to UTF-8 may
  // need up to three times as many.
  result.reserve(src_len);
  bool success = true;
  for (size_t i = 0; i < src_len; ++i) {
    using Unsigned = std::make_unsigned_t<SrcChar>;
    // Without the unsigned cast, a byte such as 0xC3 would be negative where char is signed and
    // pass for ASCII.
    if (static_cast<Unsigned>(src[i]) < 0x80) {
      result.push_back(static_cast<typename DestString::value_type>(src[i]));
      continue;
    }
    base_icu::UChar32 code_point;
    // Moves `i` to the last unit of the character, and the loop's `++i` then steps past it.
    if (!ReadUnicodeCharacter(src, src_len, &i, &code_point))
      success = false;
    WriteUnicodeCharacter(code_point, &result);
  }
  // `src` may point into `*output`.
  *output = std::move(result);
  return success;
}

// Drops the success flag, so malformed input shows up only as U+FFFD in the result.
template <typename SrcChar, typename DestString>
DestString ConvertUnicode(std::basic_string_view<SrcChar> src) {
  DestString result;
  ConvertUnicode(src.data(), src.size(), &result);
  return result;
}

}  // namespace

bool UTF8ToUTF16(const char* src, size_t src_len, std::u16string* output) {
  return ConvertUnicode(src, src_len, output);
}
std::u16string UTF8ToUTF16(std::string_view utf8) {
  return ConvertUnicode<char, std::u16string>(utf8);
}
bool UTF16ToUTF8(const char16_t* src, size_t src_len, std::string* output) {
  return ConvertUnicode(src, src_len, output);
}
std::string UTF16ToUTF8(std::u16string_view utf16) {
  return ConvertUnicode<char16_t, std::string>(utf16);
}

bool WideToUTF8(const wchar_t* src, size_t src_len, std::string* output) {
  return ConvertUnicode(src, src_len, output);
}
std::string WideToUTF8(std::wstring_view wide) {
  return ConvertUnicode<wchar_t, std::string>(wide);
}
bool UTF8ToWide(const char* src, size_t src_len, std::wstring* output) {
  return ConvertUnicode(src, src_len, output);
}
std::wstring UTF8ToWide(std::string_view utf8) {
  return ConvertUnicode<char, std::wstring>(utf8);
}
bool WideToUTF16(const wchar_t* src, size_t src_len, std::u16string* output) {
  return ConvertUnicode(src, src_len, output);
}
std::u16string WideToUTF16(std::wstring_view wide) {
  return ConvertUnicode<wchar_t, std::u16string>(wide);
}
bool UTF16ToWide(const char16_t* src, size_t src_len, std::wstring* output) {
  return ConvertUnicode(src, src_len, output);
}
std::wstring UTF16ToWide(std::u16string_view utf16) {
  return ConvertUnicode<char16_t, std::wstring>(utf16);
}

std::u16string ASCIIToUTF16(std::string_view ascii) {
  // Copying units is right just for ASCII; a signed 0xC3 byte would widen to 0xFFC3. Other input
  // is decoded as UTF-8.
  if (!IsStringASCII(ascii))
    return UTF8ToUTF16(ascii);
  return std::u16string(ascii.begin(), ascii.end());
}

std::string UTF16ToASCII(std::u16string_view utf16) {
  std::string result;
  result.reserve(utf16.size());
  for (char16_t c : utf16)
    result.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return result;
}

std::wstring ASCIIToWide(std::string_view ascii) {
  if (!IsStringASCII(ascii))
    return UTF8ToWide(ascii);
  return std::wstring(ascii.begin(), ascii.end());
}

std::string WideToASCII(std::wstring_view wide) {
  std::string result;
  result.reserve(wide.size());
  for (wchar_t c : wide) {
    // The cast keeps negative wchar_t values from passing as ASCII. With 32-bit units, a character
    // above U+FFFF gives a single '?'.
    result.push_back(static_cast<uint32_t>(c) < 0x80 ? static_cast<char>(c)
                                                     : '?');
  }
  return result;
}

}  // namespace base
