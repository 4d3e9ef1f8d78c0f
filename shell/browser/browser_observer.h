#ifndef SHELL_BROWSER_BROWSER_OBSERVER_H_
#define SHELL_BROWSER_BROWSER_OBSERVER_H_

#include <string>

#include "base/values.h"

namespace kestrune {

// Hears the application's lifecycle from Browser; the `app` module turns
// these into its events. Called on the UI thread.
//
// The notifications that take `prevent_default` reach every observer, even
// after an earlier one set it; the action is prevented when it is true
// afterwards.
class BrowserObserver {
 public:
  // The application was asked to quit (`before-quit`).
  virtual void OnBeforeQuit(bool* prevent_default) {}
  // All windows are closed and the application is about to quit
  // (`will-quit`).
  virtual void OnWillQuit(bool* prevent_default) {}
  // The last window closed while no quit was in progress.
  virtual void OnWindowAllClosed() {}
  // The application is quitting for good (`quit`).
  virtual void OnQuit() {}
  // Desktop requests that other platforms deliver; never sent on Linux.
  virtual void OnOpenFile(bool* prevent_default, const std::string& file_path) {
  }
  virtual void OnOpenURL(const std::string& url) {}
  virtual void OnActivate(bool has_visible_windows) {}
  // Start-up stages.
  virtual void OnWillFinishLaunching() {}
  // `ready`, with the launch information.
  virtual void OnFinishLaunching(base::Value::Dict launch_info) {}
  virtual void OnAccessibilitySupportChanged() {}
  virtual void OnPreMainMessageLoopRun() {}
  virtual void OnPreCreateThreads() {}

 protected:
  virtual ~BrowserObserver() = default;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_BROWSER_OBSERVER_H_
