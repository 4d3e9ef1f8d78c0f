#ifndef BASE_THREADING_TEST_SUPPORT_THREAD_TEST_UTIL_H_
#define BASE_THREADING_TEST_SUPPORT_THREAD_TEST_UTIL_H_

#include <functional>

namespace base::test {

// Runs `body` in a forked child in which no thread or process can be
// started: its process limit is 0, under an unprivileged user when the
// tests run as root. Returns what `body` returned, 128 plus the signal when
// the child was killed by one (an abort, say), or -1 when the child could
// not be set up.
int RunWithThreadsRefused(const std::function<int()>& body);

}  // namespace base::test

#endif  // BASE_THREADING_TEST_SUPPORT_THREAD_TEST_UTIL_H_
