#ifndef SHELL_COMMON_GIN_HELPER_LOCKER_H_
#define SHELL_COMMON_GIN_HELPER_LOCKER_H_

#include <stddef.h>

#include <optional>

#include "v8.h"

namespace gin_helper {

// Takes a v8::Locker on the isolate in the browser process, where the
// isolate is shared with Node's platform threads; elsewhere does nothing.
// The browser's JavaScript environment holds the outermost locker for its
// whole life, so this one nests inside it (a v8::Locker that is outermost
// frees the thread's handles when it ends).
class Locker {
 public:
  explicit Locker(v8::Isolate* isolate);
  Locker(const Locker&) = delete;
  Locker& operator=(const Locker&) = delete;
  ~Locker();

  // Stack only.
  void* operator new(size_t size) = delete;
  void operator delete(void*, size_t) = delete;

 private:
  std::optional<v8::Locker> locker_;
};

}  // namespace gin_helper

#endif  // SHELL_COMMON_GIN_HELPER_LOCKER_H_
