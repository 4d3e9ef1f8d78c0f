// The image that follows the pointer while something of the page is
// dragged: a picture of the dragged element (or of the one setDragImage
// named) as it is painted when the drag starts, drawn see-through over the
// page.

#include <cmath>

#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/frame/local_frame_view.h"

namespace blink {

namespace {

// Dragged things are seen through, so what they pass over stays visible.
constexpr double kDragImageOpacity = 0.6;
// A picture no larger than this (a huge element is cut to it).
constexpr int kMaxDragImageSize = 1024;

}  // namespace

void LocalFrameView::StartDragImage(const Element& element, const gfx::PointF& at) {
  ClearDragImage();
  std::vector<LayoutRect> rects = ClientRects(element);
  if (rects.empty()) return;
  const LayoutRect& box = rects[0];
  const int width = std::min(kMaxDragImageSize, static_cast<int>(std::ceil(box.width)));
  const int height = std::min(kMaxDragImageSize, static_cast<int>(std::ceil(box.height)));
  if (width <= 0 || height <= 0) return;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return;
  }
  cairo_t* cr = cairo_create(surface);
  cairo_translate(cr, -std::floor(box.x), -std::floor(box.y));
  layout_.Paint(cr, litehtml::position(static_cast<int>(std::floor(box.x)),
                                       static_cast<int>(std::floor(box.y)), width, height));
  cairo_destroy(cr);
  drag_image_ = surface;
  drag_image_at_ = at;
  needs_paint_ = true;
  ScheduleFrame();
}

void LocalFrameView::MoveDragImage(const gfx::PointF& at) {
  if (!drag_image_ || at == drag_image_at_) return;
  drag_image_at_ = at;
  needs_paint_ = true;
  ScheduleFrame();
}

void LocalFrameView::ClearDragImage() {
  if (!drag_image_) return;
  cairo_surface_destroy(drag_image_);
  drag_image_ = nullptr;
  needs_paint_ = true;
}

void LocalFrameView::PaintDragImage(cairo_t* cr) {
  if (!drag_image_) return;
  cairo_save(cr);
  cairo_set_source_surface(cr, drag_image_, std::round(drag_image_at_.x()),
                           std::round(drag_image_at_.y()));
  cairo_paint_with_alpha(cr, kDragImageOpacity);
  cairo_restore(cr);
}

}  // namespace blink
