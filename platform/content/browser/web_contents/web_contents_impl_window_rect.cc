// window.moveTo, moveBy, resizeTo and resizeBy of a page: the bounds it
// asks for, worked out from where its window is now.
#include <algorithm>

#include "content/browser/renderer_host/page_view.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/browser/web_contents_delegate.h"
#include "ui/views/widget/widget.h"

namespace content {

namespace {

// No window is smaller than the web lets a script make it, nor larger
// than any screen; places stay within what a screen's coordinates hold.
constexpr int kMinimumSize = 100;
constexpr int kMaximumSize = 1 << 14;
constexpr int kMaximumOffset = 1 << 16;

int ClampPlace(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, -kMaximumOffset, kMaximumOffset));
}

int ClampSize(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, kMinimumSize, kMaximumSize));
}

}  // namespace

void WebContentsImpl::RequestWindowRect(RenderFrameHostImpl* frame, int kind,
                                        int x, int y) {
  if (!delegate_ || being_destroyed_ || frame != GetPrimaryMainFrame() ||
      !page_view_)
    return;
  views::Widget* widget = page_view_->GetWidget();
  if (!widget) return;
  const gfx::Rect now = widget->GetWindowBoundsInScreen();
  gfx::Rect bounds = now;
  switch (kind) {
    case 0:
      bounds.set_origin({ClampPlace(x), ClampPlace(y)});
      break;
    case 1:
      bounds.set_origin({ClampPlace(int64_t{now.x()} + x),
                         ClampPlace(int64_t{now.y()} + y)});
      break;
    case 2:
      bounds.set_size({ClampSize(x), ClampSize(y)});
      break;
    case 3:
      bounds.set_size({ClampSize(int64_t{now.width()} + x),
                       ClampSize(int64_t{now.height()} + y)});
      break;
    default:
      return;
  }
  delegate_->SetContentsBounds(this, bounds);
}

}  // namespace content
