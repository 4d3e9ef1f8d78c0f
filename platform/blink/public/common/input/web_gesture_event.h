#ifndef BLINK_PUBLIC_COMMON_INPUT_WEB_GESTURE_EVENT_H_
#define BLINK_PUBLIC_COMMON_INPUT_WEB_GESTURE_EVENT_H_

#include "blink/public/common/input/web_input_event.h"
#include "ui/gfx/geometry/point_f.h"

namespace blink {

// A gesture of the user's fingers: here the pinch of a touchpad (begin,
// updates, end) around a point of the widget.
class WebGestureEvent : public WebInputEvent {
 public:
  WebGestureEvent() = default;
  WebGestureEvent(Type type, int modifiers, base::TimeTicks time_stamp)
      : WebInputEvent(type, modifiers, time_stamp) {}

  static constexpr bool IsPinchType(Type type) {
    return type == Type::kGesturePinchBegin ||
           type == Type::kGesturePinchUpdate || type == Type::kGesturePinchEnd;
  }

  gfx::PointF PositionInWidget() const { return position_in_widget_; }
  void SetPositionInWidget(float x, float y) { position_in_widget_ = {x, y}; }

  // A pinch update: how much bigger the page gets since the last update.
  float scale = 1;

 private:
  gfx::PointF position_in_widget_;
};

}  // namespace blink

#endif  // BLINK_PUBLIC_COMMON_INPUT_WEB_GESTURE_EVENT_H_
