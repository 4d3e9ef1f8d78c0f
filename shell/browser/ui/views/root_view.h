#ifndef SHELL_BROWSER_UI_VIEWS_ROOT_VIEW_H_
#define SHELL_BROWSER_UI_VIEWS_ROOT_VIEW_H_

#include "ui/views/view.h"

namespace kestrune {

class NativeWindow;

// The top view of a window's contents: the in-window menu bar on top when
// the window has one, the content view below it. The window owns it (it
// is not owned by the view tree).
//
// Windows have no in-window menu bar yet: the root view keeps the menu
// bar's flags and lays the content view out over all of itself.
class RootView : public views::View {
 public:
  // The height of the in-window menu bar.
  static constexpr int kMenuBarHeight = 25;

  explicit RootView(NativeWindow* window);
  RootView(const RootView&) = delete;
  RootView& operator=(const RootView&) = delete;
  ~RootView() override;

  const char* GetClassName() const override;

  bool HasMenu() const { return false; }
  int GetMenuBarHeight() const { return kMenuBarHeight; }
  void SetAutoHideMenuBar(bool auto_hide) { menu_bar_autohide_ = auto_hide; }
  bool IsMenuBarAutoHide() const { return menu_bar_autohide_; }
  // Nothing happens without a menu bar.
  void SetMenuBarVisibility(bool visible);
  bool IsMenuBarVisible() const { return menu_bar_visible_; }
  // Forgets a pending lone Alt press.
  void ResetAltState() { menu_bar_alt_pressed_ = false; }

  // views::View:
  void Layout() override;
  gfx::Size GetMinimumSize() const override;
  gfx::Size GetMaximumSize() const override;

 private:
  views::View* content_view() const;

  NativeWindow* const window_;
  bool menu_bar_autohide_ = false;
  bool menu_bar_visible_ = false;
  bool menu_bar_alt_pressed_ = false;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_VIEWS_ROOT_VIEW_H_
