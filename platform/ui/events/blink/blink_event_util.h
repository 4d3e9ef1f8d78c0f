#ifndef UI_EVENTS_BLINK_BLINK_EVENT_UTIL_H_
#define UI_EVENTS_BLINK_BLINK_EVENT_UTIL_H_

namespace ui {

// The native event flags (ui::EventFlags) of a page event's modifier bits
// (blink::WebInputEvent::Modifiers).
int WebEventModifiersToEventFlags(int modifiers);

}  // namespace ui

#endif  // UI_EVENTS_BLINK_BLINK_EVENT_UTIL_H_
