#ifndef BASE_STRINGS_PATTERN_H_
#define BASE_STRINGS_PATTERN_H_

#include <string_view>

namespace base {

// Glob-style match of the whole `string`: '*' matches any run of characters
// (also none), '?' exactly one character (one code point for UTF-8 input)
// and '\' makes the next '*', '?' or '\' literal.
bool MatchPattern(std::string_view string, std::string_view pattern);
bool MatchPattern(std::u16string_view string, std::u16string_view pattern);

}  // namespace base

#endif  // BASE_STRINGS_PATTERN_H_
