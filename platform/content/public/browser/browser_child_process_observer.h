#ifndef CONTENT_PUBLIC_BROWSER_BROWSER_CHILD_PROCESS_OBSERVER_H_
#define CONTENT_PUBLIC_BROWSER_BROWSER_CHILD_PROCESS_OBSERVER_H_

#include "base/observer_list_types.h"
#include "content/public/browser/child_process_data.h"
#include "content/public/browser/child_process_termination_info.h"

namespace content {

// Hears the browser's child processes (utility and GPU processes) come and
// go, on the UI thread. A child that ends is reported crashed or killed
// first (unless it exited with status 0), then disconnected.
class BrowserChildProcessObserver : public base::CheckedObserver {
 public:
  // The child runs and its connection is up.
  virtual void BrowserChildProcessLaunchedAndConnected(
      const ChildProcessData& data) {}
  // The child is gone, whatever the reason.
  virtual void BrowserChildProcessHostDisconnected(
      const ChildProcessData& data) {}
  // It exited with a status other than 0, or died of a fault signal.
  virtual void BrowserChildProcessCrashed(
      const ChildProcessData& data,
      const ChildProcessTerminationInfo& info) {}
  // Someone ended it (SIGKILL, SIGTERM, SIGINT).
  virtual void BrowserChildProcessKilled(
      const ChildProcessData& data,
      const ChildProcessTerminationInfo& info) {}
  virtual void BrowserChildProcessLaunchFailed(
      const ChildProcessData& data,
      const ChildProcessTerminationInfo& info) {}
  virtual void BrowserChildProcessExitedNormally(
      const ChildProcessData& data,
      const ChildProcessTerminationInfo& info) {}

  // UI thread. An observer removes itself before it goes.
  static void Add(BrowserChildProcessObserver* observer);
  static void Remove(BrowserChildProcessObserver* observer);

 protected:
  ~BrowserChildProcessObserver() override = default;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_BROWSER_CHILD_PROCESS_OBSERVER_H_
