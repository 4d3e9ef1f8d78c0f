#ifndef BASE_JSON_STRING_ESCAPE_H_
#define BASE_JSON_STRING_ESCAPE_H_

#include <string>
#include <string_view>

namespace base {

// Appends `str` to `dest` escaped for a JSON string literal, surrounded by
// double quotes when `put_in_quotes` is true. Besides what JSON requires
// ('"', '\\' and control characters), '<', U+2028 and U+2029 are escaped so
// that the output can be embedded in an HTML script element or evaluated as
// JavaScript. Other non-ASCII characters are written as raw UTF-8.
//
// Returns false when `str` is not valid UTF-8; each malformed sequence is
// then written as U+FFFD and the rest of the string is still escaped.
bool EscapeJSONString(std::string_view str,
                      bool put_in_quotes,
                      std::string* dest);

// Escaped and quoted `str`; invalid UTF-8 is replaced by U+FFFD.
std::string GetQuotedJSONString(std::string_view str);

}  // namespace base

#endif  // BASE_JSON_STRING_ESCAPE_H_
