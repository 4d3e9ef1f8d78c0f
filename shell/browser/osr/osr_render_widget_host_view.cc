/*
 * Composes offscreen frames and routes input for a page without a window. A frame from the host is
 * copied into backing_, CompositeFrame draws the proxies' bitmaps over it and the paint callback
 * receives the result; a proxy that repaints, leaves or dies triggers the same composition from
 * the stored backing. Mouse and wheel input runs the other way, to a proxy whose bounds contain
 * the point or else to the host. While a frame is being handed out hold_resize_ is set, and a size
 * set in that time waits for a posted task.
 */
#include "shell/browser/osr/osr_render_widget_host_view.h"

#include <string.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/functional/bind.h"
#include "base/task/single_thread_task_runner.h"
#include "ui/events/event.h"
#include "ui/events/event_constants.h"

namespace kestrune {

namespace {

// Copies `from` into `to` at (x, y), clipped to `to`.
void WriteBitmap(const gfx::ImageSkiaRep& from,
                 gfx::ImageSkiaRep& to,
                 int x,
                 int y) {
  cairo_t* cr = cairo_create(to.surface());
  // Cairo places the source's origin at (x, y), and painting blends it over what is there, so
  // transparent proxy pixels let the page show through.
  cairo_set_source_surface(cr, from.surface(), x, y);
  cairo_paint(cr);
  cairo_destroy(cr);
}

bool HasPixels(const gfx::ImageSkiaRep& bitmap) {
  return !bitmap.is_null() && bitmap.pixel_width() > 0 &&
         bitmap.pixel_height() > 0;
}

// Rounds outward so that no partly covered pixel is missed: x 1 and width 3 at scale 1.5 give left
// floor(1.5) = 1 and right ceil(6.0) = 6, hence width 5.
gfx::Rect ScaleToEnclosingRect(const gfx::Rect& rect, float scale) {
  const int x = static_cast<int>(std::floor(rect.x() * scale));
  const int y = static_cast<int>(std::floor(rect.y() * scale));
  const int right = static_cast<int>(std::ceil(rect.right() * scale));
  const int bottom = static_cast<int>(std::ceil(rect.bottom() * scale));
  return gfx::Rect(x, y, right - x, bottom - y);
}

}  // namespace

ui::MouseEvent ConvertToViewsMouseEvent(const blink::WebMouseEvent& event) {
  using Type = blink::WebInputEvent::Type;
  // Event types without a case below stay kUnknown and are still delivered.
  ui::EventType type = ui::EventType::kUnknown;
  switch (event.GetType()) {
    case Type::kMouseDown:
      type = ui::EventType::kMousePressed;
      break;
    case Type::kMouseUp:
      type = ui::EventType::kMouseReleased;
      break;
    case Type::kMouseMove:
      type = ui::EventType::kMouseMoved;
      break;
    case Type::kMouseEnter:
      type = ui::EventType::kMouseEntered;
      break;
    case Type::kMouseLeave:
      type = ui::EventType::kMouseExited;
      break;
    case Type::kMouseWheel:
      type = ui::EventType::kMouseWheel;
      break;
    default:
      break;
  }
  int button = 0;
  switch (event.button) {
    case blink::WebMouseEvent::Button::kLeft:
      button = ui::EF_LEFT_MOUSE_BUTTON;
      break;
    case blink::WebMouseEvent::Button::kMiddle:
      button = ui::EF_MIDDLE_MOUSE_BUTTON;
      break;
    case blink::WebMouseEvent::Button::kRight:
      button = ui::EF_RIGHT_MOUSE_BUTTON;
      break;
    case blink::WebMouseEvent::Button::kBack:
      button = ui::EF_BACK_MOUSE_BUTTON;
      break;
    case blink::WebMouseEvent::Button::kForward:
      button = ui::EF_FORWARD_MOUSE_BUTTON;
      break;
    default:
      break;
  }
  // Floor rather than a plain cast, which would round toward zero: -0.5 must become -1, outside
  // the view, and not 0.
  const gfx::Point location(
      static_cast<int>(std::floor(event.PositionInWidget().x())),
      static_cast<int>(std::floor(event.PositionInWidget().y())));
  // The same flag is passed twice, as the buttons held and as the button that changed.
  return ui::MouseEvent(type, location, location, button, button, 0,
                        event.click_count);
}

OsrRenderWidgetHostView::OsrRenderWidgetHostView(
    bool transparent,
    bool painting,
    int frame_rate,
    OsrPaintCallback paint_callback,
    content::RenderWidgetHostView* host,
    const gfx::Size& size)
    : transparent_(transparent),
      painting_(painting),
      paint_callback_(std::move(paint_callback)),
      host_(host),
      size_(size) {
  // Goes through the setter so that the starting rate is clamped and the interval computed before
  // the host hears of it.
  SetFrameRate(frame_rate);
  if (host_) {
    host_->SetPainting(painting_);
    host_->AddFrameObserver(this);
  }
  // Unforced, so an empty starting size, equal to the default applied_size_, sends nothing to the
  // host.
  ApplyViewSize(/*force=*/false);
}

OsrRenderWidgetHostView::~OsrRenderWidgetHostView() {
  // The host holds a bare pointer to this view, as do the proxies below; both must drop it before
  // the view is gone.
  if (host_)
    host_->RemoveFrameObserver(this);
  for (OsrViewProxy* proxy : proxies_)
    proxy->RemoveObserver();
}

void OsrRenderWidgetHostView::SetPainting(bool painting) {
  painting_ = painting;
  if (host_)
    host_->SetPainting(painting);
}

void OsrRenderWidgetHostView::SetFrameRate(int frame_rate) {
  frame_rate_ = std::clamp(frame_rate, kMinFrameRate, kMaxFrameRate);
  // Whole microseconds: 60 frames a second give 16666. The clamp above keeps the divisor at 1 or
  // more.
  frame_interval_ = 1000000 / frame_rate_;
  if (host_)
    host_->SetFrameRate(frame_rate_);
}

void OsrRenderWidgetHostView::SetSize(const gfx::Size& size) {
  // Stored even when held back, so size() reports the new value before the host has it.
  size_ = size;
  if (hold_resize_) {
    pending_resize_ = true;
    return;
  }
  // Forced, so setting the same size again still reaches the host.
  ApplyViewSize(/*force=*/true);
}

gfx::Size OsrRenderWidgetHostView::GetPixelSize() const {
  // Rounded down: 101 wide at scale 1.5 is 151.5 and becomes 151 pixels.
  return gfx::Size(
      static_cast<int>(std::floor(size_.width() * device_scale_factor_)),
      static_cast<int>(std::floor(size_.height() * device_scale_factor_)));
}

void OsrRenderWidgetHostView::ApplyViewSize(bool force) {
  if (!force && size_ == applied_size_)
    return;
  applied_size_ = size_;
  if (host_)
    host_->SetViewSize(GetPixelSize());
}

void OsrRenderWidgetHostView::ReleaseResize() {
  // Nested compositions may each call this; the first call ends the hold and later ones find
  // nothing to do.
  if (!hold_resize_)
    return;
  hold_resize_ = false;
  if (!pending_resize_)
    return;
  pending_resize_ = false;
  // Applied after the frame's handler has returned, once however many
  // sizes it asked for.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(&OsrRenderWidgetHostView::ApplyPendingSize,
                                weak_factory_.GetWeakPtr()));
}

