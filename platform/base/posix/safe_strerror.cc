#include "base/posix/safe_strerror.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

namespace base {

namespace {

// glibc exposes the GNU strerror_r (returns char*) when _GNU_SOURCE is set,
// which g++ always defines; the XSI form returns int. Overloads pick the right
// handling for whichever one the headers declare.
[[maybe_unused]] void FinishStrerror(int result,
                                     int err,
                                     char* buf,
                                     size_t len) {
  if (result != 0) {
    snprintf(buf, len, "Unknown error %d", err);
  }
}

[[maybe_unused]] void FinishStrerror(char* result,
                                     int err,
                                     char* buf,
                                     size_t len) {
  if (!result) {
    snprintf(buf, len, "Unknown error %d", err);
    return;
  }
  if (result != buf) {
    // The message is a static string; copy it with truncation.
    size_t n = strlen(result);
    if (n >= len) {
      n = len - 1;
    }
    memcpy(buf, result, n);
    buf[n] = '\0';
  }
}

}  // namespace

void safe_strerror_r(int err, char* buf, size_t len) {
  if (!buf || len == 0) {
    return;
  }
  buf[0] = '\0';
  const int saved_errno = errno;
  FinishStrerror(strerror_r(err, buf, len), err, buf, len);
  buf[len - 1] = '\0';
  errno = saved_errno;
}

std::string safe_strerror(int err) {
  char buf[256];
  safe_strerror_r(err, buf, sizeof(buf));
  return std::string(buf);
}

}  // namespace base
