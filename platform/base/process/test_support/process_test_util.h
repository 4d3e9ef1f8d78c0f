#ifndef BASE_PROCESS_TEST_SUPPORT_PROCESS_TEST_UTIL_H_
#define BASE_PROCESS_TEST_SUPPORT_PROCESS_TEST_UTIL_H_

#include <sys/types.h>

#include <string>
#include <vector>

#include "base/process/launch.h"
#include "base/process/process.h"
#include "base/time/time.h"

namespace base::test {

// Upper bound for waits that only guard against hangs; never an expectation
// about speed.
inline constexpr TimeDelta kHangGuard = Seconds(30);

// Launches `argv` with its stdout on a pipe (on top of whatever `options`
// maps), reads it to EOF, then waits for the child. Returns false when the
// launch fails; `exit_code` may be null.
bool RunAndCaptureStdout(const std::vector<std::string>& argv,
                         LaunchOptions options,
                         std::string* output,
                         int* exit_code);

// Launches `argv` with stdout on a pipe and reads the first line (without
// the newline) so that the test knows the child got that far. `line` is
// empty when the child closed stdout first.
Process LaunchAndReadLine(const std::vector<std::string>& argv,
                          std::string* line);

// True once `pid` names no process at all: neither running nor a zombie
// waiting to be reaped. Polls up to `timeout`.
bool WaitUntilPidIsGone(pid_t pid, TimeDelta timeout);

// True once `pid` is a zombie (exited, not yet reaped). Polls up to
// `timeout`.
bool WaitUntilZombie(pid_t pid, TimeDelta timeout);

// A directory under TMPDIR (or /tmp), removed with its contents on
// destruction.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  bool IsValid() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace base::test

#endif  // BASE_PROCESS_TEST_SUPPORT_PROCESS_TEST_UTIL_H_
