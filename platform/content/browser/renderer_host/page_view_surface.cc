// The page view's surface for users without a window: frame observers,
// copies of the current frame, the frame schedule and input given from
// outside the window system.
#include <cairo.h>

#include <algorithm>
#include <utility>

#include "blink/public/common/input/web_input_event.h"
#include "content/browser/renderer_host/page_view.h"
#include "content/common/input_event_conversion.h"

namespace content {

void PageView::AddFrameObserver(FrameObserver* observer) {
  frame_observers_.AddObserver(observer);
}

void PageView::RemoveFrameObserver(FrameObserver* observer) {
  frame_observers_.RemoveObserver(observer);
}

void PageView::NotifyFrameObservers(const gfx::Rect& damage) {
  if (frame_observers_.empty()) return;
  const Frame frame = GetCurrentFrame();
  for (FrameObserver& observer : frame_observers_)
    observer.OnFramePresented(frame, damage);
}

RenderWidgetHostView::Frame PageView::GetCurrentFrame() const {
  Frame frame;
  frame.pixels = shown_pixels();
  if (!frame.pixels) return frame;
  frame.width = width_;
  frame.height = height_;
  frame.stride = stride_;
  frame.sequence = shown_sequence_;
  return frame;
}

gfx::Size PageView::GetViewSize() const {
  return size();
}

void PageView::SetEmulatedSize(const gfx::Size& size) {
  if (size == emulated_size_)
    return;
  emulated_size_ = size;
  SendSize();
}

void PageView::SetViewSize(const gfx::Size& size) {
  // A view in a window is laid out by it.
  if (parent()) return;
  SetBoundsRect(gfx::Rect(size));
}

void PageView::SetFrameRate(int frames_per_second) {
  frame_rate_ = std::clamp(frames_per_second, 1, 240);
  schedule_set_ = true;
  SendFrameSchedule();
}

void PageView::SetPainting(bool painting) {
  if (painting == painting_) return;
  painting_ = painting;
  schedule_set_ = true;
  SendFrameSchedule();
}

void PageView::SendFrameSchedule() {
  // A renderer keeps its own schedule until one is set.
  if (widget_.is_bound() && schedule_set_)
    widget_->SetFrameSchedule(frame_rate_, painting_);
}

void PageView::ForwardMouseEvent(const blink::WebMouseEvent& event) {
  if (!widget_.is_bound()) return;
  SendInput(event,
            event.GetType() == blink::WebInputEvent::Type::kMouseMove);
}

void PageView::WhenInputHandled(base::OnceClosure done) {
  if (unanswered_input_ == 0 || !widget_.is_connected()) {
    std::move(done).Run();
    return;
  }
  input_handled_callbacks_.push_back(std::move(done));
}

void PageView::ForwardWheelEvent(const blink::WebMouseWheelEvent& event) {
  if (!widget_.is_bound()) return;
  SendInput(event, false);
}

void PageView::ForwardKeyboardEvent(const NativeWebKeyboardEvent& event) {
  if (!widget_.is_bound()) return;
  // As typed keys: the page's delegate may keep one from the page, and
  // keys the page leaves go to its window.
  if (pre_key_callback_ && pre_key_callback_.Run(event)) return;
  SendInput(event, false, event);
}

bool PageView::IsSurfaceAvailableForCopy() const {
  return shown_pixels() != nullptr;
}

gfx::ImageSkiaRep PageView::CopyFromSurface(const gfx::Rect& source,
                                            const gfx::Size& output) const {
  const uint8_t* pixels = shown_pixels();
  if (!pixels) return gfx::ImageSkiaRep();
  const gfx::Rect frame_rect(0, 0, width_, height_);
  const gfx::Rect area =
      source.IsEmpty() ? frame_rect : gfx::IntersectRects(source, frame_rect);
  if (area.IsEmpty()) return gfx::ImageSkiaRep();
  const gfx::Size out = output.IsEmpty() ? area.size() : output;
  gfx::ImageSkiaRep copy =
      gfx::ImageSkiaRep::CreateARGB32(out.width(), out.height(), 1.0f);
  if (copy.is_null()) return copy;
  // Cairo only reads a source surface.
  cairo_surface_t* frame = cairo_image_surface_create_for_data(
      const_cast<uint8_t*>(pixels), CAIRO_FORMAT_ARGB32, width_, height_,
      stride_);
  cairo_t* cr = cairo_create(copy.surface());
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_scale(cr, static_cast<double>(out.width()) / area.width(),
              static_cast<double>(out.height()) / area.height());
  cairo_set_source_surface(cr, frame, -area.x(), -area.y());
  // A copy at its own size is exact; a scaled one is filtered.
  if (out == area.size())
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, 0, 0, area.width(), area.height());
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(frame);
  cairo_surface_mark_dirty(copy.surface());
  return copy;
}

}  // namespace content
