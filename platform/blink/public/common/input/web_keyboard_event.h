#ifndef BLINK_PUBLIC_COMMON_INPUT_WEB_KEYBOARD_EVENT_H_
#define BLINK_PUBLIC_COMMON_INPUT_WEB_KEYBOARD_EVENT_H_

#include <stddef.h>

#include "blink/public/common/input/web_input_event.h"

namespace blink {

class WebKeyboardEvent : public WebInputEvent {
 public:
  // Room for a short UTF-16 text and its terminating zero.
  static constexpr size_t kTextLengthCap = 4;

  WebKeyboardEvent() = default;
  WebKeyboardEvent(Type type, int modifiers, base::TimeTicks time_stamp)
      : WebInputEvent(type, modifiers, time_stamp) {}

  // The key code of the key (numerically a Windows virtual-key code).
  int windows_key_code = 0;
  // The physical key (ui::DomCode) and its meaning (ui::DomKey).
  int dom_code = 0;
  int dom_key = 0;
  // The text the key types, and the text it would type without modifiers;
  // both zero-terminated.
  char16_t text[kTextLengthCap] = {};
  char16_t unmodified_text[kTextLengthCap] = {};
};

}  // namespace blink

#endif  // BLINK_PUBLIC_COMMON_INPUT_WEB_KEYBOARD_EVENT_H_
