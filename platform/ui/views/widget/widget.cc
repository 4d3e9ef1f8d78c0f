/*
 * Sits between one native window host and a tree of views. Requests such as showing, sizing or
 * maximizing go down to the host, and its reports of bounds, state, activation, painting and input
 * come back up to observers, the delegate and the views. Init has to run first, since it makes the
 * host, the focus manager and the view tree that the other methods work on. Closing destroys the
 * native window, but the host object and the view tree stay until the destructor, so methods test
 * for a null host, for the closed flag, or for both.
 */
#include "ui/views/widget/widget.h"

#include <algorithm>

#include "base/check.h"
#include "base/strings/utf_string_conversions.h"
#include "ui/base/hit_test.h"
#include "ui/compositor/compositor.h"
#include "ui/display/screen.h"
#include "ui/events/event_handler.h"
#include "ui/gfx/canvas.h"
#include "ui/views/focus/focus_manager.h"
#include "ui/views/views_delegate.h"
#include "ui/views/widget/desktop_window_tree_host_linux.h"
#include "ui/views/widget/widget_delegate.h"
#include "ui/views/widget/widget_observer.h"
#include "ui/views/window/client_view.h"
#include "ui/views/window/native_frame_view.h"
#include "ui/views/window/non_client_view.h"

#include <gtk/gtk.h>

namespace views {

// The object registers itself with the widget by raw pointer and takes itself out when destroyed,
// so the callback lasts as long as the caller keeps the subscription. Either side may go first:
// after WidgetGone() the destructor leaves the widget's list alone.
class Widget::PaintAsActiveSubscriptionImpl : public PaintAsActiveSubscription {
 public:
  PaintAsActiveSubscriptionImpl(Widget* widget, base::RepeatingClosure callback)
      : widget_(widget), callback_(std::move(callback)) {
    widget_->paint_as_active_callbacks_.push_back(this);
  }
  ~PaintAsActiveSubscriptionImpl() override {
    if (widget_)
      std::erase(widget_->paint_as_active_callbacks_, this);
  }

  void Run() { callback_.Run(); }
  void WidgetGone() { widget_ = nullptr; }

