#include "shell/browser/native_window_views.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/strings/utf_string_conversions.h"
#include "content/public/browser/desktop_media_id.h"
#include "shell/browser/browser.h"
#include "shell/browser/kestrune_desktop_window_tree_host_linux.h"
#include "shell/browser/linux/unity_service.h"
#include "shell/browser/native_browser_view.h"
#include "shell/browser/ui/views/client_frame_view_linux.h"
#include "shell/browser/ui/views/global_menu_bar_x11.h"
#include "shell/browser/ui/views/frameless_view.h"
#include "shell/browser/ui/views/native_frame_view.h"
#include "shell/browser/ui/x/event_disabler.h"
#include "shell/browser/ui/x/x_window_utils.h"
#include "shell/browser/window_list.h"
#include "ui/views/view_observer.h"
#include "shell/common/application_info.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/platform_util.h"
#include "ui/base/hit_test.h"
#include "blink/public/common/input/web_input_event_flags.h"
#include "ui/events/event_constants.h"
#include "ui/views/background.h"
#include "ui/views/widget/widget.h"
#include "ui/views/window/client_view.h"

namespace kestrune {

namespace {

// The largest content size of a window that may be larger than the
// screen: a tenth of the largest 32-bit value, which the toolkit's size
// arithmetic can grow without overflowing.
constexpr int kLargerThanScreenMax = 214748364;

// The shadow elevation of a window that has one.
constexpr int kShadowElevation = 8;

// Mouse buttons of the application commands.
constexpr int kBackButtonFlag = ui::EF_BACK_MOUSE_BUTTON;
constexpr int kForwardButtonFlag = ui::EF_FORWARD_MOUSE_BUTTON;
// And the keyboard's browser back and forward keys.
constexpr ui::KeyboardCode kBrowserBackKeyCode =
    static_cast<ui::KeyboardCode>(0xA6);
constexpr ui::KeyboardCode kBrowserForwardKeyCode =
    static_cast<ui::KeyboardCode>(0xA7);

std::string ApplicationName() {
  if (Browser* browser = Browser::Get())
    return browser->GetName();
  return GetApplicationName();
}

// The widget's client view: every close request (the close button, the
// window manager's, Close()) goes through the window's close protocol,
// and the widget never closes by itself.
class CloseInterceptingClientView : public views::ClientView {
 public:
  CloseInterceptingClientView(views::Widget* widget,
                              views::View* contents_view,
                              NativeWindow* window)
      : views::ClientView(widget, contents_view), window_(window) {}

  bool CanClose() override {
    window_->NotifyWindowCloseButtonClicked();
    return false;
  }

