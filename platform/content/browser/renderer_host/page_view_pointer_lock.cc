// Pointer lock of a page view: an X11 (or Wayland) pointer grab through
// GDK's seat on the view's window, with a blank cursor. The pointer is
// kept inside the view by warping it back to the view's centre whenever
// it strays, so that it can move on without end; the page hears only
// the movement, at the position the pointer was locked at.
#include <gdk/gdk.h>

#include <cstdlib>
#include <utility>

#include "base/functional/bind.h"
#include "base/task/single_thread_task_runner.h"

#include "blink/public/common/input/web_mouse_event.h"
#include "content/browser/renderer_host/page_view.h"
#include "content/common/shared_frame_buffer.h"
#include "content/common/input_event_conversion.h"
#include "ui/events/event.h"
#include "ui/events/event_handler.h"
#include "ui/views/widget/desktop_window_tree_host_linux.h"
#include "ui/views/widget/widget.h"
#include "ui/views/widget/widget_observer.h"

namespace content {

namespace {

using Type = blink::WebInputEvent::Type;

}  // namespace

class PageView::PointerLockHandler : public ui::EventHandler,
                                     public views::WidgetObserver {
 public:
  PointerLockHandler(PageView* view, views::Widget* widget, GdkSeat* seat,
                     GdkWindow* window)
      : view_(view), widget_(widget), seat_(seat), window_(window) {
    g_object_ref(window_);
    widget_->AddPreTargetHandler(this);
    widget_->AddObserver(this);
    // The place the page sees the pointer at for as long as the lock
    // holds: where it was last, else the view's centre.
    const gfx::Rect screen = view_->GetBoundsInScreen();
    locked_root_ = view_->last_mouse_root_.value_or(screen.CenterPoint());
    locked_local_ = locked_root_ - screen.OffsetFromOrigin();
    WarpToCentre();
  }

  ~PointerLockHandler() override {
    Detach();
    gdk_seat_ungrab(seat_);
    // The pointer comes back where it was taken from.
    if (GdkDevice* pointer = gdk_seat_get_pointer(seat_))
      gdk_device_warp(pointer, gdk_window_get_screen(window_),
                      locked_root_.x(), locked_root_.y());
    view_->last_mouse_root_ = locked_root_;
    g_object_unref(window_);
  }

  // ui::EventHandler: every mouse event of the window is the page's now.
  void OnMouseEvent(ui::MouseEvent* event) override {
    event->SetHandled();
    switch (event->type()) {
      case ui::EventType::kMouseMoved:
      case ui::EventType::kMouseDragged: {
        const gfx::Vector2d moved = event->root_location() - last_root_;
        last_root_ = event->root_location();
        // The warp's own motion, or nothing at all.
        if (moved.IsZero()) return;
        Send(Type::kMouseMove, *event, blink::WebMouseEvent::Button::kNoButton,
             moved);
        const gfx::Rect screen = view_->GetBoundsInScreen();
        const gfx::Point centre = screen.CenterPoint();
        if (std::abs(last_root_.x() - centre.x()) > screen.width() / 4 ||
            std::abs(last_root_.y() - centre.y()) > screen.height() / 4)
          WarpToCentre();
        return;
      }
      case ui::EventType::kMousePressed:
        if (view_->user_activation_callback_)
          view_->user_activation_callback_.Run();
        Send(Type::kMouseDown, *event,
             ButtonOf(event->changed_button_flags()), {});
        return;
      case ui::EventType::kMouseReleased:
        Send(Type::kMouseUp, *event, ButtonOf(event->changed_button_flags()),
             {});
        return;
      default:
        return;
    }
  }

  // views::WidgetObserver: a window that is not the user's any more
  // gives the pointer back.
  void OnWidgetActivationChanged(views::Widget* widget, bool active) override {
    if (!active) view_->PointerLockLost();
  }
  void OnWidgetVisibilityChanged(views::Widget* widget, bool visible) override {
    if (!visible) view_->PointerLockLost();
  }
  void OnWidgetDestroying(views::Widget* widget) override {
    // The lock ends after this call; the widget may be gone by then.
    Detach();
    view_->PointerLockLost();
  }

 private:
  static blink::WebMouseEvent::Button ButtonOf(int changed_flags) {
    using Button = blink::WebMouseEvent::Button;
    if (changed_flags & ui::EF_LEFT_MOUSE_BUTTON) return Button::kLeft;
    if (changed_flags & ui::EF_MIDDLE_MOUSE_BUTTON) return Button::kMiddle;
    if (changed_flags & ui::EF_RIGHT_MOUSE_BUTTON) return Button::kRight;
    if (changed_flags & ui::EF_BACK_MOUSE_BUTTON) return Button::kBack;
    if (changed_flags & ui::EF_FORWARD_MOUSE_BUTTON) return Button::kForward;
    return Button::kNoButton;
  }

  void Send(Type type, const ui::MouseEvent& event,
            blink::WebMouseEvent::Button button, gfx::Vector2d moved) {
    if (!view_->widget_.is_bound()) return;
    // The modifiers as a normal event has them; only the place stays.
    blink::WebMouseEvent web(type, PageView::ModifiersOf(event.flags()),
                             base::TimeTicks::Now());
    web.SetPositionInWidget(locked_local_.x(), locked_local_.y());
    web.SetPositionInScreen(locked_root_.x(), locked_root_.y());
    web.button = button;
    web.click_count = event.click_count();
    web.movement_x = moved.x();
    web.movement_y = moved.y();
    view_->SendInput(web, type == Type::kMouseMove);
  }

  void Detach() {
    if (!widget_) return;
    widget_->RemoveObserver(this);
    widget_->RemovePreTargetHandler(this);
    widget_ = nullptr;
  }

  void WarpToCentre() {
    const gfx::Point centre = view_->GetBoundsInScreen().CenterPoint();
    if (GdkDevice* pointer = gdk_seat_get_pointer(seat_))
      gdk_device_warp(pointer, gdk_window_get_screen(window_), centre.x(),
                      centre.y());
    last_root_ = centre;
  }

  PageView* const view_;
  views::Widget* widget_;
  GdkSeat* const seat_;
  GdkWindow* const window_;
  gfx::Point locked_root_;
  gfx::Point locked_local_;
  gfx::Point last_root_;
};

// Follows the activation of the window the view is in: a page whose window
// is not the user's has no keyboard, whatever view has the focus in it.
class PageView::ActivationWatcher : public views::WidgetObserver {
 public:
  ActivationWatcher(PageView* view, views::Widget* widget)
      : view_(view), widget_(widget) {
    widget_->AddObserver(this);
  }
  ~ActivationWatcher() override {
    if (widget_) widget_->RemoveObserver(this);
  }

