/*
 * Waits for processes, signals them and looks up their details by pid. Process holds a handle, a
 * flag for the calling process and an exit code cached by the first successful wait. WaitForExit()
 * and a waiting Terminate() both go through WaitForExitWithTimeout(), which leaves the work to
 * internal::WaitForProcessExit(). That helper starts with a non-blocking reap, which also tells a
 * child from a non-child, and then blocks in waitpid(), polls a pidfd or falls back to a sleep
 * loop. A child's status can be collected only once, so the cached code is consulted before
 * another wait or signal.
 */
#include "base/process/process.h"

#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/logging.h"
#include "base/posix/eintr_wrapper.h"
#include "base/posix/safe_strerror.h"
#include "base/process/internal_linux.h"
#include "base/process/process_internal.h"

namespace base {

namespace {

// How long Terminate(wait = true) lets a process handle SIGTERM before it is
// killed, and how long it then waits for the kill to take effect.
constexpr TimeDelta kTerminateGracePeriod = Seconds(2);
constexpr TimeDelta kKillWaitTimeout = Seconds(30);

// Where the headers lack the syscall number this fails with ENOSYS, so the caller ends up in its
// sleep loop, just as on a kernel without the call.
int OpenPidfd(pid_t pid) {
#if defined(SYS_pidfd_open)
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  errno = ENOSYS;
  return -1;
#endif
}

// Whether a process that is not our child still runs. A zombie has finished
// even though its pid is still taken.
bool NonChildIsAlive(pid_t pid) {
  // Signal 0 only tests for existence. EPERM still proves that the process exists; we merely may
  // not signal it.
  if (kill(pid, 0) != 0 && errno != EPERM) {
    return false;
  }
  std::string stat;
  std::vector<std::string> fields;
  if (internal::ReadProcFile(internal::ProcPath(pid, "stat"), &stat) &&
      internal::ParseProcStats(stat, &fields) &&
      fields.size() > internal::VM_STATE) {
    const std::string& state = fields[internal::VM_STATE];
    return state != "Z" && state != "X";
  }
  // Without a readable state, the answer of kill() stands and the process counts as running.
  return true;
}

// Follows the timeout convention of poll(): -1 blocks without limit and 0 means the time is up.
// Rounding up keeps the two apart: with 0.3 ms left the result is 1, so a deadline still ahead is
// not taken for an expired one.
int RemainingPollMs(TimeTicks deadline) {
  if (deadline.is_max()) {
    return -1;
  }
  const TimeDelta remaining = deadline - TimeTicks::Now();
  if (!remaining.is_positive()) {
    return 0;
  }
  return static_cast<int>(
      std::min<int64_t>(remaining.InMillisecondsRoundedUp(), INT_MAX));
}

enum class ReapResult { kExited, kRunning, kNotChild, kError };

// WNOHANG makes waitpid() return the pid of an ended child, 0 while it runs, and ECHILD when it is
// not ours or was already reaped. `exit_code` is written only for kExited.
ReapResult TryReap(pid_t pid, int* exit_code) {
  int status = 0;
  const pid_t result = HANDLE_EINTR(waitpid(pid, &status, WNOHANG));
  if (result == pid) {
    *exit_code = internal::ExitCodeFromWaitStatus(status);
    return ReapResult::kExited;
  }
  if (result == 0) {
    return ReapResult::kRunning;
  }
  if (errno == ECHILD) {
    return ReapResult::kNotChild;
  }
  LOG(ERROR) << "waitpid(" << pid << "): " << safe_strerror(errno);
  return ReapResult::kError;
}

}  // namespace

namespace internal {

int ExitCodeFromWaitStatus(int status) {
  if (WIFEXITED(status)) {
    return WEXITSTATUS(status);
  }
  if (WIFSIGNALED(status)) {
    // SIGTERM, signal 15, gives 143.
    return 128 + WTERMSIG(status);
  }
  return -1;
}

bool WaitForProcessExit(pid_t pid, TimeDelta timeout, int* exit_code) {
  // waitpid() and kill() take zero and negative pids for process groups or any child, so they must
  // not get further.
  if (pid <= 0) {
    return false;
  }
  // A negative timeout counts as zero, which still allows one check. Max() is kept as it is so
  // that RemainingPollMs() recognises it.
  const TimeTicks deadline =
      timeout.is_max() ? TimeTicks::Max()
                       : TimeTicks::Now() + std::max(timeout, TimeDelta());
  int code = -1;
  ReapResult state = TryReap(pid, &code);
  if (state == ReapResult::kError) {
    return false;
  }
  if (state == ReapResult::kExited) {
    *exit_code = code;
    return true;
  }
  // Fixed at the first reap attempt, because ECHILD changes its meaning afterwards: for a known
  // child it says that someone else collected the status.
  const bool is_child = state == ReapResult::kRunning;

  if (is_child && timeout.is_max()) {
    int status = 0;
    if (HANDLE_EINTR(waitpid(pid, &status, 0)) == pid) {
      *exit_code = ExitCodeFromWaitStatus(status);
      return true;
    }
    if (errno != ECHILD) {
      LOG(ERROR) << "waitpid(" << pid << "): " << safe_strerror(errno);
      return false;
    }
    // Reaped elsewhere meanwhile: gone, status unknown.
    *exit_code = -1;
    return true;
  }

  // A pidfd becomes readable when the process exits, child or not.
  const int pidfd = OpenPidfd(pid);
  // For a child ESRCH is not taken as the answer, since waitpid() in the loop below may still
  // deliver the status.
  if (pidfd < 0 && errno == ESRCH && !is_child) {
    *exit_code = -1;
    return true;
  }
  if (pidfd >= 0) {
    int rv = 0;
    // The timeout is computed anew for each retry, so repeated signals cannot stretch the wait
    // past the deadline.
    do {
      struct pollfd pfd = {pidfd, POLLIN, 0};
      rv = poll(&pfd, 1, RemainingPollMs(deadline));
    } while (rv < 0 && errno == EINTR);
    // Linux releases the descriptor even when close() reports EINTR. A retry could close a number
    // that another thread has just been given.
    IGNORE_EINTR(close(pidfd));
    if (rv == 0) {
      return false;
    }
    if (rv > 0) {
      if (!is_child) {
        *exit_code = -1;
        return true;
      }
      // The child is a zombie now, so this does not block.
      int status = 0;
      *exit_code = HANDLE_EINTR(waitpid(pid, &status, 0)) == pid
                       ? ExitCodeFromWaitStatus(status)
                       : -1;
      return true;
    }
    // poll() itself failed: fall back to polling the process.
  }

  // Without a usable pidfd: poll with a growing sleep.
  TimeDelta sleep = Milliseconds(1);
  // The process is checked before the clock, so an exit during the last nap is still noticed. Naps
  // run 1, 2, 4, 8, 16, 32 and then 50 ms.
  while (true) {
    if (is_child) {
      state = TryReap(pid, &code);
      if (state == ReapResult::kExited) {
        *exit_code = code;
        return true;
      }
      if (state == ReapResult::kNotChild) {
        *exit_code = -1;
        return true;
      }
      if (state == ReapResult::kError) {
        return false;
      }
    } else if (!NonChildIsAlive(pid)) {
      *exit_code = -1;
      return true;
    }
    const int remaining_ms = RemainingPollMs(deadline);
    if (remaining_ms == 0) {
      return false;
    }
    TimeDelta nap = sleep;
    if (remaining_ms > 0) {
      nap = std::min(nap, Milliseconds(remaining_ms));
    }
    struct timespec ts = nap.ToTimeSpec();
    // nanosleep() stores the unslept rest in `ts`, so an interrupted nap goes on instead of
    // starting over.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
    sleep = std::min(sleep * 2, Milliseconds(50));
  }
}

}  // namespace internal

Process::Process(ProcessHandle handle) : process_(handle) {}

Process::Process(Process&& other)
    : process_(other.process_),
      is_current_process_(other.is_current_process_),
      exit_code_(other.exit_code_) {
  other.Close();
}

Process& Process::operator=(Process&& other) {
  // Self-assignment would otherwise end in Close() and lose the process.
  if (this != &other) {
    process_ = other.process_;
    is_current_process_ = other.is_current_process_;
    exit_code_ = other.exit_code_;
    other.Close();
  }
  return *this;
}

Process::~Process() = default;

// static
Process Process::Current() {
  Process process(GetCurrentProcessHandle());
  process.is_current_process_ = true;
  return process;
}

// static
Process Process::Open(ProcessId pid) {
  if (pid <= 0) {
    return Process();
  }
  if (pid == GetCurrentProcId()) {
    return Current();
  }
  // A zombie passes this test too, as its pid is still taken.
  if (kill(pid, 0) != 0 && errno != EPERM) {
    return Process();
  }
  return Process(pid);
}

// static
void Process::TerminateCurrentProcessImmediately(int exit_code) {
  _exit(exit_code);
}

bool Process::IsValid() const {
  return process_ != kNullProcessHandle;
}

ProcessHandle Process::Handle() const {
  return is_current_process_ ? GetCurrentProcessHandle() : process_;
}

ProcessId Process::Pid() const {
  return GetProcId(Handle());
}

bool Process::is_current() const {
  return is_current_process_;
}

Process Process::Duplicate() const {
  if (is_current_process_) {
    return Current();
  }
  Process copy(process_);
  // A code collected before the copy travels along; one collected later stays with the object that
  // waited.
  copy.exit_code_ = exit_code_;
  return copy;
}

Time Process::CreationTime() const {
  // After a seen exit the pid may name another process, whose start time would be wrong here.
  if (!IsValid() || exit_code_) {
    return Time();
  }
  std::string stat;
  std::vector<std::string> fields;
  int64_t start_ticks = 0;
  if (!internal::ReadProcFile(internal::ProcPath(Handle(), "stat"), &stat) ||
      !internal::ParseProcStats(stat, &fields) ||
      !internal::GetProcStatsFieldAsInt64(fields, internal::VM_STARTTIME,
                                          &start_ticks)) {
    return Time();
  }
  std::string system_stat;
  unsigned long long boot_time = 0;
  if (!internal::ReadProcFile("/proc/stat", &system_stat, 16 << 20)) {
    return Time();
  }
  // "btime <seconds since the epoch>" has no colon; find the line directly.
  const size_t pos = system_stat.find("\nbtime ");
  // The match starts with the newline, which ties it to a line start, and is 7 characters long;
  // the number follows it.
  if (pos == std::string::npos ||
      sscanf(system_stat.c_str() + pos + 7, "%llu", &boot_time) != 1) {
    return Time();
  }
  // The start time counts clock ticks since boot, hence the sum with the boot time.
  const int64_t hz = internal::ClockTicksPerSecond();
  return Time::UnixEpoch() + Seconds(static_cast<int64_t>(boot_time)) +
         Microseconds((start_ticks / hz) * 1000000 +
                      (start_ticks % hz) * 1000000 / hz);
}

void Process::Close() {
  process_ = kNullProcessHandle;
  is_current_process_ = false;
  exit_code_.reset();
}

bool Process::Terminate(int exit_code, bool wait) const {
  if (!IsValid()) {
    return false;
  }
  if (is_current_process_) {
    LOG(ERROR) << "Process::Terminate called on the current process";
    return false;
  }
  if (exit_code_) {
    return true;
  }
  if (kill(process_, SIGTERM) != 0) {
    LOG(ERROR) << "kill(" << process_ << ", SIGTERM): " << safe_strerror(errno);
    return false;
  }
  if (!wait) {
    return true;
  }
  // Success here also caches the exit code, so a later WaitForExit() can still report it.
  if (WaitForExitWithTimeout(kTerminateGracePeriod, nullptr)) {
    return true;
  }
  LOG(WARNING) << "Process " << process_
               << " did not exit after SIGTERM; sending SIGKILL";
  // ESRCH means that the process went away after the timeout; the wait below then settles the
  // result.
  if (kill(process_, SIGKILL) != 0 && errno != ESRCH) {
    LOG(ERROR) << "kill(" << process_ << ", SIGKILL): " << safe_strerror(errno);
    return false;
  }
  return WaitForExitWithTimeout(kKillWaitTimeout, nullptr);
}

bool Process::WaitForExit(int* exit_code) const {
  return WaitForExitWithTimeout(TimeDelta::Max(), exit_code);
}

bool Process::WaitForExitWithTimeout(TimeDelta timeout, int* exit_code) const {
  if (!IsValid() || is_current_process_) {
    return false;
  }
  // A failed wait leaves the cache empty, so the caller may try again. Once filled, it answers
  // later calls whatever their timeout.
  if (!exit_code_) {
    int code = -1;
    if (!internal::WaitForProcessExit(process_, timeout, &code)) {
      return false;
    }
    exit_code_ = code;
  }
  if (exit_code) {
    *exit_code = *exit_code_;
  }
  return true;
}

}  // namespace base