void OsrRenderWidgetHostView::ApplyPendingSize() {
  // Another frame may be in the application's hands when the task runs, for instance in a nested
  // run loop; marking the size pending again makes the next ReleaseResize post a new task.
  if (hold_resize_) {
    pending_resize_ = true;
    return;
  }
  ApplyViewSize(/*force=*/true);
}

void OsrRenderWidgetHostView::OnFramePresented(
    const content::RenderWidgetHostView::Frame& frame,
    const gfx::Rect& damage) {
  // While painting is off no frame reaches the application.
  if (!painting_)
    return;
  OnFramePainted(damage, frame);
}

void OsrRenderWidgetHostView::OnFramePainted(
    const gfx::Rect& damage,
    const content::RenderWidgetHostView::Frame& frame) {
  // A frame without pixels leaves the previous backing in place.
  if (!frame.pixels || frame.width <= 0 || frame.height <= 0)
    return;
  // The page's buffer goes back to its renderer: the frame is copied.
  gfx::ImageSkiaRep bitmap =
      gfx::ImageSkiaRep::CreateARGB32(frame.width, frame.height, 1.0f);
  if (bitmap.is_null())
    return;
  uint8_t* to = bitmap.pixels();
  // Four bytes a pixel, without the padding that either stride may add.
  const size_t row = static_cast<size_t>(frame.width) * 4;
  // Equal strides allow one copy of the whole block. Otherwise rows are copied singly: a 100 pixel
  // row is 400 bytes, even if the source steps by 448 and the target by 400.
  if (bitmap.row_bytes() == frame.stride) {
    memcpy(to, frame.pixels, static_cast<size_t>(frame.stride) * frame.height);
  } else {
    for (int y = 0; y < frame.height; ++y) {
      memcpy(to + static_cast<size_t>(y) * bitmap.row_bytes(),
             frame.pixels + static_cast<size_t>(y) * frame.stride, row);
    }
  }
  // The pixels were written behind cairo's back; without this it could draw from stale cached
  // content.
  cairo_surface_mark_dirty(bitmap.surface());
  // Replaces the bitmap instead of writing into the old one, which the application may still hold.
  backing_ = std::move(bitmap);
  backing_sequence_ = frame.sequence;
  CompositeFrame(damage);
}

