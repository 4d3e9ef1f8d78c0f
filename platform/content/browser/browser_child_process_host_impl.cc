/*
 * Hands out child process ids and spreads news of child processes to one process-wide list of
 * observers. An ended child is reported in two rounds, first the way it ended and then the
 * disconnection.
 */
#include "content/browser/browser_child_process_host_impl.h"

#include <atomic>

#include "base/no_destructor.h"
#include "base/observer_list.h"
#include "content/public/browser/browser_child_process_observer.h"
#include "content/public/browser/browser_thread.h"

namespace content {

namespace {

// Observers may remove themselves (or others) while being told.
base::ObserverList<BrowserChildProcessObserver>& Observers() {
  // Never destroyed, so an observer can still remove itself late in process exit.
  static base::NoDestructor<base::ObserverList<BrowserChildProcessObserver>>
      observers;
  return *observers;
}

}  // namespace

int GenerateChildProcessUniqueId() {
  // The atomic increment returns the new value, so two threads calling at once get different ids.
  static std::atomic<int> last_id{0};
  return ++last_id;
}

// static
void BrowserChildProcessObserver::Add(BrowserChildProcessObserver* observer) {
  DCHECK_CURRENTLY_ON(BrowserThread::UI);
  Observers().AddObserver(observer);
}

// static
void BrowserChildProcessObserver::Remove(
    BrowserChildProcessObserver* observer) {
  DCHECK_CURRENTLY_ON(BrowserThread::UI);
  Observers().RemoveObserver(observer);
}

void NotifyBrowserChildProcessLaunchedAndConnected(
    const ChildProcessData& data) {
  for (BrowserChildProcessObserver& observer : Observers())
    observer.BrowserChildProcessLaunchedAndConnected(data);
}

void NotifyBrowserChildProcessEnded(const ChildProcessData& data,
                                    const ChildProcessTerminationInfo& info) {
  for (BrowserChildProcessObserver& observer : Observers()) {
    // Abnormal exit counts as a crash, and running out of memory as a kill.
    switch (info.status) {
      case base::TERMINATION_STATUS_NORMAL_TERMINATION:
        observer.BrowserChildProcessExitedNormally(data, info);
        break;
      case base::TERMINATION_STATUS_ABNORMAL_TERMINATION:
      case base::TERMINATION_STATUS_PROCESS_CRASHED:
        observer.BrowserChildProcessCrashed(data, info);
        break;
      case base::TERMINATION_STATUS_PROCESS_WAS_KILLED:
      case base::TERMINATION_STATUS_OOM:
        observer.BrowserChildProcessKilled(data, info);
        break;
      case base::TERMINATION_STATUS_LAUNCH_FAILED:
        observer.BrowserChildProcessLaunchFailed(data, info);
        break;
      // Neither value describes an ending, so no cause is reported; the disconnection below still
      // is.
      case base::TERMINATION_STATUS_STILL_RUNNING:
      case base::TERMINATION_STATUS_MAX_ENUM:
        break;
    }
  }
  // A separate pass, so that every observer has been told the cause before the first hears of the
  // disconnection. One that removed itself in the first pass is not called here.
  for (BrowserChildProcessObserver& observer : Observers())
    observer.BrowserChildProcessHostDisconnected(data);
}

}  // namespace content
