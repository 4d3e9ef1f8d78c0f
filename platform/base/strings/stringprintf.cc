/*
 * Formats printf-style arguments into a std::string, with each entry point ending in
 * StringAppendV. That function tries a stack buffer first and uses the length vsnprintf reports to
 * grow the string when the text does not fit.
 */
#include "base/strings/stringprintf.h"

#include <stdio.h>

namespace base {

void StringAppendV(std::string* dst, const char* format, va_list ap) {
  char stack_buf[1024];
  va_list copy;
  // vsnprintf consumes its va_list, so each pass works on a copy and `ap` stays usable.
  va_copy(copy, ap);
  int needed = vsnprintf(stack_buf, sizeof(stack_buf), format, copy);
  va_end(copy);
  if (needed < 0)
    return;
  // The NUL needs a byte too, so 1023 characters fit and 1024 do not.
  if (static_cast<size_t>(needed) < sizeof(stack_buf)) {
    dst->append(stack_buf, static_cast<size_t>(needed));
    return;
  }
  // Format straight into the destination; the extra byte is the NUL that
  // vsnprintf always writes.
  const size_t old_size = dst->size();
  dst->resize(old_size + static_cast<size_t>(needed) + 1);
  va_copy(copy, ap);
  int written = vsnprintf(dst->data() + old_size,
                          static_cast<size_t>(needed) + 1, format, copy);
  va_end(copy);
  if (written != needed) {
    // Drops the partial text, leaving the old content.
    dst->resize(old_size);
    return;
  }
  dst->resize(old_size + static_cast<size_t>(needed));
}

std::string StringPrintV(const char* format, va_list ap) {
  std::string result;
  StringAppendV(&result, format, ap);
  return result;
}

std::string StringPrintf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string result;
  StringAppendV(&result, format, ap);
  va_end(ap);
  return result;
}

void StringAppendF(std::string* dst, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  StringAppendV(dst, format, ap);
  va_end(ap);
}

}  // namespace base