void OsrRenderWidgetHostView::CompositeFrame(const gfx::Rect& damage) {
  // Checked before the hold is set, so a view without a callback never delays a resize.
  if (!paint_callback_)
    return;
  // From here each way out must call ReleaseResize, or later sizes would stay pending for good.
  hold_resize_ = true;
  // Without a frame of the page yet, there is nothing to show.
  if (!HasPixels(backing_)) {
    ReleaseResize();
    return;
  }
  const gfx::Size pixel_size(backing_.pixel_width(), backing_.pixel_height());
  gfx::ImageSkiaRep frame = backing_;
  if (!proxies_.empty()) {
    // Proxies are drawn on a separate bitmap, since drawing on the backing would leave their old
    // images in it after they move or go.
    frame = gfx::ImageSkiaRep::CreateARGB32(pixel_size.width(),
                                            pixel_size.height(), 1.0f);
    if (frame.is_null()) {
      ReleaseResize();
      return;
    }
    // The page goes first, as the bottom layer.
    WriteBitmap(backing_, frame, 0, 0);
    for (OsrViewProxy* proxy : proxies_) {
      // A proxy that has not painted yet is skipped.
      if (!HasPixels(proxy->GetBitmap()))
        continue;
      WriteBitmap(proxy->GetBitmap(), frame,
                  static_cast<int>(std::floor(proxy->GetBounds().x() *
                                              device_scale_factor_)),
                  static_cast<int>(std::floor(proxy->GetBounds().y() *
                                              device_scale_factor_)));
    }
    // Finishes cairo's pending drawing before the application reads the pixels directly.
    cairo_surface_flush(frame.surface());
  } else {
    // The backing bitmap goes out as it is; the next frame gets a bitmap
    // of its own, so what the application keeps stays as it was.
  }
  // In an 800 by 600 frame, damage at x 790 with width 50 is cut to width 10. Damage wholly
  // outside becomes empty, yet the callback still runs.
  const gfx::Rect clipped =
      gfx::IntersectRects(gfx::Rect(pixel_size), damage);
  paint_callback_.Run(clipped, frame);
  ReleaseResize();
}

