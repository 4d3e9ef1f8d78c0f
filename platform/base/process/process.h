#ifndef BASE_PROCESS_PROCESS_H_
#define BASE_PROCESS_PROCESS_H_

#include <optional>

#include "base/process/process_handle.h"
#include "base/time/time.h"

namespace base {

// A process this one knows about, usually a child it launched. Move-only;
// destroying the object neither kills nor reaps the process.
//
// Exit codes reported by WaitForExit*(): the exit status for a process that
// exited, 128 + the signal number for one killed by a signal (the shell
// convention, so SIGKILL gives 137), and -1 for a process that is not a child
// of this one, whose status cannot be collected.
class Process {
 public:
  explicit Process(ProcessHandle handle = kNullProcessHandle);
  Process(Process&& other);
  Process& operator=(Process&& other);
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  static Process Current();
  // A process with id `pid`; invalid when no such process exists.
  static Process Open(ProcessId pid);

  // Ends this process at once, skipping exit handlers.
  [[noreturn]] static void TerminateCurrentProcessImmediately(int exit_code);

  bool IsValid() const;
  ProcessHandle Handle() const;
  ProcessId Pid() const;
  bool is_current() const;

  // Another object for the same process. Does not copy the ownership of the
  // child's status: whichever object waits first collects it.
  Process Duplicate() const;

  // Start time of the process; null when unknown.
  Time CreationTime() const;

  // Forgets the process without touching it.
  void Close();

  // Sends SIGTERM (`exit_code` cannot be imposed on POSIX and is ignored).
  // With `wait`, waits a short grace period, then sends SIGKILL and waits
  // for the process to go, reaping it when it is a child. Returns false when
  // the signal could not be sent or, with `wait`, the process did not exit.
  bool Terminate(int exit_code, bool wait) const;

  // Waits for the process to exit; a child is reaped. Returns false for an
  // invalid or current process, or on error. `exit_code` may be null.
  bool WaitForExit(int* exit_code) const;
  // Like WaitForExit() but gives up after `timeout` (TimeDelta::Max() waits
  // forever) and returns false if the process is still running.
  bool WaitForExitWithTimeout(TimeDelta timeout, int* exit_code) const;

 private:
  ProcessHandle process_;
  bool is_current_process_ = false;
  // Set once this object has seen the process exit. After a child is reaped
  // its pid may be reused, so nothing may be sent to it any more.
  mutable std::optional<int> exit_code_;
};

}  // namespace base

#endif  // BASE_PROCESS_PROCESS_H_
