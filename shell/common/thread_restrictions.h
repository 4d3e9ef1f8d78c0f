#ifndef SHELL_COMMON_THREAD_RESTRICTIONS_H_
#define SHELL_COMMON_THREAD_RESTRICTIONS_H_

#include "base/location.h"
#include "base/threading/thread_restrictions.h"

namespace kestrune {

// The framework's permission to do blocking file work on a thread that
// otherwise disallows it (the UI thread). A type of its own so that every
// such place in the framework can be found and reviewed.
class ScopedAllowBlockingForKestrune : public base::ScopedAllowBlocking {
 public:
  explicit ScopedAllowBlockingForKestrune(
      const base::Location& from_here = base::Location::Current())
      : base::ScopedAllowBlocking(from_here) {}
  ScopedAllowBlockingForKestrune(const ScopedAllowBlockingForKestrune&) =
      delete;
  ScopedAllowBlockingForKestrune& operator=(
      const ScopedAllowBlockingForKestrune&) = delete;
};

}  // namespace kestrune

#endif  // SHELL_COMMON_THREAD_RESTRICTIONS_H_
