/*
 * Adds to the common event header what a mouse event carries: the button concerned, the movement,
 * the click count and the pointer's position in both widget and screen coordinates.
 */
#ifndef BLINK_PUBLIC_COMMON_INPUT_WEB_MOUSE_EVENT_H_
#define BLINK_PUBLIC_COMMON_INPUT_WEB_MOUSE_EVENT_H_

#include "blink/public/common/input/web_input_event.h"
#include "ui/gfx/geometry/point_f.h"

namespace blink {

class WebMouseEvent : public WebInputEvent {
 public:
  // From 0 up the numbers are those of the DOM's MouseEvent.button; -1 stands for no button.
  enum class Button : int {
    kNoButton = -1,
    kLeft = 0,
    kMiddle = 1,
    kRight = 2,
    kBack = 3,
    kForward = 4,
  };

  WebMouseEvent() = default;
  WebMouseEvent(Type type, int modifiers, base::TimeTicks time_stamp)
      : WebInputEvent(type, modifiers, time_stamp) {}

  gfx::PointF PositionInWidget() const { return position_in_widget_; }
  void SetPositionInWidget(float x, float y) { position_in_widget_ = {x, y}; }
  gfx::PointF PositionInScreen() const { return position_in_screen_; }
  void SetPositionInScreen(float x, float y) { position_in_screen_ = {x, y}; }

  // One button, unlike the modifier bits, which can report several held down at once.
  Button button = Button::kNoButton;
  int movement_x = 0;
  int movement_y = 0;
  int click_count = 0;

 private:
  // The two positions are stored separately: setting one does not update the other, so whoever
  // fills the event sets both.
  gfx::PointF position_in_widget_;
  gfx::PointF position_in_screen_;
};

}  // namespace blink

#endif  // BLINK_PUBLIC_COMMON_INPUT_WEB_MOUSE_EVENT_H_
