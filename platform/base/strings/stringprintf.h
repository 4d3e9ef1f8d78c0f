#ifndef BASE_STRINGS_STRINGPRINTF_H_
#define BASE_STRINGS_STRINGPRINTF_H_

#include <stdarg.h>

#include <string>

#define KESTRUNE_PRINTF_FORMAT(format_param, dots_param) \
  __attribute__((format(printf, format_param, dots_param)))

namespace base {

// printf into a std::string. If the C library reports a formatting error
// the result is empty (StringAppend* leave `dst` untouched).
std::string StringPrintf(const char* format, ...) KESTRUNE_PRINTF_FORMAT(1, 2);
std::string StringPrintV(const char* format, va_list ap)
    KESTRUNE_PRINTF_FORMAT(1, 0);
void StringAppendF(std::string* dst, const char* format, ...)
    KESTRUNE_PRINTF_FORMAT(2, 3);
void StringAppendV(std::string* dst, const char* format, va_list ap)
    KESTRUNE_PRINTF_FORMAT(2, 0);

}  // namespace base

#endif  // BASE_STRINGS_STRINGPRINTF_H_
