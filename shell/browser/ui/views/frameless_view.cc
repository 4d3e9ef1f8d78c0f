#include "shell/browser/ui/views/frameless_view.h"

#include <limits>

#include "base/check.h"
#include "shell/browser/native_window_views.h"
#include "ui/base/hit_test.h"
#include "ui/views/widget/widget.h"
#include "ui/views/widget/widget_delegate.h"
#include "ui/views/window/client_view.h"

namespace kestrune {

gfx::Size ToolkitMaximumSize(const gfx::Size& maximum) {
  // Each dimension by itself: a window with no maximum width may still
  // have a maximum height. Mends the fault of taking a size with one
  // unbounded dimension as no maximum at all, which dropped the other
  // dimension's limit.
  constexpr int kLargest = std::numeric_limits<int>::max();
  return gfx::Size(maximum.width() ? maximum.width() : kLargest,
                   maximum.height() ? maximum.height() : kLargest);
}

FramelessView::FramelessView() = default;
FramelessView::~FramelessView() = default;

const char* FramelessView::GetClassName() const {
  return "FramelessView";
}

void FramelessView::Attach(NativeWindowViews* window, views::Widget* widget) {
  window_ = window;
  frame_ = widget;
}

int FramelessView::HitTestResizeBorder(const gfx::Point& point) const {
  return HitTestResizeBorderWith(point, gfx::Insets(kResizeInsideBoundsSize));
}

int FramelessView::HitTestResizeBorderWith(const gfx::Point& point,
                                           const gfx::Insets& insets) const {
  // Without a delegate nothing can say the window is resizable.
  const views::WidgetDelegate* delegate =
      frame_ ? frame_->widget_delegate() : nullptr;
  if (!delegate || !delegate->CanResize())
    return HTNOWHERE;
  // A maximized or full-screen window has no resize border.
  const bool no_border = frame_->IsMaximized() || frame_->IsFullscreen();
  return GetHTComponentForFrame(point, no_border ? gfx::Insets() : insets,
                                kResizeAreaCornerSize, kResizeAreaCornerSize,
                                /*can_resize=*/true, size());
}

gfx::Rect FramelessView::GetBoundsForClientView() const {
  return bounds();
}

gfx::Rect FramelessView::GetWindowBoundsForClientBounds(
    const gfx::Rect& client_bounds) const {
  gfx::Rect window_bounds = client_bounds;
  // A window of no size is one the platform cannot create.
  if (window_bounds.IsEmpty())
    window_bounds.set_size(gfx::Size(1, 1));
  return window_bounds;
}

int FramelessView::NonClientHitTest(const gfx::Point& point) {
  if (frame_ && frame_->IsFullscreen())
    return HTCLIENT;
  if (window_) {
    const int window_component = window_->HitTestNonClientArea(point);
    if (window_component != HTNOWHERE)
      return window_component;
  }
  const int border = HitTestResizeBorder(point);
  if (border != HTNOWHERE)
    return border;
  return HTCLIENT;
}

gfx::Size FramelessView::CalculatePreferredSize() const {
  views::ClientView* client_view = frame_ ? frame_->client_view() : nullptr;
  if (!client_view)
    return gfx::Size();
  return GetWindowBoundsForClientBounds(
             gfx::Rect(client_view->GetPreferredSize()))
      .size();
}

gfx::Size FramelessView::GetMinimumSize() const {
  return window_ ? window_->GetContentMinimumSize() : gfx::Size();
}

gfx::Size FramelessView::GetMaximumSize() const {
  return ToolkitMaximumSize(window_ ? window_->GetContentMaximumSize()
                                    : gfx::Size());
}

views::View* FramelessView::TargetForRect(views::View* root,
                                          const gfx::Rect& rect) {
  CHECK_EQ(root, this) << "a frame view targets events of its own subtree";
  // Resize edges and draggable regions never reach the page.
  if (NonClientHitTest(rect.origin()) != HTCLIENT)
    return this;
  return NonClientFrameView::TargetForRect(root, rect);
}

bool FramelessView::DoesIntersectRect(const View* target,
                                      const gfx::Rect& rect) const {
  // The frame claims the points that are not the page's.
  return const_cast<FramelessView*>(this)->NonClientHitTest(rect.origin()) !=
         HTCLIENT;
}

}  // namespace kestrune
