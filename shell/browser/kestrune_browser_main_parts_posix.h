#ifndef SHELL_BROWSER_KESTRUNE_BROWSER_MAIN_PARTS_POSIX_H_
#define SHELL_BROWSER_KESTRUNE_BROWSER_MAIN_PARTS_POSIX_H_

#include <vector>

#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "base/task/single_thread_task_runner.h"
#include "base/time/time.h"

namespace content {
class ChildProcessHandle;
using ServiceProcessHandle = ChildProcessHandle;
}  // namespace content

namespace kestrune {

// Gives SIGCHLD a handler that does nothing, so that the signal is not
// ignored and children's exit statuses stay collectable. Fatal when the
// handler cannot be installed.
void InstallNoopSigchldHandler();

// Graceful shutdown on SIGTERM, SIGINT and SIGHUP: each of them runs
// `shutdown_callback` on `task_runner` (the UI thread), posted from the
// "CrShutdownDetector" thread because a signal handler can do nearly
// nothing. The signal that arrived goes back to its default action, so the
// same signal again ends the process at once; the other two stay caught and
// each asks for a quit again, so a quit the application cancelled does not
// swallow them. When the task cannot be posted any more, the
// process ends by that signal (or with the status 128 + signal number).
// Once per process. When the signal pipe cannot be created an error is
// logged and nothing is installed. `interrupt_callback`, when given, runs on
// the detector thread just before each post: it can make the UI thread
// leave a native nested loop in which the posted task would wait.
void InstallShutdownSignalHandlers(
    base::RepeatingClosure shutdown_callback,
    const scoped_refptr<base::SingleThreadTaskRunner>& task_runner,
    base::RepeatingClosure interrupt_callback = base::RepeatingClosure());

// Makes sure none of `children` outlives the browser, blocking until each
// has ended: a child first gets `own_exit_grace` to end by itself (a Node
// child does once its connection is gone), then SIGTERM through its handle,
// and SIGKILL when it is still there `sigterm_grace` later. Returns as soon
// as all of them have ended, so children that go by themselves cost no
// more than their own exit. Children already reaped are left alone. Only
// once nothing else reaps or signals them (the IO thread has stopped).
void EndChildProcesses(
    std::vector<scoped_refptr<content::ServiceProcessHandle>> children,
    base::TimeDelta own_exit_grace,
    base::TimeDelta sigterm_grace);

}  // namespace kestrune

#endif  // SHELL_BROWSER_KESTRUNE_BROWSER_MAIN_PARTS_POSIX_H_
