#ifndef CONTENT_PUBLIC_BROWSER_CHILD_PROCESS_HANDLE_H_
#define CONTENT_PUBLIC_BROWSER_CHILD_PROCESS_HANDLE_H_

#include "base/files/scoped_file.h"
#include "base/memory/ref_counted.h"
#include "base/process/kill.h"
#include "base/process/process.h"
#include "base/synchronization/lock.h"
#include "content/public/browser/child_process_termination_info.h"

// A child process the browser launched (a utility or a renderer). The
// browser keeps a pidfd of it, which the IO thread watches to reap the child
// the moment it ends; because the pidfd names the process itself, signalling
// through it can never reach an unrelated process that happens to get the
// same pid later.

namespace content {

// A launched child, shared by the host's records and whoever launched it.
// When the last reference goes while the child was never reaped (the IO
// thread stopped first), a background thread ends the child (SIGTERM, then
// SIGKILL two seconds later) and reaps it. Any thread.
class ChildProcessHandle
    : public base::RefCountedThreadSafe<ChildProcessHandle> {
 public:
  ChildProcessHandle(base::ProcessId pid, base::ScopedFD pidfd);
  ChildProcessHandle(const ChildProcessHandle&) = delete;
  ChildProcessHandle& operator=(const ChildProcessHandle&) = delete;

  base::ProcessId pid() const { return pid_; }
  bool has_exited() const;

  // Sends SIGTERM now and SIGKILL two seconds later when the child is still
  // there. False when the child has already been reaped or the signal could
  // not be sent.
  bool Terminate();
  // Sends SIGKILL now. False when the child has already been reaped or the
  // signal could not be sent.
  bool Kill();
  // Sends `signal` now (a crash on demand, say); the same failures.
  bool SendSignal(int signal);

  // IO thread: collects the exit status once the pidfd polled readable.
  // Nothing (false) while the child still runs.
  bool Reap(ChildProcessTerminationInfo* info);

  int pidfd_for_watching() const { return pidfd_.get(); }

 private:
  friend class base::RefCountedThreadSafe<ChildProcessHandle>;
  ~ChildProcessHandle();

  const base::ProcessId pid_;
  mutable base::Lock lock_;
  // Reset once the child has been reaped.
  base::ScopedFD pidfd_;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_CHILD_PROCESS_HANDLE_H_
