#ifndef BASE_STRINGS_UTF_STRING_CONVERSIONS_H_
#define BASE_STRINGS_UTF_STRING_CONVERSIONS_H_

#include <stddef.h>

#include <string>
#include <string_view>

namespace base {

// Conversions between UTF-8, UTF-16 and wide (UTF-32 on Linux) strings.
// Malformed input never fails silently: the bool forms return false, and
// every form writes U+FFFD for each malformed stretch (one per maximal
// subpart for UTF-8, one per lone surrogate for UTF-16) and carries on, so
// the valid text around it is kept.
bool UTF8ToUTF16(const char* src, size_t src_len, std::u16string* output);
std::u16string UTF8ToUTF16(std::string_view utf8);
bool UTF16ToUTF8(const char16_t* src, size_t src_len, std::string* output);
std::string UTF16ToUTF8(std::u16string_view utf16);

bool WideToUTF8(const wchar_t* src, size_t src_len, std::string* output);
std::string WideToUTF8(std::wstring_view wide);
bool UTF8ToWide(const char* src, size_t src_len, std::wstring* output);
std::wstring UTF8ToWide(std::string_view utf8);
bool WideToUTF16(const wchar_t* src, size_t src_len, std::u16string* output);
std::u16string WideToUTF16(std::wstring_view wide);
bool UTF16ToWide(const char16_t* src, size_t src_len, std::wstring* output);
std::wstring UTF16ToWide(std::u16string_view utf16);

// For text known to be ASCII. Should non-ASCII slip through, the widening
// forms decode it as UTF-8 and the narrowing forms write '?' for it, so
// nothing is silently reinterpreted byte by byte.
std::u16string ASCIIToUTF16(std::string_view ascii);
std::string UTF16ToASCII(std::u16string_view utf16);
std::wstring ASCIIToWide(std::string_view ascii);
std::string WideToASCII(std::wstring_view wide);

}  // namespace base

#endif  // BASE_STRINGS_UTF_STRING_CONVERSIONS_H_
