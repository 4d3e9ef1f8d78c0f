/*
 * Reports how child processes ended and makes sure that they end and are reaped. The status
 * functions share one waitpid() wrapper, which either polls or blocks, and one mapping from wait
 * status to TerminationStatus. The two Ensure functions take over a Process, try to reap it at
 * once, and otherwise move it to a new thread that does the waiting, so the caller is not held up.
 */
#include "base/process/kill.h"

#include <errno.h>
#include <signal.h>
#include <sys/wait.h>

#include <utility>

#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/posix/eintr_wrapper.h"
#include "base/posix/safe_strerror.h"
#include "base/threading/platform_thread.h"

namespace base {

namespace {

constexpr TimeDelta kEnsureTerminatedGracePeriod = Seconds(2);

// Exit codes and signal numbers share exit_code, so only the returned status tells them apart:
// "exit 9" and SIGKILL both give 9, the first as abnormal termination, the second as killed.
TerminationStatus StatusFromWaitStatus(int status, int* exit_code) {
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    if (exit_code) {
      *exit_code = signal;
    }
    switch (signal) {
      case SIGABRT:
      case SIGBUS:
      case SIGFPE:
      case SIGILL:
      case SIGSEGV:
      case SIGSYS:
      case SIGTRAP:
        return TERMINATION_STATUS_PROCESS_CRASHED;
      case SIGINT:
      case SIGKILL:
      case SIGTERM:
        return TERMINATION_STATUS_PROCESS_WAS_KILLED;
      default:
        return TERMINATION_STATUS_ABNORMAL_TERMINATION;
    }
  }
  if (WIFEXITED(status)) {
    const int code = WEXITSTATUS(status);
    if (exit_code) {
      *exit_code = code;
    }
    return code == 0 ? TERMINATION_STATUS_NORMAL_TERMINATION
                     : TERMINATION_STATUS_ABNORMAL_TERMINATION;
  }
  if (exit_code) {
    *exit_code = 0;
  }
  return TERMINATION_STATUS_ABNORMAL_TERMINATION;
}

TerminationStatus GetTerminationStatusImpl(ProcessHandle handle,
                                           bool can_block,
                                           int* exit_code) {
  if (exit_code) {
    *exit_code = 0;
  }
  // waitpid() gives 0 and negative ids a meaning of their own (any child,
  // a group); never pass them through.
  if (handle <= 0) {
    return TERMINATION_STATUS_LAUNCH_FAILED;
  }
  int status = 0;
  const pid_t result =
      HANDLE_EINTR(waitpid(handle, &status, can_block ? 0 : WNOHANG));
  // ECHILD means not our child or already reaped, an expected case that is not logged. exit_code
  // keeps the 0 set above.
  if (result == -1) {
    if (errno != ECHILD) {
      LOG(ERROR) << "waitpid(" << handle << "): " << safe_strerror(errno);
    }
    return TERMINATION_STATUS_NORMAL_TERMINATION;
  }
  // Only possible with WNOHANG: the child exists but has not changed state.
  if (result == 0) {
    return TERMINATION_STATUS_STILL_RUNNING;
  }
  return StatusFromWaitStatus(status, exit_code);
}

}  // namespace

TerminationStatus GetTerminationStatus(ProcessHandle handle, int* exit_code) {
  return GetTerminationStatusImpl(handle, false, exit_code);
}

TerminationStatus GetKnownDeadTerminationStatus(ProcessHandle handle,
                                                int* exit_code) {
  return GetTerminationStatusImpl(handle, true, exit_code);
}

bool KillProcessGroup(ProcessHandle process_group_id) {
  if (process_group_id <= 1) {
    LOG(ERROR) << "KillProcessGroup: refusing group " << process_group_id;
    return false;
  }
  // A negative pid addresses a group: 500 becomes kill(-500, SIGKILL).
  if (kill(-process_group_id, SIGKILL) != 0) {
    LOG(ERROR) << "kill(-" << process_group_id
               << ", SIGKILL): " << safe_strerror(errno);
    return false;
  }
  return true;
}

namespace {

void KillNow(ProcessHandle pid) {
  // ESRCH means that the process is already gone, which is the result wanted.
  if (kill(pid, SIGKILL) != 0 && errno != ESRCH)
    LOG(ERROR) << "kill(" << pid << ", SIGKILL): " << safe_strerror(errno);
}

// Runs on its own thread and owns the process. The timed wait reaps a child that obeyed SIGTERM;
// after SIGKILL the second wait reaps it.
void KillAfterGracePeriod(Process process) {
  if (process.WaitForExitWithTimeout(kEnsureTerminatedGracePeriod, nullptr)) {
    return;
  }
  KillNow(process.Handle());
  process.WaitForExit(nullptr);
}

}  // namespace

void EnsureProcessTerminated(Process process) {
  if (!process.IsValid() || process.is_current()) {
    return;
  }
  // Already gone: reaped here, nothing else to do.
  if (process.WaitForExitWithTimeout(TimeDelta(), nullptr)) {
    return;
  }
  process.Terminate(0, false);
  // Read before process is moved into the task, since the fallback still needs the pid.
  const ProcessHandle pid = process.Handle();
  if (!PlatformThread::RunOnNewThread(
          BindOnce(&KillAfterGracePeriod, std::move(process)))) {
    // No thread to wait with: no grace period either.
    LOG(ERROR) << "no thread to wait for process " << pid
               << "; killing it at once";
    KillNow(pid);
  }
}

void EnsureProcessGetsReaped(Process process) {
  if (!process.IsValid() || process.is_current()) {
    return;
  }
  if (process.WaitForExitWithTimeout(TimeDelta(), nullptr)) {
    return;
  }
  // The task owns the Process, so it stays valid for as long as the blocking wait takes.
  if (!PlatformThread::RunOnNewThread(
          BindOnce([](Process process) { process.WaitForExit(nullptr); },
                   std::move(process)))) {
    LOG(ERROR) << "no thread to reap a child process; it stays a zombie "
                  "until this process ends";
  }
}

}  // namespace base
