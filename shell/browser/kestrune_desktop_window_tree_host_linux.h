#ifndef SHELL_BROWSER_KESTRUNE_DESKTOP_WINDOW_TREE_HOST_LINUX_H_
#define SHELL_BROWSER_KESTRUNE_DESKTOP_WINDOW_TREE_HOST_LINUX_H_

#include <optional>

#include "ui/base/window_types.h"
#include "ui/views/widget/desktop_window_tree_host_linux.h"

namespace kestrune {

class ClientFrameViewLinux;
class NativeWindowViews;

// The native window host of every framework window. It turns the window
// manager's state changes into the window's maximize, minimize, restore
// and full-screen notifications, and tells the platform window of a
// window that draws its own frame which parts are decoration, which take
// input and which are opaque.
class KestruneDesktopWindowTreeHostLinux
    : public views::DesktopWindowTreeHostLinux {
 public:
  KestruneDesktopWindowTreeHostLinux(NativeWindowViews* window,
                                     views::Widget* widget);
  ~KestruneDesktopWindowTreeHostLinux() override;

  // The platform can show the shadow of a self-drawn frame: it takes
  // decoration insets and shows translucent windows.
  bool SupportsClientFrameShadow() const;
  // Gives the frame's hints to the platform (when the frame is drawn here
  // and has a shadow), then tells it the size limits changed.
  void RefreshFrameHints();
  void ApplyClientFrameHints(ClientFrameViewLinux* view);
  // Reports the change from the last reported state to `new_state`.
  void ReportWindowState(ui::PlatformWindowState new_state);

  std::optional<ui::PlatformWindowState> reported_state() const {
    return reported_state_;
  }

  // views::DesktopWindowTreeHostLinux:
  void OnWidgetInitDone() override;
  void OnBoundsChanged(const gfx::Rect& old_bounds,
                       const gfx::Rect& new_bounds) override;
  void OnWindowStateChanged(ui::PlatformWindowState old_state,
                            ui::PlatformWindowState new_state) override;
  void OnWindowTiledStateChanged(ui::WindowTiledEdges edges) override;

 private:
  // The window's frame view when the window draws its own frame.
  ClientFrameViewLinux* GetClientFrameView() const;

  NativeWindowViews* const window_;
  // Unset until the first report.
  std::optional<ui::PlatformWindowState> reported_state_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_KESTRUNE_DESKTOP_WINDOW_TREE_HOST_LINUX_H_
