/*
 * Connects a frame to the widget that shows it, passing on size, input, frame steps and painting.
 * Resize derives the layout viewport from the widget's size by dividing by scale_; mouse and wheel
 * positions take the same division and then the visual zoom before they reach the EventHandler.
 * BeginMainFrame brings the page up to date and says whether to paint, and Paint applies both
 * scales in the opposite direction. The frame may lack a view, so the public entry points fetch
 * and test it.
 */
#include "blink/renderer/core/frame/web_frame_widget.h"

#include <algorithm>
#include <cmath>

#include "blink/public/common/input/web_gesture_event.h"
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

}  // namespace

// Works on a copy, so the caller's event keeps its widget position. The division by scale_ comes
// first because the zoom maps CSS pixels: at scale_ 2, an x of 300 enters ToViewportX as 150.
template <typename T>
T WebFrameWidget::InCssPixels(const T& event) const {
  T copy = event;
  gfx::PointF p = event.PositionInWidget();
  // The visual zoom shows part of the layout viewport, magnified.
  const PageScale& zoom = frame_.page_scale();
  copy.SetPositionInWidget(
      static_cast<float>(zoom.ToViewportX(p.x() / scale_)),
      static_cast<float>(zoom.ToViewportY(p.y() / scale_)));
  return copy;
}

// Begin and end count as handled but change nothing. The view is used untested here, relying on
// the check in HandleInputEvent.
bool WebFrameWidget::HandlePinch(const WebGestureEvent& event) {
  LocalFrameView* view = frame_.View();
  if (event.GetType() != Type::kGesturePinchUpdate) return true;
  gfx::PointF p = event.PositionInWidget();
  // The anchor is divided by scale_ but not mapped through the zoom as in InCssPixels: ScaleBy
  // receives the point as seen in the widget.
  if (frame_.page_scale().ScaleBy(event.scale, p.x() / scale_, p.y() / scale_,
                                  view->viewport_width(),
                                  view->viewport_height())) {
    view->SetNeedsPaint();
  }
  return true;
}

WebFrameWidget::WebFrameWidget(LocalFrame& frame) : frame_(frame) {}

WebFrameWidget::~WebFrameWidget() = default;

void WebFrameWidget::Resize(int width, int height, float device_scale_factor) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  // Zero, negative, infinite and NaN factors become 1, which keeps the divisions by scale_ valid.
  // NaN fails the first comparison.
  scale_ = device_scale_factor > 0 && std::isfinite(device_scale_factor)
               ? device_scale_factor
               : 1;
  if (LocalFrameView* view = frame_.View()) {
    view->SetDeviceScaleFactor(scale_);
    // Fractions are cut off: 1000 wide at a scale of 1.5 gives 666.
    view->SetViewportSize(static_cast<int>(width_ / scale_),
                          static_cast<int>(height_ / scale_));
    // The visual viewport stays inside the new layout viewport.
    PageScale& zoom = frame_.page_scale();
    // The limits are handed back unchanged; the call is made for the new viewport size.
    zoom.SetLimits(zoom.minimum(), zoom.maximum(), view->viewport_width(),
                   view->viewport_height());
    view->SetNeedsPaint();
  }
}

bool WebFrameWidget::HandleInputEvent(const WebInputEvent& event) {
  // Must precede the switch, since the pinch and wheel cases use the view without testing it.
  if (!frame_.View()) return false;
  // Listeners run in the page's worlds.
  v8::HandleScope scope(frame_.isolate());
  EventHandler& handler = frame_.GetEventHandler();
  switch (event.GetType()) {
    case Type::kMouseDown:
      return handler.HandleMousePress(
          InCssPixels(static_cast<const WebMouseEvent&>(event)));
    case Type::kMouseUp:
      return handler.HandleMouseRelease(
          InCssPixels(static_cast<const WebMouseEvent&>(event)));
    case Type::kMouseMove:
    case Type::kMouseEnter:
      return handler.HandleMouseMove(
          InCssPixels(static_cast<const WebMouseEvent&>(event)));
    // Reported as unhandled whatever the handler does with it.
    case Type::kMouseLeave:
      handler.HandleMouseLeave(
          InCssPixels(static_cast<const WebMouseEvent&>(event)));
      return false;
    case Type::kMouseWheel: {
      WebMouseWheelEvent wheel =
          InCssPixels(static_cast<const WebMouseWheelEvent&>(event));
      PageScale& zoom = frame_.page_scale();
      // Other units are not pixel distances, so such wheels skip the pan and keep their deltas.
      if (zoom.IsScaled() &&
          wheel.delta_units == ui::ScrollGranularity::kScrollByPixel) {
        // A zoomed page pans its visual viewport first; what is left
        // scrolls the document (the deltas point where the content moves,
        // in pixels of the widget: fewer of the magnified page).
        LocalFrameView* view = frame_.View();
        // At a zoom of 2, a delta_y of -100 asks for a pan of 50. If 20 of that is left over, the
        // wheel goes on with -20, still in pixels of the magnified page.
        double dx = -wheel.delta_x / zoom.scale();
        double dy = -wheel.delta_y / zoom.scale();
        if (zoom.PanBy(&dx, &dy, view->viewport_width(),
                       view->viewport_height())) {
          view->SetNeedsPaint();
        }
        wheel.delta_x = static_cast<float>(-dx);
        wheel.delta_y = static_cast<float>(-dy);
      }
      return handler.HandleWheel(wheel);
    }
    case Type::kGesturePinchBegin:
    case Type::kGesturePinchUpdate:
    case Type::kGesturePinchEnd:
      return HandlePinch(static_cast<const WebGestureEvent&>(event));
    case Type::kRawKeyDown:
    case Type::kKeyDown:
    case Type::kKeyUp:
    case Type::kChar:
      // Keys carry no position to convert.
      return handler.HandleKeyEvent(
          static_cast<const WebKeyboardEvent&>(event));
    default:
      return false;
  }
}

// Events and animation callbacks may change the page, so layout comes after both. False means
// there is no view or nothing to paint.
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
  // Paired with the restore at the end, so the caller's transform and colour survive. The white
  // fill also covers a widget whose frame has no view.
  cairo_save(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  if (view) {
    // Takes in changes made since the last BeginMainFrame.
    view->UpdateLayout();
    cairo_scale(cr, scale_, scale_);
    // The visual zoom: the part of the layout viewport it shows, magnified
    // to fill the widget.
    const PageScale& zoom = frame_.page_scale();
    // Cairo applies the latest transform to a point first, so the offset is in unmagnified CSS
    // pixels. With scale_ 2, zoom 3 and offset 10, x 15 lands at (15 - 10) * 3 * 2 = 30.
    cairo_scale(cr, zoom.scale(), zoom.scale());
    cairo_translate(cr, -zoom.offset_x(), -zoom.offset_y());
    const int width = view->viewport_width(), height = view->viewport_height();
    // Zoomed, just the visible part is requested. A width of 800 at zoom 3 gives 267 + 1 = 268;
    // the extra pixel makes up for the fraction cut from the offset.
    view->Paint(cr,
                zoom.IsScaled()
                    ? litehtml::position(
                          static_cast<int>(zoom.offset_x()),
                          static_cast<int>(zoom.offset_y()),
                          static_cast<int>(std::ceil(width / zoom.scale())) + 1,
                          static_cast<int>(std::ceil(height / zoom.scale())) + 1)
                    : litehtml::position(0, 0, width, height));
  }
  cairo_restore(cr);
}

}  // namespace blink
