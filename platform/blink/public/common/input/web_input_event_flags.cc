/*
 * Translates a page event's modifier bits into native event flags by walking a table of bit pairs,
 * since the two sets of bits are numbered independently.
 */
#include "blink/public/common/input/web_input_event_flags.h"

#include "blink/public/common/input/web_input_event.h"
#include "ui/events/event_constants.h"

namespace ui {

int WebEventModifiersToEventFlags(int modifiers) {
  using blink::WebInputEvent;
  // Modifiers without a row here, such as kIsKeyPad, kIsAutoRepeat and kIsComposing, are dropped
  // from the result.
  static constexpr struct {
    int modifier;
    int flag;
  } kMap[] = {
      {WebInputEvent::kShiftKey, EF_SHIFT_DOWN},
      {WebInputEvent::kControlKey, EF_CONTROL_DOWN},
      {WebInputEvent::kAltKey, EF_ALT_DOWN},
      {WebInputEvent::kMetaKey, EF_COMMAND_DOWN},
      {WebInputEvent::kCapsLockOn, EF_CAPS_LOCK_ON},
      {WebInputEvent::kNumLockOn, EF_NUM_LOCK_ON},
      {WebInputEvent::kLeftButtonDown, EF_LEFT_MOUSE_BUTTON},
      {WebInputEvent::kMiddleButtonDown, EF_MIDDLE_MOUSE_BUTTON},
      {WebInputEvent::kRightButtonDown, EF_RIGHT_MOUSE_BUTTON},
  };
  int flags = EF_NONE;
  for (const auto& entry : kMap) {
    // Each bit is tested by itself, so combinations add up: kShiftKey | kLeftButtonDown gives
    // EF_SHIFT_DOWN | EF_LEFT_MOUSE_BUTTON, and 0 gives EF_NONE.
    if (modifiers & entry.modifier)
      flags |= entry.flag;
  }
  return flags;
}

}  // namespace ui
