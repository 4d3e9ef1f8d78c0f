/*
 * Checks the message text, truncation and errno handling of the strerror wrappers.
 */
#include "base/posix/safe_strerror.h"

#include <errno.h>
#include <string.h>

#include <string>

#include "gtest/gtest.h"

namespace base {
namespace {

TEST(SafeStrerrorTest, KnownAndUnknownErrors) {
  EXPECT_EQ(safe_strerror(ENOENT), "No such file or directory");
  EXPECT_EQ(safe_strerror(EACCES), "Permission denied");
  // Only the number is matched, since the wording for unknown values depends on the C library.
  EXPECT_NE(safe_strerror(123456).find("123456"), std::string::npos);
  EXPECT_NE(safe_strerror(-7).find("-7"), std::string::npos);
}

TEST(SafeStrerrorTest, TruncatesIntoSmallBuffers) {
  char buf[6];
  memset(buf, 'x', sizeof(buf));
  safe_strerror_r(ENOENT, buf, sizeof(buf));
  // Six bytes hold five characters and the terminating NUL.
  EXPECT_STREQ(buf, "No su");

  // A zero length must not write at all.
  char untouched = 'x';
  safe_strerror_r(ENOENT, &untouched, 0);
  EXPECT_EQ(untouched, 'x');

  char one = 'x';
  // With length 1 there is room for the NUL alone.
  safe_strerror_r(ENOENT, &one, 1);
  EXPECT_EQ(one, '\0');
}

TEST(SafeStrerrorTest, PreservesErrno) {
  // Any value other than ENOENT works here, so a leaked argument would show.
  errno = EBADF;
  safe_strerror(ENOENT);
  EXPECT_EQ(errno, EBADF);
}

}  // namespace
}  // namespace base
