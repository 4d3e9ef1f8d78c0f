#ifndef BASE_PROCESS_KILL_H_
#define BASE_PROCESS_KILL_H_

#include "base/process/process.h"
#include "base/process/process_handle.h"

namespace base {

enum TerminationStatus {
  // Exited with code 0.
  TERMINATION_STATUS_NORMAL_TERMINATION,
  // Exited with a non-zero code, or died from a signal not listed below.
  TERMINATION_STATUS_ABNORMAL_TERMINATION,
  // SIGINT, SIGKILL or SIGTERM: someone ended it.
  TERMINATION_STATUS_PROCESS_WAS_KILLED,
  // A fault signal such as SIGSEGV or SIGABRT.
  TERMINATION_STATUS_PROCESS_CRASHED,
  TERMINATION_STATUS_STILL_RUNNING,
  // No process to look at: the launch failed.
  TERMINATION_STATUS_LAUNCH_FAILED,
  // Killed for lack of memory. Linux does not tell this apart from any other
  // SIGKILL, so it is not reported here.
  TERMINATION_STATUS_OOM,
  TERMINATION_STATUS_MAX_ENUM
};

// Status of child `handle`, reaping it when it has exited. `exit_code` (may
// be null) receives the exit status, or the signal number for a process
// killed by a signal, or 0 while it runs. A handle that is not a child (or
// was reaped already) reports NORMAL_TERMINATION with code 0, since nothing
// more can be learnt about it; an invalid handle reports LAUNCH_FAILED.
TerminationStatus GetTerminationStatus(ProcessHandle handle, int* exit_code);

// Like GetTerminationStatus() for a child known to have exited or to be
// about to: blocks until it can be reaped.
TerminationStatus GetKnownDeadTerminationStatus(ProcessHandle handle,
                                                int* exit_code);

// SIGKILLs every process in group `process_group_id`. Refuses ids below 2,
// which kill() would take to mean "every process" or "our own group".
bool KillProcessGroup(ProcessHandle process_group_id);

// Makes sure `process` ends and is reaped without blocking the caller: it
// gets SIGTERM now, and SIGKILL if it is still there two seconds later. A
// background thread collects it, so no zombie is left behind.
void EnsureProcessTerminated(Process process);

// Reaps `process` whenever it exits, on a background thread, without
// signalling it.
void EnsureProcessGetsReaped(Process process);

}  // namespace base

#endif  // BASE_PROCESS_KILL_H_
