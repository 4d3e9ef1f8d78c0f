#ifndef BASE_POSIX_SAFE_STRERROR_H_
#define BASE_POSIX_SAFE_STRERROR_H_

#include <stddef.h>

#include <string>

namespace base {

// Thread-safe strerror. Writes the message for `err` into `buf` (always
// NUL-terminated when `len` > 0, truncated if needed). Unknown values give
// "Unknown error <n>". Does not allocate, so it may be used after fork().
void safe_strerror_r(int err, char* buf, size_t len);

// Convenience form for ordinary code.
std::string safe_strerror(int err);

}  // namespace base

#endif  // BASE_POSIX_SAFE_STRERROR_H_
