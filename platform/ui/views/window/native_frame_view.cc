/*
 * Hands hit tests and size queries on to the widget's client view and treats window and client
 * rectangles as the same. The client view is looked up at each call, so these methods also work
 * while there is none.
 */
#include "ui/views/window/native_frame_view.h"

#include "ui/views/widget/widget.h"
#include "ui/views/window/client_view.h"

namespace views {

NativeFrameView::NativeFrameView(Widget* widget) : widget_(widget) {}

NativeFrameView::~NativeFrameView() = default;

const char* NativeFrameView::GetClassName() const {
  return "NativeFrameView";
}

gfx::Rect NativeFrameView::GetBoundsForClientView() const {
  return GetLocalBounds();
}

gfx::Rect NativeFrameView::GetWindowBoundsForClientBounds(
    const gfx::Rect& client_bounds) const {
  return client_bounds;
}

int NativeFrameView::NonClientHitTest(const gfx::Point& point) {
  // The point goes on unconverted: NonClientView::Layout puts the frame at its own origin, so
  // frame coordinates match those of the client view's parent.
  ClientView* client_view = widget_->client_view();
  return client_view ? client_view->NonClientHitTest(point) : HTCLIENT;
}

gfx::Size NativeFrameView::CalculatePreferredSize() const {
  ClientView* client_view = widget_->client_view();
  return client_view ? client_view->GetPreferredSize() : gfx::Size();
}

gfx::Size NativeFrameView::GetMinimumSize() const {
  ClientView* client_view = widget_->client_view();
  return client_view ? client_view->GetMinimumSize() : gfx::Size();
}

gfx::Size NativeFrameView::GetMaximumSize() const {
  ClientView* client_view = widget_->client_view();
  return client_view ? client_view->GetMaximumSize() : gfx::Size();
}

}  // namespace views
