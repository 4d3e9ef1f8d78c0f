/*
 * Extends the mouse event with scrolling: distances and wheel ticks per axis, acceleration ratios
 * and the unit of the distances. Position and modifiers come from the base classes.
 */
#ifndef BLINK_PUBLIC_COMMON_INPUT_WEB_MOUSE_WHEEL_EVENT_H_
#define BLINK_PUBLIC_COMMON_INPUT_WEB_MOUSE_WHEEL_EVENT_H_

#include "blink/public/common/input/web_mouse_event.h"
#include "ui/events/types/scroll_types.h"

namespace blink {

class WebMouseWheelEvent : public WebMouseEvent {
 public:
  WebMouseWheelEvent() = default;
  WebMouseWheelEvent(Type type, int modifiers, base::TimeTicks time_stamp)
      : WebMouseEvent(type, modifiers, time_stamp) {}

  float delta_x = 0;
  float delta_y = 0;
  float wheel_ticks_x = 0;
  float wheel_ticks_y = 0;
  // A ratio of 1 is neutral, meaning no acceleration.
  float acceleration_ratio_x = 1.0f;
  float acceleration_ratio_y = 1.0f;
  // Read the deltas together with this unit; by default they are pixels.
  ui::ScrollGranularity delta_units = ui::ScrollGranularity::kScrollByPixel;
};

}  // namespace blink

#endif  // BLINK_PUBLIC_COMMON_INPUT_WEB_MOUSE_WHEEL_EVENT_H_