 private:
  NativeWindow* const window_;
};

}  // namespace

// static
std::unique_ptr<NativeWindow> NativeWindow::Create(
    const gin_helper::Dictionary& options,
    NativeWindow* parent) {
  return std::make_unique<NativeWindowViews>(options, parent);
}

NativeWindowViews::NativeWindowViews(const gin_helper::Dictionary& options,
                                     NativeWindow* parent)
    : NativeWindow(options, parent), root_view_(this) {
  options.Get("title", &title_);
  bool auto_hide = false;
  if (options.Get("autoHideMenuBar", &auto_hide))
    root_view_.SetAutoHideMenuBar(auto_hide);

  if (enable_larger_than_screen()) {
    SetContentSizeConstraints(gfx::SizeConstraints(
        gfx::Size(), gfx::Size(kLargerThanScreenMax, kLargerThanScreenMax)));
  }

  int width = 800;
  int height = 600;
  options.Get("width", &width);
  options.Get("height", &height);
  const gfx::Size size(std::max(width, 0), std::max(height, 0));
  last_widget_size_ = size;

  widget()->AddObserver(this);

  bool focusable = true;
  options.Get("focusable", &focusable);
  SetCanActivate(focusable);

  views::Widget::InitParams params(views::Widget::InitParams::TYPE_WINDOW);
  params.delegate = this;
  params.ownership = views::Widget::InitParams::WIDGET_OWNS_NATIVE_WIDGET;
  params.bounds = gfx::Rect(size);
  params.remove_standard_frame = !has_frame() || has_client_frame();
  if (IsTransparent() || has_client_frame())
    params.opacity = views::Widget::InitParams::WindowOpacity::kTranslucent;
  if (IsTransparent() && !has_frame())
    params.shadow_type = views::Widget::InitParams::ShadowType::kNone;
  if (!focusable)
    params.activatable = views::Widget::InitParams::Activatable::kNo;
  params.wm_class_name = ApplicationName();
  params.wm_class_class = params.wm_class_name;
  params.wm_role_name = "browser-window";
  params.wayland_app_id = platform_util::GetXdgAppId();
  params.desktop_window_tree_host =
      std::make_unique<KestruneDesktopWindowTreeHostLinux>(this, widget());
  widget()->Init(std::move(params));

  SetCanResize(true);

  bool fullscreen = false;
  bool fullscreenable = true;
  std::string window_type;
  bool dark_theme = false;
  options.Get("fullscreen", &fullscreen);
  options.Get("fullscreenable", &fullscreenable);
  options.Get("type", &window_type);
  if (options.Get("darkTheme", &dark_theme) && dark_theme)
    SetGTKDarkThemeEnabled(true);

  if (parent)
    SetParentWindow(parent);

  if (const ui::XID xid = GetX11Window()) {
    // Hints the window manager reads when the window is first mapped.
    std::vector<std::string> state_atoms;
    // A window that may not be full screen does not start so either.
    if (fullscreen && fullscreenable)
      state_atoms.push_back("_NET_WM_STATE_FULLSCREEN");
    if (parent) {
      // A child window is a dialog, whatever type was asked for.
      window_type = "dialog";
      if (is_modal())
        state_atoms.push_back("_NET_WM_STATE_MODAL");
    }
    if (!state_atoms.empty())
      tree_host()->SetInitialX11WindowStates(state_atoms);
    if (!window_type.empty())
      SetX11WindowType(xid, window_type);
  }

  if (has_frame() && !has_client_frame()) {
    widget()->set_frame_type(views::Widget::FrameType::kForceNative);
    widget()->FrameTypeChanged();
  }

  SetContentView(new views::View());

  gfx::Size size_for_centering = size;
  if (has_frame()) {
    options.Get("useContentSize", &use_content_size_);
    if (use_content_size_)
      size_for_centering = ContentBoundsToWindowBounds(gfx::Rect(size)).size();
  }
  widget()->CenterWindow(size_for_centering);

  widget()->AddPreTargetHandler(this);

  SetBounds(gfx::Rect(GetPosition(), size), false);

  SetOwnedByWidget(false);
  RegisterDeleteDelegateCallback(base::BindOnce(
      &NativeWindowViews::OnDeleteDelegate, base::Unretained(this)));
  if (ui::IsX11())
    AddGlobalMenuRegistrarObserver(this);
}

NativeWindowViews::~NativeWindowViews() {
  RemoveGlobalMenuRegistrarObserver(this);
  // The menu's objects reach into the widget.
  menu_model_ = nullptr;
  global_menu_bar_.reset();
  root_view_.SetMenu(nullptr);
  // The native window goes while this window can still hear of it (its
  // delete callback reports the window closed).
  if (!widget_gone_)
    widget()->CloseNow();
  widget()->RemoveObserver(this);
  widget()->RemovePreTargetHandler(this);
}

KestruneDesktopWindowTreeHostLinux* NativeWindowViews::tree_host() const {
  return static_cast<KestruneDesktopWindowTreeHostLinux*>(
      widget()->desktop_window_tree_host());
}

ui::XID NativeWindowViews::GetX11Window() const {
  return ui::IsX11() ? GetAcceleratedWidget() : 0;
}

class NativeWindowViews::ContentViewWatcher : public views::ViewObserver {
 public:
  ContentViewWatcher(NativeWindowViews* window, views::View* view)
      : window_(window), view_(view) {
    view_->AddObserver(this);
  }
  ~ContentViewWatcher() override {
    if (view_)
      view_->RemoveObserver(this);
  }

 private:
  void OnViewIsDeleting(views::View* view) override {
    view_->RemoveObserver(this);
    view_ = nullptr;
    // An empty view takes its place, so that the window keeps its content
    // area; this watcher goes with the change, once it is done here.
    std::unique_ptr<ContentViewWatcher> self =
        std::move(window_->content_view_watcher_);
    window_->SetContentView(new views::View());
  }