  void OnWidgetActivationChanged(views::Widget* widget, bool active) override {
    view_->UpdatePageFocus(active);
  }
  void OnWidgetDestroying(views::Widget* widget) override {
    widget_->RemoveObserver(this);
    widget_ = nullptr;
  }

  bool active() const { return widget_ && widget_->IsActive(); }

 private:
  PageView* const view_;
  views::Widget* widget_;
};

PageView::PageView() {
  SetFocusBehavior(FocusBehavior::ALWAYS);
}

PageView::~PageView() {
  pointer_lock_.reset();
  activation_watcher_.reset();
}

void PageView::AddedToWidget() {
  activation_watcher_ = std::make_unique<ActivationWatcher>(this, GetWidget());
  UpdatePageFocus();
}

void PageView::RemovedFromWidget() {
  activation_watcher_.reset();
  UpdatePageFocus();
}

void PageView::UpdatePageFocus(std::optional<bool> active) {
  // Without a window (offscreen, or not shown yet) the view's focus is all.
  if (!active)
    active = activation_watcher_ ? activation_watcher_->active() : true;
  const bool focused = view_focused_ && *active;
  if (focused == page_focused_) return;
  page_focused_ = focused;
  if (focus_callback_) focus_callback_.Run(focused);
}

void PageView::OnFocus() {
  view_focused_ = true;
  UpdatePageFocus();
}

void PageView::OnBlur() {
  // A page without the keyboard keeps no lock on the pointer.
  if (pointer_lock_) PointerLockLost();
  view_focused_ = false;
  UpdatePageFocus();
}

bool PageView::LockPointer() {
  if (pointer_lock_) return true;
  views::Widget* widget = GetWidget();
  views::DesktopWindowTreeHostLinux* host =
      widget ? widget->desktop_window_tree_host() : nullptr;
  GdkWindow* window = host ? host->gdk_window() : nullptr;
  if (!window || !widget->IsVisible() || !widget_.is_bound()) return false;
  GdkDisplay* display = gdk_window_get_display(window);
  GdkSeat* seat = gdk_display_get_default_seat(display);
  if (!seat) return false;
  GdkCursor* blank = gdk_cursor_new_for_display(display, GDK_BLANK_CURSOR);
  const GdkGrabStatus status =
      gdk_seat_grab(seat, window, GDK_SEAT_CAPABILITY_ALL_POINTING,
                    /*owner_events=*/FALSE, blank, nullptr, nullptr, nullptr);
  if (blank) g_object_unref(blank);
  if (status != GDK_GRAB_SUCCESS) return false;
  pointer_lock_ = std::make_unique<PointerLockHandler>(this, widget, seat,
                                                       window);
  return true;
}

void PageView::UnlockPointer() {
  pointer_lock_.reset();
}

void PageView::PointerLockLost() {
  if (!pointer_lock_) return;
  // Not from inside the handler's own call: the lock ends after it.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](base::WeakPtr<PageView> view) {
                       if (!view || !view->pointer_lock_) return;
                       view->pointer_lock_.reset();
                       if (view->pointer_lock_lost_callback_)
                         view->pointer_lock_lost_callback_.Run();
                     },
                     weak_factory_.GetWeakPtr()));
}

}  // namespace content
