#ifndef SHELL_BROWSER_NATIVE_WINDOW_VIEWS_H_
#define SHELL_BROWSER_NATIVE_WINDOW_VIEWS_H_

#include <memory>
#include <string>

#include "shell/browser/native_window.h"
#include "shell/browser/ui/views/root_view.h"
#include "shell/browser/ui/x/x_window_utils.h"
#include "ui/base/x/x11_util.h"
#include "ui/events/event_handler.h"
#include "ui/views/widget/widget_observer.h"

namespace kestrune {

class EventDisabler;
class GlobalMenuBarX11;
class KestruneDesktopWindowTreeHostLinux;

// The window on the views toolkit, for X11 and Wayland: one widget with
// the root view as its contents, a window tree host of its own, and the
// frame the options ask for (none, one the window draws itself, or the
// window manager's). Window-manager hints that only X11 has are written
// only on X11.
class NativeWindowViews : public NativeWindow,
                          public views::WidgetObserver,
                          public ui::EventHandler,
                          public GlobalMenuRegistrarObserver {
 public:
  NativeWindowViews(const gin_helper::Dictionary& options,
                    NativeWindow* parent);
  ~NativeWindowViews() override;

  // NativeWindow:
  void SetContentView(views::View* view) override;
  void Close() override;
  void CloseImmediately() override;
  void Focus(bool focus) override;
  bool IsFocused() const override;
  void Show() override;
  void ShowInactive() override;
  void Hide() override;
  bool IsVisible() const override;
  bool IsEnabled() const override;
  void SetEnabled(bool enable) override;
  void Maximize() override;
  void Unmaximize() override;
  bool IsMaximized() const override;
  void Minimize() override;
  void Restore() override;
  bool IsMinimized() const override;
  void SetFullScreen(bool fullscreen) override;
  bool IsFullscreen() const override;
  void SetBounds(const gfx::Rect& bounds, bool animate = false) override;
  gfx::Rect GetBounds() const override;
  gfx::Size GetContentSize() const override;
  gfx::Rect GetContentBounds() const override;
  gfx::Rect GetNormalBounds() const override;
  void SetSizeConstraints(const gfx::SizeConstraints& constraints) override;
  void SetContentSizeConstraints(
      const gfx::SizeConstraints& constraints) override;
  void SetResizable(bool resizable) override;
  bool MoveAbove(const std::string& source_id) override;
  void MoveTop() override;
  bool IsResizable() const override;
  void SetMovable(bool movable) override;
  bool IsMovable() const override;
  void SetMinimizable(bool minimizable) override;
  bool IsMinimizable() const override;
  void SetMaximizable(bool maximizable) override;
  bool IsMaximizable() const override;
  void SetFullScreenable(bool fullscreenable) override;
  bool IsFullScreenable() const override;
  void SetClosable(bool closable) override;
  bool IsClosable() const override;
  void SetAlwaysOnTop(ui::ZOrderLevel z_order,
                      const std::string& level = "floating",
                      int relative_level = 0) override;
  ui::ZOrderLevel GetZOrderLevel() const override;
  void Center() override;
  void Invalidate() override;
  void SetTitle(const std::string& title) override;
  std::string GetTitle() const override;
  void FlashFrame(bool flash) override;
  void SetSkipTaskbar(bool skip) override;
  void SetSimpleFullScreen(bool simple_fullscreen) override;
  bool IsSimpleFullScreen() const override;
  void SetKiosk(bool kiosk) override;
  bool IsKiosk() const override;
  void SetBackgroundColor(SkColor color) override;
  SkColor GetBackgroundColor() const override;
  void SetHasShadow(bool has_shadow) override;
  bool HasShadow() const override;
  void SetOpacity(double opacity) override;
  double GetOpacity() const override;
  void SetIgnoreMouseEvents(bool ignore, bool forward) override;
  void SetContentProtection(bool enable) override;
  void SetFocusable(bool focusable) override;
  bool IsFocusable() const override;
  void SetParentWindow(NativeWindow* parent) override;
  gfx::NativeView GetNativeView() const override;
  gfx::NativeWindow GetNativeWindow() const override;
  gfx::AcceleratedWidget GetAcceleratedWidget() const override;
  void AddBrowserView(NativeBrowserView* view) override;
  void RemoveBrowserView(NativeBrowserView* view) override;
  void SetTopBrowserView(NativeBrowserView* view) override;
  std::string GetMediaSourceId() const override;
  gfx::AcceleratedWidget GetNativeWindowHandle() const override;
  void SetProgressBar(double progress, ProgressState state) override;
  void SetOverlayIcon(const gfx::ImageSkia& overlay,
                      const std::string& description) override;
  void SetVisibleOnAllWorkspaces(
      bool visible,
      bool visible_on_full_screen = false,
      bool skip_transform_process_type = false) override;
  bool IsVisibleOnAllWorkspaces() const override;
  void SetMenu(KestruneMenuModel* menu_model) override;
  void HandleKeyboardEvent(
      content::WebContents* source,
      const content::NativeWebKeyboardEvent& event) override;
  void SetAutoHideMenuBar(bool auto_hide) override;
  bool IsMenuBarAutoHide() const override;
  void SetMenuBarVisibility(bool visible) override;
  bool IsMenuBarVisible() const override;
  void SetAspectRatio(double aspect_ratio,
                      const gfx::Size& extra_size) override;
  void SetGTKDarkThemeEnabled(bool use_dark_theme) override;
  gfx::Rect ContentBoundsToWindowBounds(const gfx::Rect& bounds) const override;
  gfx::Rect WindowBoundsToContentBounds(const gfx::Rect& bounds) const override;

  // The window's icon (the application icon is left as it is).
  void SetIcon(const gfx::ImageSkia& icon);

  // views::WidgetDelegate:
  views::View* GetContentsView() override;
  views::View* GetInitiallyFocusedView() override;
  bool CanMaximize() const override;
  bool CanMinimize() const override;
  std::u16string GetWindowTitle() const override;
  bool ShouldDescendIntoChildForEventHandling(
      views::View* child,
      const gfx::Point& location) override;
  views::ClientView* CreateClientView(views::Widget* widget) override;
  std::unique_ptr<views::NonClientFrameView> CreateNonClientFrameView(
      views::Widget* widget) override;
  void OnWidgetMove() override;
  void OnUnhandledKeyEvent(const ui::KeyEvent& event) override;

  RootView* root_view() { return &root_view_; }
  GlobalMenuBarX11* global_menu_bar() const { return global_menu_bar_.get(); }
  KestruneDesktopWindowTreeHostLinux* tree_host() const;
  int modal_child_count() const { return modal_child_count_; }

 private:
  // views::WidgetObserver:
  void OnWidgetActivationChanged(views::Widget* widget, bool active) override;
  void OnWidgetBoundsChanged(views::Widget* widget,
                             const gfx::Rect& new_bounds) override;
  void OnWidgetDestroying(views::Widget* widget) override;
  void OnWidgetDestroyed(views::Widget* widget) override;

  // ui::EventHandler (before the views see the window's mouse events):
  void OnMouseEvent(ui::MouseEvent* event) override;

  // GlobalMenuRegistrarObserver:
  void OnGlobalMenuRegistrarChanged() override;

  // "browser-backward" or "browser-forward" for the keyboard's browser
  // keys, else nothing.
  void ExecuteAppCommandOfKey(ui::KeyboardCode key_code);
  // Shows `menu_model` in the window's own bar (none: removes the bar).
  void SetMenuInWindow(KestruneMenuModel* menu_model);

  // Enables or disables input; a disabled X11 window discards it all.
  void ApplyEnabledState(bool enable);
  void AddModalChild();
  void RemoveModalChild();
  // Runs when the widget lets go of this delegate, after its native
  // window went.
  void OnDeleteDelegate();
  // The X11 window, 0 elsewhere.
  ui::XID GetX11Window() const;

  // Forgets a content view that its owner (a page) deletes while shown.
  class ContentViewWatcher;

  RootView root_view_;
  std::unique_ptr<ContentViewWatcher> content_view_watcher_;
  std::unique_ptr<GlobalMenuBarX11> global_menu_bar_;
  // The menu last set (not owned: the window object keeps it), shown in
  // the window or by the registrar, and moved when the registrar comes or
  // goes.
  KestruneMenuModel* menu_model_ = nullptr;
  views::View* initial_focus_view_ = nullptr;
  gfx::SizeConstraints saved_content_constraints_;
  std::unique_ptr<EventDisabler> input_blocker_;
  bool menu_bar_was_visible_ = false;
  bool is_enabled_ = true;
  int modal_child_count_ = 0;
  // Whether this (modal) window counts among its parent's modal children:
  // from being shown until it is hidden or closed, once.
  bool counted_as_modal_child_ = false;
  bool use_content_size_ = false;
  bool movable_ = true;
  bool resizable_ = true;
  bool maximizable_ = true;
  bool minimizable_ = true;
  bool fullscreenable_ = true;
  std::string title_;
  gfx::Size last_widget_size_;
  double opacity_ = 1.0;
  bool widget_gone_ = false;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_NATIVE_WINDOW_VIEWS_H_
