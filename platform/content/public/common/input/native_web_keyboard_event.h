#ifndef CONTENT_PUBLIC_COMMON_INPUT_NATIVE_WEB_KEYBOARD_EVENT_H_
#define CONTENT_PUBLIC_COMMON_INPUT_NATIVE_WEB_KEYBOARD_EVENT_H_

#include "blink/public/common/input/web_keyboard_event.h"

namespace content {

// A keyboard event on its way between the window system and a page.
struct NativeWebKeyboardEvent : blink::WebKeyboardEvent {
  NativeWebKeyboardEvent() = default;
  NativeWebKeyboardEvent(Type type, int modifiers, base::TimeTicks time_stamp)
      : blink::WebKeyboardEvent(type, modifiers, time_stamp) {}

  // Not handed back to the window when the page does not handle it.
  bool skip_if_unhandled = false;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_COMMON_INPUT_NATIVE_WEB_KEYBOARD_EVENT_H_