void OsrRenderWidgetHostView::Invalidate() {
  CompositeFrame(GetViewBounds());
}

OsrViewProxy* OsrRenderWidgetHostView::ProxyAt(const gfx::Point& point) const {
  for (OsrViewProxy* proxy : proxies_) {
    // Bounds are compared unscaled, in the same widget coordinates as the point.
    if (proxy->GetBounds().Contains(point))
      return proxy;
  }
  return nullptr;
}

void OsrRenderWidgetHostView::SendMouseEvent(
    const blink::WebMouseEvent& event) {
  const gfx::Point point(
      static_cast<int>(std::floor(event.PositionInWidget().x())),
      static_cast<int>(std::floor(event.PositionInWidget().y())));
  if (OsrViewProxy* proxy = ProxyAt(point)) {
    // The caller's event is const, so the shift into the proxy's own coordinates is made on a
    // copy: a point at x 130 over a proxy starting at 100 becomes 30.
    blink::WebMouseEvent copy = event;
    copy.SetPositionInWidget(
        event.PositionInWidget().x() - proxy->GetBounds().x(),
        event.PositionInWidget().y() - proxy->GetBounds().y());
    ui::MouseEvent views_event = ConvertToViewsMouseEvent(copy);
    proxy->OnEvent(&views_event);
    // An event taken by a proxy does not reach the page as well.
    return;
  }
  if (host_)
    host_->ForwardMouseEvent(event);
}

void OsrRenderWidgetHostView::SendMouseWheelEvent(
    const blink::WebMouseWheelEvent& event) {
  const gfx::Point point(
      static_cast<int>(std::floor(event.PositionInWidget().x())),
      static_cast<int>(std::floor(event.PositionInWidget().y())));
  if (OsrViewProxy* proxy = ProxyAt(point)) {
    blink::WebMouseEvent copy = event;
    copy.SetPositionInWidget(
        event.PositionInWidget().x() - proxy->GetBounds().x(),
        event.PositionInWidget().y() - proxy->GetBounds().y());
    const ui::MouseEvent located = ConvertToViewsMouseEvent(copy);
    // Deltas lose their fraction toward zero, so 0.5 becomes 0, while the host gets the original
    // values below.
    ui::MouseWheelEvent wheel(
        gfx::Vector2d(static_cast<int>(event.delta_x),
                      static_cast<int>(event.delta_y)),
        located.location(), located.root_location(), located.flags());
    proxy->OnEvent(&wheel);
    return;
  }
  if (host_)
    host_->ForwardWheelEvent(event);
}

void OsrRenderWidgetHostView::AddViewProxy(OsrViewProxy* proxy) {
  // Makes the proxy report its painting and destruction here; adding it composes nothing until it
  // paints.
  proxy->SetObserver(this);
  proxies_.insert(proxy);
}

void OsrRenderWidgetHostView::RemoveViewProxy(OsrViewProxy* proxy) {
  // An unknown proxy is left untouched, keeping whatever observer it has.
  if (proxies_.erase(proxy)) {
    proxy->RemoveObserver();
    CompositeFrame(GetViewBounds());
  }
}

void OsrRenderWidgetHostView::OnProxyPainted(const gfx::Rect& bounds) {
  // Proxy bounds are in view units and damage is in frame pixels, hence the scaling.
  CompositeFrame(ScaleToEnclosingRect(bounds, device_scale_factor_));
}

void OsrRenderWidgetHostView::OnProxyDestroyed(OsrViewProxy* proxy) {
  // Erased before composing, which would otherwise read the bitmap of a proxy that is going away.
  proxies_.erase(proxy);
  CompositeFrame(GetViewBounds());
}

}  // namespace kestrune
