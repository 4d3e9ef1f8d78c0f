#ifndef UI_EVENTS_KEYCODES_DOM_DOM_CODE_H_
#define UI_EVENTS_KEYCODES_DOM_DOM_CODE_H_

#include <stdint.h>

namespace ui {

// A physical key, numbered by its USB HID usage (page << 16 | usage).
enum class DomCode : uint32_t {
#define DOM_CODE(usb, code, id) id = usb,
#include "ui/events/keycodes/dom/dom_code_data.inc"
#undef DOM_CODE
};

}  // namespace ui

#endif  // UI_EVENTS_KEYCODES_DOM_DOM_CODE_H_
