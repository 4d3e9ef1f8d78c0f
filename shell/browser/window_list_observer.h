#ifndef SHELL_BROWSER_WINDOW_LIST_OBSERVER_H_
#define SHELL_BROWSER_WINDOW_LIST_OBSERVER_H_

#include "base/observer_list_types.h"

namespace kestrune {

class NativeWindow;

// Hears about the process-wide window list. Called on the UI thread.
class WindowListObserver : public base::CheckedObserver {
 public:
  // A window joined the list.
  virtual void OnWindowAdded(NativeWindow* window) {}
  // A window left the list (it closed or was destroyed).
  virtual void OnWindowRemoved(NativeWindow* window) {}
  // A window that was asked to close refused.
  virtual void OnWindowCloseCancelled(NativeWindow* window) {}
  // The last window left the list.
  virtual void OnWindowAllClosed() {}

 protected:
  ~WindowListObserver() override = default;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_WINDOW_LIST_OBSERVER_H_
