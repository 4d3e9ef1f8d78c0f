#ifndef SHELL_BROWSER_NATIVE_WINDOW_OBSERVER_H_
#define SHELL_BROWSER_NATIVE_WINDOW_OBSERVER_H_

#include "base/observer_list_types.h"

namespace kestrune {

// Hears about one NativeWindow. Called on the UI thread.
class NativeWindowObserver : public base::CheckedObserver {
 public:
  // The window was asked to close (not forced). Setting `*prevent_default`
  // keeps it open; this is where the window's `close` event is emitted.
  virtual void WillCloseWindow(bool* prevent_default) {}
  // The window has closed and left the window list.
  virtual void OnWindowClosed() {}

 protected:
  ~NativeWindowObserver() override = default;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_NATIVE_WINDOW_OBSERVER_H_
