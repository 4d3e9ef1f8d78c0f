/*
 * Joins a frame view and a client view into one tree and decides which of them gets each point.
 * NonClientView lays out both, but takes sizes and hit-test answers from the frame, which may in
 * turn ask the client view. For events, TargetForRect tries the frame first, then lets the
 * widget's delegate keep points from the client view, and last falls back to the default search.
 */
#include "ui/views/window/non_client_view.h"

#include "ui/views/widget/widget.h"
#include "ui/views/widget/widget_delegate.h"
#include "ui/views/window/client_view.h"

namespace views {

NonClientFrameView::NonClientFrameView() = default;
NonClientFrameView::~NonClientFrameView() = default;

const char* NonClientFrameView::GetClassName() const {
  return "NonClientFrameView";
}

// static
int NonClientFrameView::GetHTComponentForFrame(const gfx::Point& point,
                                               const gfx::Insets& resize_border,
                                               int top_resize_corner_height,
                                               int resize_corner_width,
                                               bool can_resize,
                                               const gfx::Size& size) {
  const int width = size.width();
  const int height = size.height();
  const bool in_top = point.y() < resize_border.top();
  // The far edges are half-open: with height 80 and a bottom border of 4, rows 76 to 79 are in the
  // border.
  const bool in_bottom = point.y() >= height - resize_border.bottom();
  const bool in_left = point.x() < resize_border.left();
  const bool in_right = point.x() >= width - resize_border.right();
  if (!in_top && !in_bottom && !in_left && !in_right)
    return HTNOWHERE;

  // The corners reach further along the edges than the border is thick.
  const bool top = point.y() < top_resize_corner_height;
  // These only refine a point already found in the border. With a 4 thick border and 16 for both
  // corner sizes, (10, 2) is in the top edge and left of 16, so it is HTTOPLEFT, and so is (2,
  // 10), reached through the left edge.
  const bool left = point.x() < resize_corner_width;
  const bool right = point.x() >= width - resize_corner_width;

  int component;
  if (in_top) {
    component = left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
  } else if (in_bottom) {
    component = left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
  } else if (in_left) {
    component = top ? HTTOPLEFT : HTLEFT;
  } else {
    component = top ? HTTOPRIGHT : HTRIGHT;
  }
  // Interior points have returned HTNOWHERE by now, so a window of fixed size reports HTBORDER for
  // its border alone.
  return can_resize ? component : HTBORDER;
}

NonClientView::NonClientView(Widget* widget) : widget_(widget) {}

NonClientView::~NonClientView() = default;

const char* NonClientView::GetClassName() const {
  return "NonClientView";
}

Widget* NonClientView::GetWidget() {
  // As the root this view may have no parent to ask, so it then answers from its own pointer.
  return parent() ? View::GetWidget() : widget_;
}

const Widget* NonClientView::GetWidget() const {
  return parent() ? View::GetWidget() : widget_;
}

void NonClientView::SetFrameView(
    std::unique_ptr<NonClientFrameView> frame_view) {
  if (frame_view_)
    RemoveChildViewT(frame_view_);
  // Index 0 puts the frame behind a client view that is already a child, so a frame can be
  // replaced later without covering it.
  frame_view_ = AddChildViewAt(std::move(frame_view), 0);
  InvalidateLayout();
}

void NonClientView::SetClientView(ClientView* client_view) {
  client_view_ = client_view;
  if (client_view_)
    AddChildView(client_view_);
}

bool NonClientView::CanClose() {
  return !client_view_ || client_view_->CanClose();
}

int NonClientView::NonClientHitTest(const gfx::Point& point) {
  if (!frame_view_)
    return HTCLIENT;
  gfx::Point in_frame = point;
  ConvertPointToTarget(this, frame_view_, &in_frame);
  return frame_view_->NonClientHitTest(in_frame);
}

gfx::Rect NonClientView::GetWindowBoundsForClientBounds(
    const gfx::Rect& client_bounds) {
  return frame_view_
             ? frame_view_->GetWindowBoundsForClientBounds(client_bounds)
             : client_bounds;
}

void NonClientView::Layout() {
  // The frame gets its bounds first because GetBoundsForClientView may depend on them;
  // NativeFrameView returns its own local bounds.
  if (frame_view_)
    frame_view_->SetBoundsRect(GetLocalBounds());
  if (client_view_) {
    client_view_->SetBoundsRect(
        frame_view_ ? frame_view_->GetBoundsForClientView() : GetLocalBounds());
  }
}

gfx::Size NonClientView::CalculatePreferredSize() const {
  return frame_view_ ? frame_view_->GetPreferredSize() : gfx::Size();
}

gfx::Size NonClientView::GetMinimumSize() const {
  return frame_view_ ? frame_view_->GetMinimumSize() : gfx::Size();
}

gfx::Size NonClientView::GetMaximumSize() const {
  return frame_view_ ? frame_view_->GetMaximumSize() : gfx::Size();
}

View* NonClientView::TargetForRect(View* root, const gfx::Rect& rect) {
  // The client view lies over the frame view; the frame view is asked
  // first for the points it claims (its title bar and buttons).
  if (frame_view_ && frame_view_->parent() == this) {
    const gfx::Rect in_frame = ConvertRectToTarget(this, frame_view_, rect);
    if (frame_view_->HitTestRect(in_frame))
      return frame_view_->GetEventHandlerForRect(in_frame);
  }
  // Points the window keeps for itself (draggable regions, resize edges)
  // never reach the client view.
  if (client_view_ && frame_view_ && client_view_->GetVisible()) {
    // `rect` is in this view's coordinates and each child tests it in its own, hence the
    // conversions.
    const gfx::Rect in_client = ConvertRectToTarget(this, client_view_, rect);
    WidgetDelegate* delegate = widget_->widget_delegate();
    // When the delegate answers false the frame becomes the target, although the client view lies
    // on top. Without a delegate the default search below decides.
    if (client_view_->HitTestRect(in_client) && delegate &&
        !delegate->ShouldDescendIntoChildForEventHandling(client_view_,
                                                          rect.origin())) {
      return frame_view_;
    }
  }
  return ViewTargeterDelegate::TargetForRect(root, rect);
}

bool NonClientFrameView::DoesIntersectRect(const View* target,
                                           const gfx::Rect& rect) const {
  // By default the frame never overlaps the client view.
  const Widget* widget = GetWidget();
  const ClientView* client_view = widget ? widget->client_view() : nullptr;
  // The client view's bounds are in the parent's coordinates; they compare directly with `rect`
  // because Layout places the frame at the parent's origin. A rectangle that only partly overlaps
  // the client view is refused too.
  if (client_view && client_view->GetVisible() &&
      client_view->bounds().Intersects(rect)) {
    return false;
  }
  return View::DoesIntersectRect(target, rect);
}

}  // namespace views
