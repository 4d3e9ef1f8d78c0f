/*
 * Checks both EINTR macros with a callable that counts its calls, so the tests can tell a retried
 * call from one whose result was merely mapped.
 */
#include "base/posix/eintr_wrapper.h"

#include <errno.h>

#include "gtest/gtest.h"

namespace base {
namespace {

// Fails with `error` for the first `failures` calls, then returns 42.
struct FlakyCall {
  int failures;
  int error;
  int calls = 0;
  int operator()() {
    ++calls;
    if (calls <= failures) {
      errno = error;
      return -1;
    }
    return 42;
  }
};

TEST(EintrWrapperTest, HandleEintrRetriesOnlyInterruptedCalls) {
  FlakyCall interrupted{3, EINTR};
  EXPECT_EQ(HANDLE_EINTR(interrupted()), 42);
  // Three interrupted calls plus the fourth, which returns 42.
  EXPECT_EQ(interrupted.calls, 4);

  FlakyCall failing{1, EBADF};
  EXPECT_EQ(HANDLE_EINTR(failing()), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(failing.calls, 1);
}

TEST(EintrWrapperTest, IgnoreEintrMapsInterruptionToSuccess) {
  FlakyCall interrupted{1, EINTR};
  EXPECT_EQ(IGNORE_EINTR(interrupted()), 0);
  // A retry would have made a second call and returned 42 instead of 0.
  EXPECT_EQ(interrupted.calls, 1);

  FlakyCall failing{1, EBADF};
  EXPECT_EQ(IGNORE_EINTR(failing()), -1);
  EXPECT_EQ(failing.calls, 1);
}

}  // namespace
}  // namespace base
