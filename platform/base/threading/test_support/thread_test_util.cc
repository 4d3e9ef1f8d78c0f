#include "base/threading/test_support/thread_test_util.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/posix/eintr_wrapper.h"

namespace base::test {

namespace {

// Root ignores the process limit; "nobody" does not.
constexpr uid_t kUnprivilegedId = 65534;

}  // namespace

int RunWithThreadsRefused(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child < 0)
    return -1;
  if (child == 0) {
    if (geteuid() == 0 &&
        (setgid(kUnprivilegedId) != 0 || setuid(kUnprivilegedId) != 0)) {
      _exit(125);
    }
    const struct rlimit none = {0, 0};
    if (setrlimit(RLIMIT_NPROC, &none) != 0)
      _exit(126);
    // An exception ends the child as it would end the product, not in the
    // test framework's handler (which would go on running tests here).
    _exit([&body]() noexcept { return body(); }());
  }
  int status = 0;
  if (HANDLE_EINTR(waitpid(child, &status, 0)) != child)
    return -1;
  if (WIFSIGNALED(status))
    return 128 + WTERMSIG(status);
  const int code = WEXITSTATUS(status);
  return code == 125 || code == 126 ? -1 : code;
}

}  // namespace base::test
