#ifndef BLINK_PUBLIC_COMMON_INPUT_WEB_INPUT_EVENT_FLAGS_H_
#define BLINK_PUBLIC_COMMON_INPUT_WEB_INPUT_EVENT_FLAGS_H_

namespace ui {

// The native event flags (ui::EventFlags) of a page event's modifier bits
// (blink::WebInputEvent::Modifiers).
int WebEventModifiersToEventFlags(int modifiers);

}  // namespace ui

#endif  // BLINK_PUBLIC_COMMON_INPUT_WEB_INPUT_EVENT_FLAGS_H_