  NativeWindowViews* const window_;
  views::View* view_;
};

void NativeWindowViews::SetContentView(views::View* view) {
  content_view_watcher_.reset();
  if (views::View* old_view = content_view()) {
    root_view_.RemoveChildView(old_view);
    if (!old_view->owned_by_client())
      delete old_view;
  }
  set_content_view(view);
  initial_focus_view_ = view;
  if (view && view->owned_by_client())
    content_view_watcher_ = std::make_unique<ContentViewWatcher>(this, view);
  if (view)
    root_view_.AddChildView(view);
  root_view_.InvalidateLayout();
  root_view_.LayoutIfNeeded();
}

void NativeWindowViews::AddBrowserView(NativeBrowserView* view) {
  if (!view || !content_view())
    return;
  mutable_browser_views().push_back(view);
  if (views::View* page_view = view->GetPageView())
    content_view()->AddChildView(page_view);
}

void NativeWindowViews::RemoveBrowserView(NativeBrowserView* view) {
  if (!view || !content_view())
    return;
  if (views::View* page_view = view->GetPageView())
    content_view()->RemoveChildView(page_view);
  std::erase(mutable_browser_views(), view);
}

void NativeWindowViews::SetTopBrowserView(NativeBrowserView* view) {
  if (!view || !content_view())
    return;
  std::vector<NativeBrowserView*>& views = mutable_browser_views();
  std::erase(views, view);
  views.push_back(view);
  views::View* page_view = view->GetPageView();
  if (page_view && page_view->parent() == content_view()) {
    content_view()->ReorderChildView(page_view,
                                     content_view()->children().size() - 1);
  }
}

void NativeWindowViews::Close() {
  if (!IsClosable()) {
    WindowList::WindowCloseCancelled(this);
    return;
  }
  widget()->Close();
}

void NativeWindowViews::CloseImmediately() {
  widget()->CloseNow();
}

void NativeWindowViews::Focus(bool focus) {
  if (!IsVisible())
    return;
  if (focus)
    widget()->Activate();
  else
    widget()->Deactivate();
}

bool NativeWindowViews::IsFocused() const {
  return widget()->IsActive();
}

void NativeWindowViews::Show() {
  if (is_modal() && parent() && !widget()->IsVisible() &&
      !counted_as_modal_child_) {
    counted_as_modal_child_ = true;
    static_cast<NativeWindowViews*>(parent())->AddModalChild();
  }
  ui::WindowShowState state = ui::WindowShowState::kNormal;
  if (IsMaximized())
    state = ui::WindowShowState::kMaximized;
  else if (IsFullscreen())
    state = ui::WindowShowState::kFullscreen;
  widget()->ShowNativeWidget(state);
  widget()->Activate();
  if (global_menu_bar_)
    global_menu_bar_->OnWindowMapped();
  NotifyWindowShow();
  // Window managers may drop the level a window had before it was mapped.
  // (The normal level needs no telling: it is what every window has.)
  if (ui::IsX11() && widget()->GetZOrderLevel() != ui::ZOrderLevel::kNormal)
    widget()->SetZOrderLevel(widget()->GetZOrderLevel());
}

void NativeWindowViews::ShowInactive() {
  widget()->ShowInactive();
  if (global_menu_bar_)
    global_menu_bar_->OnWindowMapped();
  NotifyWindowShow();
}

void NativeWindowViews::Hide() {
  // A child hidden twice, or hidden and then closed, counts once: the
  // parent stays disabled while any other modal child is still shown.
  if (is_modal() && parent() && counted_as_modal_child_) {
    counted_as_modal_child_ = false;
    static_cast<NativeWindowViews*>(parent())->RemoveModalChild();
  }
  widget()->Hide();
  if (global_menu_bar_)
    global_menu_bar_->OnWindowUnmapped();
  NotifyWindowHide();
}

bool NativeWindowViews::IsVisible() const {
  return widget()->IsVisible();
}

bool NativeWindowViews::IsEnabled() const {
  if (ui::IsX11())
    return !input_blocker_;
  return true;
}

void NativeWindowViews::SetEnabled(bool enable) {
  if (enable == is_enabled_)
    return;
  is_enabled_ = enable;
  ApplyEnabledState(is_enabled_ && modal_child_count_ == 0);
}

void NativeWindowViews::ApplyEnabledState(bool enable) {
  if (enable == IsEnabled() || !ui::IsX11())
    return;
  KestruneDesktopWindowTreeHostLinux* host = tree_host();
  if (enable) {
    if (host && input_blocker_)
      host->RemoveEventRewriter(input_blocker_.get());
    input_blocker_.reset();
    return;
  }
  if (host && input_blocker_)
    host->RemoveEventRewriter(input_blocker_.get());
  input_blocker_ = std::make_unique<EventDisabler>();
  if (host)
    host->AddEventRewriter(input_blocker_.get());
}

void NativeWindowViews::AddModalChild() {
  ++modal_child_count_;
  ApplyEnabledState(is_enabled_ && modal_child_count_ == 0);
}

void NativeWindowViews::RemoveModalChild() {
  if (modal_child_count_ > 0)
    --modal_child_count_;
  ApplyEnabledState(is_enabled_ && modal_child_count_ == 0);
}

void NativeWindowViews::Maximize() {
  if (IsVisible()) {
    widget()->Maximize();
  } else {
    widget()->ShowNativeWidget(ui::WindowShowState::kMaximized);
    NotifyWindowShow();
  }
}

void NativeWindowViews::Unmaximize() {
  if (IsMaximized())
    widget()->Restore();
}

bool NativeWindowViews::IsMaximized() const {
  return widget()->IsMaximized();
}

void NativeWindowViews::Minimize() {
  if (IsVisible())
    widget()->Minimize();
  else
    widget()->ShowNativeWidget(ui::WindowShowState::kMinimized);
}

void NativeWindowViews::Restore() {
  widget()->Restore();
}

bool NativeWindowViews::IsMinimized() const {
  return widget()->IsMinimized();
}

void NativeWindowViews::SetFullScreen(bool fullscreen) {
  if (!IsFullScreenable())
    return;
  if (IsVisible())
    widget()->SetFullscreen(fullscreen);
  else if (fullscreen)
    widget()->ShowNativeWidget(ui::WindowShowState::kFullscreen);

  if (fullscreen) {
    menu_bar_was_visible_ = IsMenuBarVisible();
    SetMenuBarVisibility(false);
  } else {
    SetMenuBarVisibility(!IsMenuBarAutoHide() && menu_bar_was_visible_);
    menu_bar_was_visible_ = false;
  }
}

bool NativeWindowViews::IsFullscreen() const {
  return widget()->IsFullscreen();
}

void NativeWindowViews::SetBounds(const gfx::Rect& bounds, bool animate) {
  if (!resizable_) {
    // A window the user may not resize keeps the size it is given.
    SetMaximumSize(bounds.size());
    SetMinimumSize(bounds.size());
  }
  widget()->SetBounds(bounds);
}

gfx::Rect NativeWindowViews::GetBounds() const {
  return widget()->GetWindowBoundsInScreen();
}

gfx::Size NativeWindowViews::GetContentSize() const {
  return content_view() ? content_view()->size() : gfx::Size();
}

gfx::Rect NativeWindowViews::GetContentBounds() const {
  return content_view() ? content_view()->GetBoundsInScreen() : gfx::Rect();
}

gfx::Rect NativeWindowViews::GetNormalBounds() const {
  return widget()->GetRestoredBounds();
}

void NativeWindowViews::SetSizeConstraints(
    const gfx::SizeConstraints& constraints) {
  NativeWindow::SetSizeConstraints(constraints);
  // The window manager enforces the limits: it has to hear of them now,
  // not at the window's next move.
  if (widget()->is_initialized())
    widget()->OnSizeConstraintsChanged();
}

void NativeWindowViews::SetContentSizeConstraints(
    const gfx::SizeConstraints& constraints) {
  NativeWindow::SetContentSizeConstraints(constraints);
  if (widget()->is_initialized())
    widget()->OnSizeConstraintsChanged();
  if (resizable_)
    saved_content_constraints_ = constraints;
}

void NativeWindowViews::SetResizable(bool resizable) {
  if (resizable != resizable_) {
    if (resizable) {
      // Before `resizable_` changes, so that the saved record stays.
      SetContentSizeConstraints(saved_content_constraints_);
      SetMaximizable(maximizable_);
    } else {
      saved_content_constraints_ = GetContentSizeConstraints();
      resizable_ = false;
      const gfx::Size content_size = GetContentSize();
      SetContentSizeConstraints(
          gfx::SizeConstraints(content_size, content_size));
    }
  }
  resizable_ = resizable;
  SetCanResize(resizable_);
}

bool NativeWindowViews::MoveAbove(const std::string& source_id) {
  const content::DesktopMediaID id = content::DesktopMediaID::Parse(source_id);
  if (id.type != content::DesktopMediaID::TYPE_WINDOW)
    return false;
  // Only X11 can stack windows; elsewhere a window id is still a good id.
  if (!ui::IsX11())
    return true;
  const ui::XID sibling = static_cast<ui::XID>(id.id);
  if (!X11WindowExists(sibling))
    return false;
  // The window manager stacks only windows it manages (and some abort on
  // requests about others), so a hidden window is left where it is: the id
  // named a real window all the same, as when the order is already right.
  const ui::XID xid = GetX11Window();
  if (xid && xid != sibling && IsX11WindowManaged(xid) &&
      IsX11WindowManaged(sibling)) {
    RestackX11WindowAbove(xid, sibling);
  }
  return true;
}

void NativeWindowViews::MoveTop() {
  if (const ui::XID xid = GetX11Window())
    RaiseX11Window(xid);
}

bool NativeWindowViews::IsResizable() const {
  return resizable_;
}

void NativeWindowViews::SetMovable(bool movable) {
  movable_ = movable;
}

bool NativeWindowViews::IsMovable() const {
  return true;
}

void NativeWindowViews::SetMinimizable(bool minimizable) {
  minimizable_ = minimizable;
}

bool NativeWindowViews::IsMinimizable() const {
  return true;
}

void NativeWindowViews::SetMaximizable(bool maximizable) {
  maximizable_ = maximizable;
}

bool NativeWindowViews::IsMaximizable() const {
  return true;
}

void NativeWindowViews::SetFullScreenable(bool fullscreenable) {
  fullscreenable_ = fullscreenable;
}

bool NativeWindowViews::IsFullScreenable() const {
  return fullscreenable_;
}

void NativeWindowViews::SetClosable(bool closable) {}

bool NativeWindowViews::IsClosable() const {
  return true;
}

void NativeWindowViews::SetAlwaysOnTop(ui::ZOrderLevel z_order,
                                       const std::string& level,
                                       int relative_level) {
  const ui::ZOrderLevel previous = widget()->GetZOrderLevel();
  widget()->SetZOrderLevel(z_order);
  if (z_order != previous)
    NotifyWindowAlwaysOnTopChanged();
}

ui::ZOrderLevel NativeWindowViews::GetZOrderLevel() const {
  return widget()->GetZOrderLevel();
}

void NativeWindowViews::Center() {
  widget()->CenterWindow(GetSize());
}

void NativeWindowViews::Invalidate() {
  widget()->SchedulePaintInRect(gfx::Rect(GetBounds().size()));
}

void NativeWindowViews::SetTitle(const std::string& title) {
  title_ = title;
  widget()->UpdateWindowTitle();
}

std::string NativeWindowViews::GetTitle() const {
  return title_;
}

void NativeWindowViews::FlashFrame(bool flash) {
  widget()->FlashFrame(flash);
}

void NativeWindowViews::SetSkipTaskbar(bool skip) {}

void NativeWindowViews::SetSimpleFullScreen(bool simple_fullscreen) {
  SetFullScreen(simple_fullscreen);
}

bool NativeWindowViews::IsSimpleFullScreen() const {
  return IsFullscreen();
}

void NativeWindowViews::SetKiosk(bool kiosk) {
  SetFullScreen(kiosk);
}

bool NativeWindowViews::IsKiosk() const {
  return IsFullscreen();
}

void NativeWindowViews::SetBackgroundColor(SkColor color) {
  root_view_.SetBackground(views::CreateSolidBackground(color));
}

SkColor NativeWindowViews::GetBackgroundColor() const {
  const views::Background* background = root_view_.background();
  return background ? background->get_color() : SK_ColorTRANSPARENT;
}

void NativeWindowViews::SetHasShadow(bool has_shadow) {
  tree_host()->set_shadow_elevation(has_shadow ? kShadowElevation : 0);
}

bool NativeWindowViews::HasShadow() const {
  return tree_host()->shadow_elevation() != 0;
}

void NativeWindowViews::SetOpacity(double opacity) {
  // Window opacity is not supported on Linux.
  opacity_ = 1.0;
}

double NativeWindowViews::GetOpacity() const {
  return opacity_;
}

void NativeWindowViews::SetIgnoreMouseEvents(bool ignore, bool forward) {
  const ui::XID xid = GetX11Window();
  if (!xid)
    return;
  if (ignore) {
    // A 1 by 1 input region: the pointer passes through the window.
    ui::SetInputShape(xid, std::vector<gfx::Rect>{gfx::Rect(0, 0, 1, 1)});
  } else {
    ui::SetInputShape(xid, std::nullopt);
  }
}

void NativeWindowViews::SetContentProtection(bool enable) {}

void NativeWindowViews::SetFocusable(bool focusable) {
  SetCanActivate(focusable);
}

bool NativeWindowViews::IsFocusable() const {
  return CanActivate();
}

void NativeWindowViews::SetParentWindow(NativeWindow* parent) {
  NativeWindow::SetParentWindow(parent);
  if (const ui::XID xid = GetX11Window()) {
    ui::SetWindowProperty(
        xid, "WM_TRANSIENT_FOR",
        parent ? parent->GetAcceleratedWidget() : ui::GetX11RootWindow());
  }
}

gfx::NativeView NativeWindowViews::GetNativeView() const {
  return widget()->GetNativeView();
}

gfx::NativeWindow NativeWindowViews::GetNativeWindow() const {
  return widget()->GetNativeWindow();
}

gfx::AcceleratedWidget NativeWindowViews::GetAcceleratedWidget() const {
  KestruneDesktopWindowTreeHostLinux* host = tree_host();
  return host ? host->GetAcceleratedWidget() : gfx::kNullAcceleratedWidget;
}

std::string NativeWindowViews::GetMediaSourceId() const {
  // Nothing registers windows for capture yet: the capture id is the null
  // one.
  return content::DesktopMediaID(content::DesktopMediaID::TYPE_WINDOW,
                                 static_cast<int64_t>(GetAcceleratedWidget()))
      .ToString();
}

gfx::AcceleratedWidget NativeWindowViews::GetNativeWindowHandle() const {
  return GetAcceleratedWidget();
}

void NativeWindowViews::SetProgressBar(double progress, ProgressState state) {
  // The launcher shows one progress for the application; it has no states.
  if (unity::IsRunning())
    unity::SetProgressFraction(progress);
}

void NativeWindowViews::SetOverlayIcon(const gfx::ImageSkia& overlay,
                                       const std::string& description) {}

void NativeWindowViews::SetVisibleOnAllWorkspaces(
    bool visible,
    bool visible_on_full_screen,
    bool skip_transform_process_type) {
  widget()->SetVisibleOnAllWorkspaces(visible);
}

bool NativeWindowViews::IsVisibleOnAllWorkspaces() const {
  const ui::XID xid = GetX11Window();
  if (!xid)
    return false;
  const std::optional<std::vector<std::string>> states =
      ui::GetAtomArrayProperty(xid, "_NET_WM_STATE");
  if (states && std::find(states->begin(), states->end(),
                          "_NET_WM_STATE_STICKY") != states->end()) {
    return true;
  }
  // Window managers that keep the sticky state for windows pinned to the
  // screen's viewport (openbox) put a window on every workspace by its
  // desktop number, which is all of them.
  constexpr uint32_t kAllDesktops = 0xFFFFFFFF;
  const std::optional<std::vector<uint32_t>> desktop =
      ui::GetCardinalArrayProperty(xid, "_NET_WM_DESKTOP");
  return desktop && desktop->size() == 1 && (*desktop)[0] == kAllDesktops;
}

void NativeWindowViews::SetMenu(KestruneMenuModel* menu_model) {
  menu_model_ = menu_model;
  // Leaving the global menu: the in-window bar, if any, stays as it was.
  if (!menu_model && global_menu_bar_) {
    global_menu_bar_.reset();
    root_view_.UnregisterMenuAccelerators();
    return;
  }

  // A registrar shows menus outside the windows; without one, or without
  // the library to export them, the window shows its own bar.
  if (menu_model && ui::IsX11() && !widget_gone_ &&
      GlobalMenuRegistrarPresent()) {
    if (!global_menu_bar_)
      global_menu_bar_ = std::make_unique<GlobalMenuBarX11>(this);
    if (global_menu_bar_->HasServer()) {
      // A bar the window showed before the registrar came goes.
      if (root_view_.HasMenu())
        SetMenuInWindow(nullptr);
      root_view_.InstallMenuAccelerators(menu_model);
      global_menu_bar_->SetModel(menu_model);
      return;
    }
  } else if (menu_model && global_menu_bar_) {
    // The registrar went: the menu comes back into the window.
    global_menu_bar_.reset();
    root_view_.UnregisterMenuAccelerators();
  }
  SetMenuInWindow(menu_model);
}

void NativeWindowViews::OnGlobalMenuRegistrarChanged() {
  if (menu_model_ && !widget_gone_)
    SetMenu(menu_model_);
}

void NativeWindowViews::SetMenuInWindow(KestruneMenuModel* menu_model) {
  const gfx::Size content_size = GetContentSize();
  if (!use_content_size_ || !has_frame() || root_view_.IsMenuBarAutoHide()) {
    root_view_.SetMenu(menu_model);
    return;
  }
  const bool had_menu = root_view_.HasMenu();
  root_view_.SetMenu(menu_model);
  if (had_menu == root_view_.HasMenu())
    return;
  // The bar came or went: the content area keeps its size and its limits,
  // and the window grows or shrinks around the bar. (The window's limits
  // follow from the content's with the bar counted, so the content limits
  // are given again, unchanged, for the window manager to hear of the new
  // window limits. Growing them by the bar too would count it twice: that
  // fault is mended here.)
  SetContentSizeConstraints(GetContentSizeConstraints());
  SetContentSize(content_size, false);
}

void NativeWindowViews::SetAutoHideMenuBar(bool auto_hide) {
  root_view_.SetAutoHideMenuBar(auto_hide);
}

bool NativeWindowViews::IsMenuBarAutoHide() const {
  return root_view_.IsMenuBarAutoHide();
}

void NativeWindowViews::SetMenuBarVisibility(bool visible) {
  if (!content_view() || !root_view_.HasMenu())
    return;
  root_view_.SetMenuBarVisibility(visible);
}

bool NativeWindowViews::IsMenuBarVisible() const {
  return root_view_.IsMenuBarVisible();
}

void NativeWindowViews::SetAspectRatio(double aspect_ratio,
                                       const gfx::Size& extra_size) {
  NativeWindow::SetAspectRatio(aspect_ratio, extra_size);
  // A ratio too small to keep is none.
  const double kMinimumRatio = std::ldexp(1.0, -20);
  const double width = 100.0 * aspect_ratio;
  const bool none = aspect_ratio <= kMinimumRatio || width <= kMinimumRatio;
  widget()->SetAspectRatio(
      gfx::SizeF(none ? 0.0f : static_cast<float>(width), 100.0f));
}

void NativeWindowViews::SetGTKDarkThemeEnabled(bool use_dark_theme) {
  if (!ui::IsX11())
    return;
  // GTK writes its own variant whenever it maps the window; the host
  // writes this one again after it.
  tree_host()->SetKeptStringProperty("_GTK_THEME_VARIANT", "UTF8_STRING",
                                     use_dark_theme ? "dark" : "light");
}

gfx::Rect NativeWindowViews::ContentBoundsToWindowBounds(
    const gfx::Rect& bounds) const {
  if (!has_frame() || !root_view_.HasMenu() || !root_view_.IsMenuBarVisible())
    return bounds;
  const int menu_bar_height = root_view_.GetMenuBarHeight();
  gfx::Rect window_bounds = bounds;
  window_bounds.set_y(window_bounds.y() - menu_bar_height);
  window_bounds.set_height(window_bounds.height() + menu_bar_height);
  return window_bounds;
}

gfx::Rect NativeWindowViews::WindowBoundsToContentBounds(
    const gfx::Rect& bounds) const {
  if (!has_frame() || !root_view_.HasMenu() || !root_view_.IsMenuBarVisible())
    return bounds;
  const int menu_bar_height = root_view_.GetMenuBarHeight();
  gfx::Rect content_bounds = bounds;
  content_bounds.set_y(content_bounds.y() + menu_bar_height);
  content_bounds.set_height(
      std::max(content_bounds.height() - menu_bar_height, 0));
  return content_bounds;
}

void NativeWindowViews::SetIcon(const gfx::ImageSkia& icon) {
  tree_host()->SetWindowIcons(icon, gfx::ImageSkia());
}

views::View* NativeWindowViews::GetContentsView() {
  return &root_view_;
}

views::View* NativeWindowViews::GetInitiallyFocusedView() {
  return initial_focus_view_;
}

bool NativeWindowViews::CanMaximize() const {
  return resizable_ && maximizable_;
}

bool NativeWindowViews::CanMinimize() const {
  return true;
}

std::u16string NativeWindowViews::GetWindowTitle() const {
  return base::UTF8ToUTF16(title_);
}

bool NativeWindowViews::ShouldDescendIntoChildForEventHandling(
    views::View* child,
    const gfx::Point& location) {
  // Draggable regions and resize edges are the window's, not the page's.
  return HitTestNonClientArea(location) == HTNOWHERE;
}

views::ClientView* NativeWindowViews::CreateClientView(views::Widget* widget) {
  return new CloseInterceptingClientView(widget, &root_view_, this);
}

std::unique_ptr<views::NonClientFrameView>
NativeWindowViews::CreateNonClientFrameView(views::Widget* widget) {
  if (!has_frame()) {
    auto frameless = std::make_unique<FramelessView>();
    frameless->Attach(this, widget);
    return frameless;
  }
  if (has_client_frame()) {
    auto client_frame = std::make_unique<ClientFrameViewLinux>();
    client_frame->Attach(this, widget);
    return client_frame;
  }
  return std::make_unique<NativeFrameView>(this, widget);
}

void NativeWindowViews::OnWidgetMove() {
  NotifyWindowMove();
}

void NativeWindowViews::OnUnhandledKeyEvent(const ui::KeyEvent& event) {
  if (widget_gone_)
    return;
  // One command per key stroke: its release would otherwise send a second.
  if (event.type() == ui::EventType::kKeyPressed)
    ExecuteAppCommandOfKey(event.key_code());
  root_view_.HandleKeyEvent(event);
}

void NativeWindowViews::HandleKeyboardEvent(
    content::WebContents* source,
    const content::NativeWebKeyboardEvent& event) {
  using Type = blink::WebInputEvent::Type;
  if (widget_gone_)
    return;
  const Type type = event.GetType();
  // Characters are no key strokes of their own.
  if (type != Type::kRawKeyDown && type != Type::kKeyDown &&
      type != Type::kKeyUp) {
    return;
  }
  const bool pressed = type != Type::kKeyUp;
  const auto key_code = static_cast<ui::KeyboardCode>(event.windows_key_code);
  if (pressed)
    ExecuteAppCommandOfKey(key_code);
  // The window's accelerators had the key before the page did; the menu
  // bar's Alt and mnemonic handling has it now.
  root_view_.HandleKeyEvent(ui::KeyEvent(
      pressed ? ui::EventType::kKeyPressed : ui::EventType::kKeyReleased,
      key_code, ui::WebEventModifiersToEventFlags(event.GetModifiers())));
}

void NativeWindowViews::ExecuteAppCommandOfKey(ui::KeyboardCode key_code) {
  if (key_code == kBrowserBackKeyCode)
    NotifyWindowExecuteAppCommand("browser-backward");
  else if (key_code == kBrowserForwardKeyCode)
    NotifyWindowExecuteAppCommand("browser-forward");
}

void NativeWindowViews::OnWidgetActivationChanged(views::Widget* changed,
                                                  bool active) {
  if (changed != widget())
    return;
  if (active) {
    NotifyWindowFocus();
  } else {
    NotifyWindowBlur();
    if (IsMenuBarAutoHide() && IsMenuBarVisible())
      SetMenuBarVisibility(false);
  }
  root_view_.ResetAltState();
}

void NativeWindowViews::OnWidgetBoundsChanged(views::Widget* changed,
                                              const gfx::Rect& new_bounds) {
  if (changed != widget())
    return;
  const gfx::Size new_size = GetBounds().size();
  // A pure move is no resize.
  if (new_size == last_widget_size_)
    return;
  if (!browser_views().empty()) {
    const int width_delta = new_size.width() - last_widget_size_.width();
    const int height_delta = new_size.height() - last_widget_size_.height();
    // A resize listener may attach or detach views meanwhile.
    const std::vector<NativeBrowserView*> views = browser_views();
    for (NativeBrowserView* view : views) {
      view->CaptureResizeProportions(last_widget_size_);
      view->FollowWindowResize(GetBounds(), width_delta, height_delta);
    }
  }
  NotifyWindowResize();
  last_widget_size_ = new_size;
}

void NativeWindowViews::OnWidgetDestroying(views::Widget* destroying) {
  destroying->RemovePreTargetHandler(this);
}

void NativeWindowViews::OnWidgetDestroyed(views::Widget* destroyed) {
  widget_gone_ = true;
}

void NativeWindowViews::OnMouseEvent(ui::MouseEvent* event) {
  if (event->type() != ui::EventType::kMousePressed)
    return;
  root_view_.ResetAltState();
  if (event->changed_button_flags() == kBackButtonFlag)
    NotifyWindowExecuteAppCommand("browser-backward");
  else if (event->changed_button_flags() == kForwardButtonFlag)
    NotifyWindowExecuteAppCommand("browser-forward");
}

void NativeWindowViews::OnDeleteDelegate() {
  // The menu is not shown any more; nothing of it may outlive the close.
  menu_model_ = nullptr;
  global_menu_bar_.reset();
  root_view_.SetMenu(nullptr);
  if (is_modal() && parent()) {
    auto* parent_window = static_cast<NativeWindowViews*>(parent());
    if (counted_as_modal_child_) {
      counted_as_modal_child_ = false;
      parent_window->RemoveModalChild();
    }
    parent_window->Focus(true);
  }
  NotifyWindowClosed();
}

}  // namespace kestrune
