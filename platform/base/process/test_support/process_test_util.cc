/*
 * Helpers for tests that need a child's output, a known point in its progress, its disappearance
 * or a scratch directory. The two launch helpers put the child's stdout on a pipe and read it in
 * the parent, while the two pid helpers probe the system every few milliseconds until a deadline.
 */
#include "base/process/test_support/process_test_util.h"

#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "base/posix/eintr_wrapper.h"

namespace base::test {

namespace {

// Process state letter from /proc/<pid>/stat, or 0 when there is none.
char ProcessState(pid_t pid) {
  char path[64];
  snprintf(path, sizeof(path), "/proc/%d/stat", static_cast<int>(pid));
  FILE* file = fopen(path, "re");
  if (!file) {
    return 0;
  }
  char buf[1024];
  const size_t n = fread(buf, 1, sizeof(buf) - 1, file);
  fclose(file);
  buf[n] = '\0';
  // The command name stands in parentheses and may itself contain ')' or spaces, so the last ')'
  // is the one that ends it: in "42 (a) b) Z 1" the letter found is Z.
  const char* paren = strrchr(buf, ')');
  return paren && paren[1] == ' ' ? paren[2] : 0;
}

void SleepBriefly() {
  usleep(5000);
}

}  // namespace

bool RunAndCaptureStdout(const std::vector<std::string>& argv,
                         LaunchOptions options,
                         std::string* output,
                         int* exit_code) {
  output->clear();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    return false;
  }
  options.fds_to_remap.emplace_back(fds[1], STDOUT_FILENO);
  Process process = LaunchProcess(argv, options);
  // While the parent held its own write end, the read loop below would never reach EOF.
  IGNORE_EINTR(close(fds[1]));
  if (!process.IsValid()) {
    IGNORE_EINTR(close(fds[0]));
    return false;
  }
  char buf[4096];
  ssize_t n;
  // The pipe is drained before the wait because a child blocked on a full pipe could not exit.
  while ((n = HANDLE_EINTR(read(fds[0], buf, sizeof(buf)))) > 0) {
    output->append(buf, static_cast<size_t>(n));
  }
  IGNORE_EINTR(close(fds[0]));
  int code = -1;
  const bool exited = process.WaitForExitWithTimeout(kHangGuard, &code);
  if (exit_code) {
    *exit_code = code;
  }
  return exited;
}

Process LaunchAndReadLine(const std::vector<std::string>& argv,
                          std::string* line) {
  line->clear();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    return Process();
  }
  LaunchOptions options;
  options.fds_to_remap.emplace_back(fds[1], STDOUT_FILENO);
  Process process = LaunchProcess(argv, options);
  IGNORE_EINTR(close(fds[1]));
  char c;
  while (process.IsValid() && HANDLE_EINTR(read(fds[0], &c, 1)) == 1 &&
         c != '\n') {
    line->push_back(c);
  }
  IGNORE_EINTR(close(fds[0]));
  return process;
}

bool WaitUntilPidIsGone(pid_t pid, TimeDelta timeout) {
  const TimeTicks deadline = TimeTicks::Now() + timeout;
  while (true) {
    // Signal 0 only tests for existence. It still succeeds for a zombie, and a failure with EPERM
    // means that the process exists.
    if (kill(pid, 0) != 0 && errno == ESRCH) {
      return true;
    }
    if (TimeTicks::Now() >= deadline) {
      return false;
    }
    SleepBriefly();
  }
}

bool WaitUntilZombie(pid_t pid, TimeDelta timeout) {
  const TimeTicks deadline = TimeTicks::Now() + timeout;
  while (true) {
    if (ProcessState(pid) == 'Z') {
      return true;
    }
    if (TimeTicks::Now() >= deadline) {
      return false;
    }
    SleepBriefly();
  }
}

TempDir::TempDir() {
  const char* tmp = getenv("TMPDIR");
  std::string pattern =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/kestrune_process_test_XXXXXX";
  // mkdtemp() replaces the X characters in place. On failure path_ stays empty, which makes
  // IsValid() false and the destructor do nothing.
  if (mkdtemp(pattern.data())) {
    path_ = pattern;
  }
}

TempDir::~TempDir() {
  if (path_.empty()) {
    return;
  }
  // FTW_DEPTH visits the contents before their directory, so each directory is empty when removed.
  // FTW_PHYS removes symbolic links without following them.
  nftw(
      path_.c_str(),
      [](const char* path, const struct stat*, int, struct FTW*) {
        return remove(path);
      },
      16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace base::test
