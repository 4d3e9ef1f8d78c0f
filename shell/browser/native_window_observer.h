#ifndef SHELL_BROWSER_NATIVE_WINDOW_OBSERVER_H_
#define SHELL_BROWSER_NATIVE_WINDOW_OBSERVER_H_

#include <string>

#include "base/observer_list_types.h"
#include "ui/gfx/geometry/rect.h"

namespace kestrune {

// Hears about one NativeWindow; its wrapper turns these into the window's
// events. Called on the UI thread. Operations this platform never calls
// are kept for the wrappers that implement them everywhere.
class NativeWindowObserver : public base::CheckedObserver {
 public:
  // The window was asked to close. Setting `*prevent_default` keeps it
  // open; this is where the `close` event is emitted.
  virtual void WillCloseWindow(bool* prevent_default) {}
  virtual void RequestPreferredWidth(int* width) {}
  // After WillCloseWindow let the close go on (a page may still refuse
  // to unload here).
  virtual void OnCloseButtonClicked(bool* prevent_default) {}
  // The window has closed and left the window list.
  virtual void OnWindowClosed() {}
  virtual void OnWindowEndSession() {}
  virtual void OnWindowBlur() {}
  virtual void OnWindowFocus() {}
  virtual void OnWindowShow() {}
  virtual void OnWindowHide() {}
  virtual void OnWindowMaximize() {}
  virtual void OnWindowUnmaximize() {}
  virtual void OnWindowMinimize() {}
  virtual void OnWindowRestore() {}
  virtual void OnWindowWillResize(const gfx::Rect& new_bounds,
                                  const std::string& edge,
                                  bool* prevent_default) {}
  virtual void OnWindowResize() {}
  virtual void OnWindowResized() {}
  virtual void OnWindowWillMove(const gfx::Rect& new_bounds,
                                bool* prevent_default) {}
  virtual void OnWindowMove() {}
  virtual void OnWindowMoved() {}
  virtual void OnWindowSwipe(const std::string& direction) {}
  virtual void OnWindowRotateGesture(float rotation) {}
  virtual void OnWindowSheetBegin() {}
  virtual void OnWindowSheetEnd() {}
  virtual void OnWindowEnterFullScreen() {}
  virtual void OnWindowLeaveFullScreen() {}
  virtual void OnWindowEnterHtmlFullScreen() {}
  virtual void OnWindowLeaveHtmlFullScreen() {}
  virtual void OnWindowAlwaysOnTopChanged() {}
  virtual void OnTouchBarItemResult(const std::string& item_id) {}
  virtual void OnNewWindowForTab() {}
  virtual void OnSystemContextMenu(int x, int y, bool* prevent_default) {}
  virtual void OnExecuteAppCommand(const std::string& command_name) {}
  virtual void UpdateWindowControlsOverlay(const gfx::Rect& bounding_rect) {}

 protected:
  ~NativeWindowObserver() override = default;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_NATIVE_WINDOW_OBSERVER_H_
