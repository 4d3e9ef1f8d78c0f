/*
 * Places a page's view in its window and moves or stretches it when that window resizes. The
 * setters for flags and bounds mark the proportions of followed axes as stale;
 * CaptureResizeProportions then measures against the old window size and FollowWindowResize
 * applies the new one, so the two must run in that order. Operations on the view fetch it through
 * GetPageView first and return early when the page is gone.
 */
#include "shell/browser/native_browser_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "content/public/browser/web_contents.h"
#include "ui/views/background.h"
#include "ui/views/view.h"

namespace kestrune {

namespace {

// A window size over a proportion, truncated. A view measured at width 0
// (or at x 0) has an infinite proportion and gets 0. A window measured at
// size 0 gives no proportion (NaN or 0): nothing to follow, the value
// stays `current`.
int Scale(int window_extent, float proportion, int current) {
  // The proportion is window over view: a view 200 wide in a window of 400 has 2, and a window of
  // 800 then gives 800 / 2 = 400.
  const float value = static_cast<float>(window_extent) / proportion;
  if (!std::isfinite(value))
    return current;
  constexpr float kMax = static_cast<float>(std::numeric_limits<int>::max());
  constexpr float kMin = static_cast<float>(std::numeric_limits<int>::min());
  // The largest int rounds up to 2^31 as a float, which no longer fits an int, so equality must
  // clamp as well; the cast below would be undefined for it.
  if (value >= kMax)
    return std::numeric_limits<int>::max();
  if (value <= kMin)
    return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

}  // namespace

// static
std::unique_ptr<NativeBrowserView> NativeBrowserView::Create(
    content::WebContents* web_contents) {
  return std::make_unique<NativeBrowserViewViews>(web_contents);
}

NativeBrowserView::NativeBrowserView(content::WebContents* web_contents)
    : content::WebContentsObserver(web_contents) {}

NativeBrowserView::~NativeBrowserView() = default;

views::View* NativeBrowserView::GetPageView() const {
  // The observer forgets the page when it is destroyed.
  return web_contents() ? web_contents()->GetPageView() : nullptr;
}

NativeBrowserViewViews::NativeBrowserViewViews(
    content::WebContents* web_contents)
    : NativeBrowserView(web_contents) {}

NativeBrowserViewViews::~NativeBrowserViewViews() = default;

void NativeBrowserViewViews::SetAutoResizeFlags(uint8_t flags) {
  if (!GetPageView())
    return;
  auto_resize_flags_ = flags;
  if (flags & kAutoResizeHorizontal)
    horizontal_proportions_set_ = false;
  if (flags & kAutoResizeVertical)
    vertical_proportions_set_ = false;
}

void NativeBrowserViewViews::SetBounds(const gfx::Rect& bounds) {
  views::View* view = GetPageView();
  if (!view)
    return;
  view->SetBoundsRect(bounds);
  // The old ratio describes the old rectangle, so each followed axis has to be measured again.
  if (auto_resize_flags_ & kAutoResizeHorizontal)
    horizontal_proportions_set_ = false;
  if (auto_resize_flags_ & kAutoResizeVertical)
    vertical_proportions_set_ = false;
  view->InvalidateLayout();
  view->SchedulePaint();
}

gfx::Rect NativeBrowserViewViews::GetBounds() const {
  views::View* view = GetPageView();
  return view ? view->bounds() : gfx::Rect();
}

void NativeBrowserViewViews::SetBackgroundColor(SkColor color) {
  views::View* view = GetPageView();
  if (!view)
    return;
  view->SetBackground(views::CreateSolidBackground(color));
  view->SchedulePaint();
}

void NativeBrowserViewViews::CaptureResizeProportions(
    const gfx::Size& window_size) {
  views::View* view = GetPageView();
  if (!view)
    return;
  // Measured once and then kept, so that the truncation in Scale does not add up over many resizes
  // and a view squeezed to 0 can grow back.
  if ((auto_resize_flags_ & kAutoResizeHorizontal) &&
      !horizontal_proportions_set_) {
    const float width = static_cast<float>(window_size.width());
    width_proportion_ = width / static_cast<float>(view->width());
    left_proportion_ = width / static_cast<float>(view->x());
    horizontal_proportions_set_ = true;
  }
  if ((auto_resize_flags_ & kAutoResizeVertical) &&
      !vertical_proportions_set_) {
    const float height = static_cast<float>(window_size.height());
    height_proportion_ = height / static_cast<float>(view->height());
    top_proportion_ = height / static_cast<float>(view->y());
    vertical_proportions_set_ = true;
  }
}

void NativeBrowserViewViews::FollowWindowResize(
    const gfx::Rect& new_window_bounds,
    int width_delta,
    int height_delta) {
  views::View* view = GetPageView();
  if (!view)
    return;
  const int dw = (auto_resize_flags_ & kAutoResizeWidth) ? width_delta : 0;
  const int dh = (auto_resize_flags_ & kAutoResizeHeight) ? height_delta : 0;
  if (dw || dh) {
    // A view 100 wide becomes 200 wide when the window grows from 400 to 500, which keeps the gap
    // on its right.
    view->SetSize(gfx::Size(std::max(view->width() + dw, 0),
                            std::max(view->height() + dh, 0)));
  }
  const bool horizontal = auto_resize_flags_ & kAutoResizeHorizontal;
  const bool vertical = auto_resize_flags_ & kAutoResizeVertical;
  if (!horizontal && !vertical)
    return;
  // Read after SetSize, so with both kinds of flag on an axis the proportional size replaces the
  // one from the delta.
  gfx::Rect bounds = view->bounds();
  if (horizontal) {
    const int width = new_window_bounds.width();
    bounds.set_width(
        std::max(Scale(width, width_proportion_, bounds.width()), 0));
    // Not clamped like the width: a view at x -100 in a window of 400 has proportion -4 and moves
    // to -200 at 800.
    bounds.set_x(Scale(width, left_proportion_, bounds.x()));
  }
  if (vertical) {
    const int height = new_window_bounds.height();
    bounds.set_height(
        std::max(Scale(height, height_proportion_, bounds.height()), 0));
    bounds.set_y(Scale(height, top_proportion_, bounds.y()));
  }
  view->SetBoundsRect(bounds);
}

}  // namespace kestrune
