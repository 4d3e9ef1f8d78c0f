#ifndef SHELL_BROWSER_UI_VIEWS_ROOT_VIEW_H_
#define SHELL_BROWSER_UI_VIEWS_ROOT_VIEW_H_

#include <memory>

#include "shell/browser/ui/accelerator_table.h"
#include "ui/events/event.h"
#include "ui/views/view.h"
#include "ui/views/view_tracker.h"

namespace kestrune {

class KestruneMenuModel;
class MenuBar;
class NativeWindow;

// The top view of a window's contents: the in-window menu bar on top when
// the window has one and it is shown, the content view below it. It owns
// the menu bar, registers the window menu's accelerators with the window's
// focus manager and runs them, and applies the Alt-key rules that show,
// hide and focus the bar. The window owns it (not the view tree).
class RootView : public views::View {
 public:
  // The height of the in-window menu bar.
  static constexpr int kMenuBarHeight = 25;

  explicit RootView(NativeWindow* window);
  RootView(const RootView&) = delete;
  RootView& operator=(const RootView&) = delete;
  ~RootView() override;

  const char* GetClassName() const override;

  // Takes the window's menu (null: none).
  void SetMenu(KestruneMenuModel* menu_model);
  // Registers the accelerators of `menu_model` (nothing for null), in
  // place of those registered before.
  void InstallMenuAccelerators(KestruneMenuModel* menu_model);
  // Unregisters them and forgets the table.
  void UnregisterMenuAccelerators();
  bool HasMenu() const { return !!menu_bar_; }
  int GetMenuBarHeight() const { return kMenuBarHeight; }
  void SetAutoHideMenuBar(bool auto_hide) { menu_bar_autohide_ = auto_hide; }
  bool IsMenuBarAutoHide() const { return menu_bar_autohide_; }
  // Nothing happens without a content view or a menu bar.
  void SetMenuBarVisibility(bool visible);
  bool IsMenuBarVisible() const { return menu_bar_visible_; }
  MenuBar* menu_bar() const { return menu_bar_.get(); }

  // A key event nothing else took: the Alt-key rules.
  void HandleKeyEvent(const ui::KeyEvent& event);
  // Gives the focus back to the view that had it before the bar took it;
  // an auto-hidden bar hides again.
  void ReturnFocus();
  // Forgets a pending lone Alt press.
  void ResetAltState() { menu_bar_alt_pressed_ = false; }

  // views::View:
  void Layout() override;
  gfx::Size GetMinimumSize() const override;
  gfx::Size GetMaximumSize() const override;
  bool AcceleratorPressed(const ui::Accelerator& accelerator) override;
  bool CanHandleAccelerators() const override;

 private:
  views::View* content_view() const;
  // Remembers the focused view, for ReturnFocus().
  void SaveFocus();

  NativeWindow* const window_;
  std::unique_ptr<MenuBar> menu_bar_;
  bool menu_bar_autohide_ = false;
  bool menu_bar_visible_ = false;
  bool menu_bar_alt_pressed_ = false;
  accelerator_util::AcceleratorTable accelerator_table_;
  views::ViewTracker last_focused_view_tracker_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_VIEWS_ROOT_VIEW_H_