 private:
  // Not owned; null once the widget has been destroyed.
  Widget* widget_;
  base::RepeatingClosure callback_;
};

Widget::InitParams::InitParams() = default;
Widget::InitParams::InitParams(Type type) : type(type) {}
Widget::InitParams::InitParams(InitParams&&) = default;
Widget::InitParams& Widget::InitParams::operator=(InitParams&&) = default;
Widget::InitParams::~InitParams() = default;

Widget::Widget() = default;

Widget::~Widget() {
  // Callers own their subscriptions and may keep them longer than the widget. Each is cut loose
  // here, or its destructor would later erase from a vector that no longer exists.
  for (PaintAsActiveSubscriptionImpl* subscription :
       paint_as_active_callbacks_) {
    subscription->WidgetGone();
  }
  paint_as_active_callbacks_.clear();
  // The native window goes first; its view tree after it.
  if (host_)
    host_->Destroy();
  host_.reset();
  // Both are plain pointers into the tree that root_view_ owns, so they are cleared before the
  // tree is deleted and nothing run by a view's destructor can reach a dying view through them.
  non_client_view_ = nullptr;
  client_view_ = nullptr;
  root_view_.reset();
}

void Widget::Init(InitParams params) {
  CHECK(!initialized_) << "a widget is initialised once";
  // The delegate gets a pointer to the parameters and may change them, so this comes before any of
  // them is read.
  if (ViewsDelegate* views_delegate = ViewsDelegate::GetInstance())
    views_delegate->OnBeforeWidgetInit(&params);
  initialized_ = true;
  type_ = params.type;
  // Frameless windows, menus and tooltips lose the frame whatever the caller set; plain windows
  // and popups follow the caller's flag. The result is written back so that the host works from
  // the same answer.
  remove_standard_frame_ = params.remove_standard_frame ||
                           params.type == InitParams::TYPE_WINDOW_FRAMELESS ||
                           params.type == InitParams::TYPE_MENU ||
                           params.type == InitParams::TYPE_TOOLTIP;
  params.remove_standard_frame = remove_standard_frame_;

  widget_delegate_ = params.delegate;
  if (!widget_delegate_) {
    default_delegate_ = std::make_unique<WidgetDelegate>();
    widget_delegate_ = default_delegate_.get();
  }
  widget_delegate_->widget_ = this;

  host_ = params.desktop_window_tree_host
              ? std::move(params.desktop_window_tree_host)
              : std::make_unique<DesktopWindowTreeHostLinux>(this);
  CHECK(host_->widget() == this) << "the host belongs to another widget";
  // Only kDefault is open to the delegate's answer; an explicit kYes or kNo stands. This needs the
  // delegate chosen above and has to come before the host reads the parameters.
  if (params.activatable == InitParams::Activatable::kDefault &&
      !widget_delegate_->CanActivate()) {
    params.activatable = InitParams::Activatable::kNo;
  }
  host_->Init(params);

  // Made before the tree, so that a view asking the widget for its focus manager while it is being
  // added does not get null.
  focus_manager_ = std::make_unique<FocusManager>(this);
  // The non-client view is the root of the tree.
  root_view_ = std::make_unique<NonClientView>(this);
  non_client_view_ = root_view_.get();
  client_view_ = widget_delegate_->CreateClientView(this);
  if (!client_view_)
    client_view_ = new ClientView(this, widget_delegate_->GetContentsView());
  // The frame goes in first, so that the client view lies over it.
  non_client_view_->SetFrameView(CreateNonClientFrameView());
  non_client_view_->SetClientView(client_view_);
  // The root starts at the window's own corner, not at its place on the screen: bounds of (100,
  // 50) 800x600 give the root (0, 0) 800x600.
  root_view_->SetBoundsRect(gfx::Rect(params.bounds.size()));
  root_view_->LayoutIfNeeded();
  host_->SetTitle(widget_delegate_->GetWindowTitle());

  // Comes last, when the tree is laid out and the title is set, so that the host finds a complete
  // widget.
  host_->OnWidgetInitDone();
}

std::unique_ptr<NonClientFrameView> Widget::CreateNonClientFrameView() {
  std::unique_ptr<NonClientFrameView> frame_view =
      widget_delegate_->CreateNonClientFrameView(this);
  if (!frame_view)
    frame_view = std::make_unique<NativeFrameView>(this);
  return frame_view;
}

void Widget::Show() {
  if (!host_)
    return;
  // The present state is handed back to the host, so showing a maximized or full screen window
  // does not turn it into a normal one. A minimized window falls through to kNormal.
  ui::WindowShowState state = ui::WindowShowState::kNormal;
  if (IsMaximized())
    state = ui::WindowShowState::kMaximized;
  else if (IsFullscreen())
    state = ui::WindowShowState::kFullscreen;
  ShowNativeWidget(state);
  Activate();
}

void Widget::ShowInactive() {
  ShowNativeWidget(ui::WindowShowState::kInactive);
}

void Widget::ShowNativeWidget(ui::WindowShowState state) {
  if (!host_ || IsClosed())
    return;
  // Laid out before the window appears, so that its first paint finds the views in place.
  LayoutRootView();
  host_->Show(state);
  // The initial focus is given only when no view has it; hiding and showing a window again
  // therefore does not move an existing focus.
  if (widget_delegate_ && !focus_manager_->GetFocusedView()) {
    if (View* view = widget_delegate_->GetInitiallyFocusedView())
      view->RequestFocus();
  }
}

void Widget::Hide() {
  if (host_)
    host_->Hide();
}

bool Widget::IsVisible() const {
  return host_ && host_->IsVisible();
}

void Widget::Activate() {
  if (host_ && CanActivate())
    host_->Activate();
}

void Widget::Deactivate() {
  if (host_)
    host_->Deactivate();
}

bool Widget::IsActive() const {
  return host_ && host_->IsActive();
}

// Asked of the delegate on every call. Without one, before Init or after the window is destroyed,
// the answer is false and Activate() does nothing.
bool Widget::CanActivate() const {
  return widget_delegate_ ? widget_delegate_->CanActivate() : false;
}

bool Widget::ShouldPaintAsActive() const {
  return IsActive();
}

std::unique_ptr<Widget::PaintAsActiveSubscription>
Widget::RegisterPaintAsActiveChangedCallback(base::RepeatingClosure callback) {
  return std::make_unique<PaintAsActiveSubscriptionImpl>(this,
                                                         std::move(callback));
}

// Activation reports may repeat, so the callbacks run only when the answer differs from the last
// one. The new value is stored before they run, so a nested call with the same state returns at
// once.
void Widget::NotifyPaintAsActiveChanged() {
  const bool paint_as_active = ShouldPaintAsActive();
  if (paint_as_active == last_paint_as_active_)
    return;
  last_paint_as_active_ = paint_as_active;
  // A callback may end its own subscription.
  std::vector<PaintAsActiveSubscriptionImpl*> callbacks =
      paint_as_active_callbacks_;
  // The copy may still hold a subscription that an earlier callback deleted, so each is looked up
  // in the live list before use. If A's callback ends B, the copy still has B, the search fails
  // and B is skipped without being touched. One added meanwhile waits for the next change.
  for (PaintAsActiveSubscriptionImpl* callback : callbacks) {
    if (std::find(paint_as_active_callbacks_.begin(),
                  paint_as_active_callbacks_.end(),
                  callback) != paint_as_active_callbacks_.end()) {
      callback->Run();
    }
  }
}

void Widget::Maximize() {
  if (host_)
    host_->Maximize();
}

void Widget::Minimize() {
  if (host_)
    host_->Minimize();
}

void Widget::Restore() {
  if (host_)
    host_->Restore();
}

bool Widget::IsMaximized() const {
  return host_ &&
         host_->GetPlatformWindowState() == ui::PlatformWindowState::kMaximized;
}

bool Widget::IsMinimized() const {
  return host_ &&
         host_->GetPlatformWindowState() == ui::PlatformWindowState::kMinimized;
}

void Widget::SetFullscreen(bool fullscreen, int64_t display_id) {
  if (host_)
    host_->SetFullscreen(fullscreen);
}

bool Widget::IsFullscreen() const {
  return host_ && host_->GetPlatformWindowState() ==
                      ui::PlatformWindowState::kFullScreen;
}

void Widget::SetBounds(const gfx::Rect& bounds) {
  if (host_)
    host_->SetBounds(bounds);
}

void Widget::SetSize(const gfx::Size& size) {
  SetBounds(gfx::Rect(GetWindowBoundsInScreen().origin(), size));
}

gfx::Rect Widget::GetWindowBoundsInScreen() const {
  return host_ ? host_->GetWindowBoundsInScreen() : gfx::Rect();
}

gfx::Rect Widget::GetClientAreaBoundsInScreen() const {
  // The view tree covers the whole native window.
  return GetWindowBoundsInScreen();
}

gfx::Rect Widget::GetRestoredBounds() const {
  return host_ ? host_->GetRestoredBounds() : gfx::Rect();
}

void Widget::CenterWindow(const gfx::Size& size) {
  if (!host_)
    return;
  gfx::Rect area;
  GtkWindow* parent = host_->gtk_window()
                          ? gtk_window_get_transient_for(host_->gtk_window())
                          : nullptr;
  // A hidden parent is no useful place to centre over, so it leaves the area empty and the
  // display's work area is taken instead.
  if (parent && gtk_widget_get_visible(GTK_WIDGET(parent))) {
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(parent, &x, &y);
    gtk_window_get_size(parent, &width, &height);
    area = gfx::Rect(x, y, width, height);
  }
  if (area.IsEmpty()) {
    area = display::Screen::GetScreen()
               ->GetDisplayMatching(GetWindowBoundsInScreen())
               .work_area();
  }
  // The size is centred within the area and cut down to it where it is larger. An area of (0, 0)
  // 1000x800 and a size of 400x300 give (300, 250) 400x300; a width of 1200 would become 1000.
  gfx::Rect bounds = area;
  bounds.ClampToCenteredSize(size);
  SetBounds(bounds);
}

void Widget::OnSizeConstraintsChanged() {
  if (host_)
    host_->SizeConstraintsChanged();
  if (non_client_view_ && non_client_view_->frame_view())
    non_client_view_->frame_view()->SizeConstraintsChanged();
}

gfx::Size Widget::GetMinimumSize() const {
  return non_client_view_ ? non_client_view_->GetMinimumSize() : gfx::Size();
}

gfx::Size Widget::GetMaximumSize() const {
  return non_client_view_ ? non_client_view_->GetMaximumSize() : gfx::Size();
}

void Widget::SetAspectRatio(const gfx::SizeF& aspect_ratio) {
  if (host_)
    host_->SetAspectRatio(aspect_ratio);
}

void Widget::SetShape(std::optional<std::vector<gfx::Rect>> rects) {
  if (host_)
    host_->SetShape(rects);
}

// The title is told in two places: to the host for the native window, and to the frame view, which
// may draw one of its own. Once the window is destroyed there is no delegate to ask, and nothing
// happens.
void Widget::UpdateWindowTitle() {
  if (!host_ || !widget_delegate_)
    return;
  host_->SetTitle(widget_delegate_->GetWindowTitle());
  if (non_client_view_ && non_client_view_->frame_view())
    non_client_view_->frame_view()->UpdateWindowTitle();
}

void Widget::UpdateWindowIcon() {
  if (non_client_view_ && non_client_view_->frame_view())
    non_client_view_->frame_view()->UpdateWindowIcon();
}

void Widget::SetZOrderLevel(ui::ZOrderLevel level) {
  if (host_)
    host_->SetZOrderLevel(level);
}

ui::ZOrderLevel Widget::GetZOrderLevel() const {
  return host_ ? host_->GetZOrderLevel() : ui::ZOrderLevel::kNormal;
}

void Widget::SetVisibleOnAllWorkspaces(bool always_visible) {
  if (host_)
    host_->SetVisibleOnAllWorkspaces(always_visible);
}

void Widget::SetOpacity(float opacity) {
  if (host_)
    host_->SetOpacity(opacity);
}

void Widget::FlashFrame(bool flash) {
  if (host_)
    host_->FlashFrame(flash);
}

void Widget::SchedulePaintInRect(const gfx::Rect& rect) {
  if (host_)
    host_->SchedulePaintInRect(rect);
}

bool Widget::ShouldUseNativeFrame() const {
  if (frame_type_ == FrameType::kForceCustom)
    return false;
  if (frame_type_ == FrameType::kForceNative)
    return true;
  return !remove_standard_frame_;
}

void Widget::FrameTypeChanged() {
  // The flag is tested again because kForceNative makes ShouldUseNativeFrame() true even for a
  // window created without a standard frame. Such a window stays without one.
  if (host_)
    host_->SetUseNativeFrame(ShouldUseNativeFrame() && !remove_standard_frame_);
  if (non_client_view_) {
    if (NonClientFrameView* frame = non_client_view_->frame_view())
      frame->ResetWindowControls();
    // The window's size need not have changed, so the layout is marked stale here;
    // LayoutRootView() below lays out only what needs it.
    non_client_view_->InvalidateLayout();
  }
  LayoutRootView();
}

void Widget::ThemeChanged() {
  if (root_view_)
    root_view_->PropagateThemeChanged();
}

void Widget::Close() {
  // Safe to repeat: a widget that is not initialised, or is closed already, asks nobody.
  if (!host_ || IsClosed())
    return;
  if (non_client_view_ && !non_client_view_->CanClose())
    return;
  if (IsClosed())
    return;  // The client view closed it while it was asked.
  // The delegate hears of this while the native window still exists. CloseNow() called directly
  // skips both the question to the client view and this call.
  if (widget_delegate_)
    widget_delegate_->WindowClosing();
  CloseNow();
}

void Widget::CloseNow() {
  // The host object is kept after its window is gone, so a non-null host_ does not mean an open
  // window. The closed flag is what prevents a second Destroy(), for instance when WindowClosing()
  // has already closed the widget.
  if (host_ && !IsClosed())
    host_->Destroy();
}

View* Widget::GetRootView() {
  return root_view_.get();
}

const View* Widget::GetRootView() const {
  return root_view_.get();
}

View* Widget::GetContentsView() {
  return client_view_ ? client_view_->contents_view() : nullptr;
}

gfx::NativeView Widget::GetNativeView() const {
  return host_ && host_->gtk_window() ? GTK_WIDGET(host_->gtk_window())
                                      : nullptr;
}

gfx::NativeWindow Widget::GetNativeWindow() const {
  return host_ ? host_->gtk_window() : nullptr;
}

void Widget::AddObserver(WidgetObserver* observer) {
  observers_.AddObserver(observer);
}

void Widget::RemoveObserver(WidgetObserver* observer) {
  observers_.RemoveObserver(observer);
}

bool Widget::HasObserver(const WidgetObserver* observer) const {
  return observers_.HasObserver(observer);
}

// Handlers are not owned and stay in the order they were added. Null and repeats are ignored, so a
// single removal undoes any number of additions.
void Widget::AddPreTargetHandler(ui::EventHandler* handler) {
  if (handler &&
      std::find(pre_target_handlers_.begin(), pre_target_handlers_.end(),
                handler) == pre_target_handlers_.end()) {
    pre_target_handlers_.push_back(handler);
  }
}

void Widget::RemovePreTargetHandler(ui::EventHandler* handler) {
  std::erase(pre_target_handlers_, handler);
}

// Leaves the native window standing and cuts off its listeners. When the window is destroyed
// later, OnNativeWidgetDestroyedByHost finds no delegate and so neither writes to it nor calls
// DeleteDelegate() on it.
void Widget::OnNativeWidgetDestroyed() {
  // The delegate's owner is going: nothing reaches it from here on.
  delegate_detached_ = true;
  widget_delegate_ = nullptr;
  observers_.Clear();
  pre_target_handlers_.clear();
}

void Widget::OnNativeWidgetBoundsChanged(const gfx::Rect& old_bounds,
                                         const gfx::Rect& new_bounds) {
  // A pure move needs no new size and no repaint. Going from (0, 0) 800x600 to (10, 0) 800x600
  // skips this block, but observers still hear of it and the delegate gets OnWidgetMove().
  if (root_view_ && old_bounds.size() != new_bounds.size()) {
    root_view_->SetSize(new_bounds.size());
    SchedulePaintInRect(gfx::Rect(new_bounds.size()));
  }
  for (WidgetObserver& observer : observers_)
    observer.OnWidgetBoundsChanged(this, new_bounds);
  // The delegate is tested after the observers have run, since one of them may have closed the
  // widget and so cleared it.
  if (old_bounds.origin() != new_bounds.origin() && widget_delegate_)
    widget_delegate_->OnWidgetMove();
}

void Widget::OnNativeWidgetWindowStateChanged() {
  // Frames look different maximized or full screen.
  if (non_client_view_) {
    if (NonClientFrameView* frame = non_client_view_->frame_view())
      frame->InvalidateLayout();
    non_client_view_->InvalidateLayout();
  }
  LayoutRootView();
  SchedulePaintInRect(gfx::Rect(GetWindowBoundsInScreen().size()));
}

// The callbacks do not go by `active` but by IsActive(), which asks the host. The host must
// therefore have updated its own state before it calls this.
void Widget::OnNativeWidgetActivationChanged(bool active) {
  for (WidgetObserver& observer : observers_)
    observer.OnWidgetActivationChanged(this, active);
  NotifyPaintAsActiveChanged();
  if (root_view_)
    root_view_->SchedulePaint();
}

void Widget::OnNativeWidgetVisibilityChanged(bool visible) {
  for (WidgetObserver& observer : observers_)
    observer.OnWidgetVisibilityChanged(this, visible);
}

void Widget::LayoutRootView() {
  if (root_view_)
    root_view_->LayoutIfNeeded();
}

void Widget::OnNativeWidgetPaint(cairo_t* cr) {
  if (!root_view_)
    return;
  // Picks up layout changes made since the last paint, so that views are not drawn at stale
  // positions.
  LayoutRootView();
  gfx::Canvas canvas(cr);
  // What is not painted stays transparent (on translucent windows).
  canvas.DrawColor(SK_ColorTRANSPARENT);
  root_view_->Paint(&canvas);
}

void Widget::OnNativeWidgetDestroying() {
  for (WidgetObserver& observer : observers_)
    observer.OnWidgetDestroying(this);
}

void Widget::OnNativeWidgetDestroyedByHost() {
  // Raised before anyone is told, so that observers see a closed widget and a Close() from one of
  // them returns at once.
  native_widget_destroyed_ = true;
  mouse_pressed_handler_.SetView(nullptr);
  mouse_move_handler_.SetView(nullptr);
  for (WidgetObserver& observer : observers_)
    observer.OnWidgetDestroyed(this);
  // The delegate is still reachable through the widget while observers run. It is then moved to a
  // local and the member cleared, so that code run by its deletion finds no delegate here.
  WidgetDelegate* delegate = widget_delegate_;
  widget_delegate_ = nullptr;
  if (delegate && !delegate_detached_) {
    // Undoes the link made in Init before the delegate can go. A delegate from the caller decides
    // in DeleteDelegate() what becomes of it.
    delegate->widget_ = nullptr;
    if (delegate == default_delegate_.get())
      default_delegate_.reset();
    else
      delegate->DeleteDelegate();
  }
}

void Widget::OnCanActivateChanged() {
  if (host_ && widget_delegate_)
    host_->SetCanActivate(widget_delegate_->CanActivate());
}

// Returns true when the frame has used up the press, in which case OnMouseEvent offers it to no
// view. Presses with other buttons, or with several, are left to the views.
bool Widget::HandleNonClientPress(const ui::MouseEvent& event) {
  if (!non_client_view_ || !event.IsOnlyLeftMouseButton())
    return false;
  const int component = non_client_view_->NonClientHitTest(event.location());
  if (component == HTCAPTION) {
    // The first press of a double click has a count of 1 and starts a move; the second has 2 and
    // toggles between maximized and restored. If the window cannot be maximized, the second press
    // starts a move too.
    if (event.click_count() == 2 && widget_delegate_ &&
        widget_delegate_->CanMaximize()) {
      if (IsMaximized())
        Restore();
      else
        Maximize();
    } else {
      host_->BeginMoveDrag(event);
    }
    return true;
  }
  if (IsResizingComponent(component)) {
    // The press is used up even when the window cannot be resized; no view under the edge gets it.
    if (widget_delegate_ && widget_delegate_->CanResize())
      host_->BeginResizeDrag(component, event);
    return true;
  }
  return false;
}

void Widget::UpdateCursor(const gfx::Point& location) {
  if (!non_client_view_ || !host_)
    return;
  int component = non_client_view_->NonClientHitTest(location);
  // Everything that is not a usable resize edge becomes one value, so moving between the caption
  // and the contents does not count as a change.
  if (!IsResizingComponent(component) || !widget_delegate_ ||
      !widget_delegate_->CanResize()) {
    component = HTNOWHERE;
  }
  // This runs on mouse moves, so the host is called only on a change. From HTLEFT to the caption,
  // the component becomes HTNOWHERE and a null name is set once; further moves over the caption
  // stop here.
  if (component == last_cursor_component_)
    return;
  last_cursor_component_ = component;
  const char* name = nullptr;
  switch (component) {
    case HTLEFT:
      name = "w-resize";
      break;
    case HTRIGHT:
      name = "e-resize";
      break;
    case HTTOP:
      name = "n-resize";
      break;
    case HTBOTTOM:
      name = "s-resize";
      break;
    case HTTOPLEFT:
      name = "nw-resize";
      break;
    case HTTOPRIGHT:
      name = "ne-resize";
      break;
    case HTBOTTOMLEFT:
      name = "sw-resize";
      break;
    case HTBOTTOMRIGHT:
      name = "se-resize";
      break;
    default:
      break;
  }
  host_->SetCursor(name);
}

namespace {

// `event` with its location in `view`'s coordinates.
ui::MouseEvent EventForView(const ui::MouseEvent& event, View* view) {
  // Works on a copy because callers convert the same event again for each ancestor; the original
  // has to stay in widget coordinates. For a view at (100, 40) in the widget, a point of (130, 50)
  // becomes (30, 10).
  ui::MouseEvent converted = event;
  gfx::Point location = event.location();
  View::ConvertPointFromWidget(view, &location);
  converted.set_location(location);
  return converted;
}

}  // namespace

void Widget::OnMouseEvent(ui::MouseEvent* event) {
  if (!root_view_ || IsClosed())
    return;
  switch (event->type()) {
    case ui::EventType::kMousePressed: {
      // The frame is asked before the views, so that a press on the caption or on a resize edge
      // moves or resizes the window.
      if (HandleNonClientPress(*event)) {
        event->SetHandled();
        return;
      }
      View* target = root_view_->GetEventHandlerForPoint(event->location());
      // The press climbs from the deepest view under the point to the root until one takes it. A
      // disabled view is passed over but does not stop the climb, so its parent may still take the
      // press.
      for (View* view = target; view; view = view->parent()) {
        if (!view->GetEnabled())
          continue;
        if (view->OnMousePressed(EventForView(*event, view))) {
          mouse_pressed_handler_.SetView(view);
          event->SetHandled();
          return;
        }
      }
      return;
    }
    case ui::EventType::kMouseDragged:
      // The view that took the press gets the drags even when the pointer has left its bounds.
      // With no such view, a drag is treated as a plain move.
      if (View* view = mouse_pressed_handler_.view()) {
        view->OnMouseDragged(EventForView(*event, view));
        event->SetHandled();
        return;
      }
      [[fallthrough]];
    case ui::EventType::kMouseMoved: {
      UpdateCursor(event->location());
      View* target = root_view_->GetEventHandlerForPoint(event->location());
      View* previous = mouse_move_handler_.view();
      // Going from view A to view B gives A an exit, then B an enter and a move; a move within B
      // gives just the move. With no view under the pointer, only the exit is sent.
      if (target != previous) {
        if (previous)
          previous->OnMouseExited(EventForView(*event, previous));
        mouse_move_handler_.SetView(target);
        if (target)
          target->OnMouseEntered(EventForView(*event, target));
      }
      // Read from the tracker again instead of using `target`, as the code run by OnMouseEntered()
      // may have changed what is tracked.
      if (View* view = mouse_move_handler_.view())
        view->OnMouseMoved(EventForView(*event, view));
      return;
    }
    case ui::EventType::kMouseReleased:
      if (View* view = mouse_pressed_handler_.view()) {
        // Cleared before the call, so that whatever the release sets off, such as closing the
        // window, finds no press still under way.
        mouse_pressed_handler_.SetView(nullptr);
        view->OnMouseReleased(EventForView(*event, view));
        event->SetHandled();
      }
      return;
    case ui::EventType::kMouseWheel: {
      const auto& wheel = static_cast<const ui::MouseWheelEvent&>(*event);
      View* target = root_view_->GetEventHandlerForPoint(event->location());
      for (View* view = target; view; view = view->parent()) {
        if (!view->GetEnabled())
          continue;
        // Converted here and not through EventForView(), which returns a plain MouseEvent and
        // would cut off the wheel's own data.
        ui::MouseWheelEvent converted = wheel;
        gfx::Point location = wheel.location();
        View::ConvertPointFromWidget(view, &location);
        converted.set_location(location);
        if (view->OnMouseWheel(converted)) {
          event->SetHandled();
          return;
        }
      }
      return;
    }
    case ui::EventType::kMouseExited:
      if (View* view = mouse_move_handler_.view()) {
        mouse_move_handler_.SetView(nullptr);
        view->OnMouseExited(EventForView(*event, view));
      }
      // Forgets the last edge, so that the next move over the window sets the cursor anew even at
      // the same place.
      last_cursor_component_ = -1;
      return;
    default:
      return;
  }
}

void Widget::OnPinchEvent(ui::PinchEvent* event) {
  if (!root_view_ || IsClosed())
    return;
  if (event->type() == ui::EventType::kPinchBegin) {
    // Drops the view of an earlier pinch whose end did not arrive, so that it cannot receive this
    // one.
    pinch_handler_.SetView(nullptr);
    View* target = root_view_->GetEventHandlerForPoint(event->location());
    for (View* view = target; view; view = view->parent()) {
      if (!view->GetEnabled())
        continue;
      ui::PinchEvent converted = *event;
      gfx::Point location = event->location();
      View::ConvertPointFromWidget(view, &location);
      converted.set_location(location);
      // The first enabled view that accepts the beginning gets the rest of the pinch. If none
      // does, the tracker stays empty and the updates that follow are dropped below.
      if (view->OnPinch(converted)) {
        pinch_handler_.SetView(view);
        event->SetHandled();
        return;
      }
    }
    return;
  }
  View* view = pinch_handler_.view();
  if (!view)
    return;
  // The tracker is emptied before the last call, but the local pointer still delivers the end to
  // the view. From the beginning onwards the view's answer no longer matters: the event counts as
  // handled.
  if (event->type() == ui::EventType::kPinchEnd)
    pinch_handler_.SetView(nullptr);
  ui::PinchEvent converted = *event;
  gfx::Point location = event->location();
  View::ConvertPointFromWidget(view, &location);
  converted.set_location(location);
  view->OnPinch(converted);
  event->SetHandled();
}

void Widget::OnKeyEvent(ui::KeyEvent* event) {
  if (!focus_manager_ || IsClosed())
    return;
  if (focus_manager_->OnKeyEvent(*event)) {
    event->SetHandled();
    return;
  }
  // The focus manager had the first turn, and a view or shortcut it reached may have closed the
  // window, so the state is tested again before the delegate gets the key.
  if (widget_delegate_ && !IsClosed())
    widget_delegate_->OnUnhandledKeyEvent(*event);
}

}  // namespace views
