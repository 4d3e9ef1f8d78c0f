#include "blink/renderer/core/frame/web_frame_widget.h"

#include <algorithm>
#include <cmath>

#include "blink/public/common/input/web_keyboard_event.h"
#include "blink/public/common/input/web_mouse_event.h"
#include "blink/public/common/input/web_mouse_wheel_event.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/input/event_handler.h"
#include "blink/renderer/core/layout_observers/layout_observers.h"

namespace blink {

namespace {

using Type = WebInputEvent::Type;

// The event with its positions in CSS pixels.
template <typename T>
T InCssPixels(const T& event, float scale) {
  T copy = event;
  gfx::PointF p = event.PositionInWidget();
  copy.SetPositionInWidget(p.x() / scale, p.y() / scale);
  return copy;
}

}  // namespace

WebFrameWidget::WebFrameWidget(LocalFrame& frame) : frame_(frame) {}

WebFrameWidget::~WebFrameWidget() = default;

void WebFrameWidget::Resize(int width, int height, float device_scale_factor) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  scale_ = device_scale_factor > 0 && std::isfinite(device_scale_factor)
               ? device_scale_factor
               : 1;
  if (LocalFrameView* view = frame_.View()) {
    view->SetDeviceScaleFactor(scale_);
    view->SetViewportSize(static_cast<int>(width_ / scale_),
                          static_cast<int>(height_ / scale_));
    view->SetNeedsPaint();
  }
}

bool WebFrameWidget::HandleInputEvent(const WebInputEvent& event) {
  if (!frame_.View()) return false;
  // Listeners run in the page's worlds.
  v8::HandleScope scope(frame_.isolate());
  EventHandler& handler = frame_.GetEventHandler();
  switch (event.GetType()) {
    case Type::kMouseDown:
      return handler.HandleMousePress(
          InCssPixels(static_cast<const WebMouseEvent&>(event), scale_));
    case Type::kMouseUp:
      return handler.HandleMouseRelease(
          InCssPixels(static_cast<const WebMouseEvent&>(event), scale_));
    case Type::kMouseMove:
    case Type::kMouseEnter:
      return handler.HandleMouseMove(
          InCssPixels(static_cast<const WebMouseEvent&>(event), scale_));
    case Type::kMouseLeave:
      handler.HandleMouseLeave(
          InCssPixels(static_cast<const WebMouseEvent&>(event), scale_));
      return false;
    case Type::kMouseWheel:
      return handler.HandleWheel(
          InCssPixels(static_cast<const WebMouseWheelEvent&>(event), scale_));
    case Type::kRawKeyDown:
    case Type::kKeyDown:
    case Type::kKeyUp:
    case Type::kChar:
      return handler.HandleKeyEvent(
          static_cast<const WebKeyboardEvent&>(event));
    default:
      return false;
  }
}

bool WebFrameWidget::BeginMainFrame(double now_ms) {
  LocalFrameView* view = frame_.View();
  if (!view) return false;
  v8::HandleScope scope(frame_.isolate());
  view->DispatchFrameEvents();
  frame_.ServiceAnimationFrame(now_ms);
  view->UpdateLayout();
  // Observers see the new layout before it is painted; what their
  // callbacks change is laid out for this paint too.
  if (HasLayoutObservers()) {
    UpdateLayoutObservers(frame_, now_ms);
    view->UpdateLayout();
  }
  return view->NeedsPaint();
}

void WebFrameWidget::Paint(cairo_t* cr) {
  LocalFrameView* view = frame_.View();
  cairo_save(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  if (view) {
    view->UpdateLayout();
    cairo_scale(cr, scale_, scale_);
    view->Paint(cr, litehtml::position(0, 0, view->viewport_width(),
                                       view->viewport_height()));
  }
  cairo_restore(cr);
}

}  // namespace blink
