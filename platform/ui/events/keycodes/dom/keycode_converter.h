#ifndef UI_EVENTS_KEYCODES_DOM_KEYCODE_CONVERTER_H_
#define UI_EVENTS_KEYCODES_DOM_KEYCODE_CONVERTER_H_

#include <string>
#include <string_view>

#include "ui/events/keycodes/dom/dom_code.h"
#include "ui/events/keycodes/dom/dom_key.h"

namespace ui {

// The text forms of physical keys and key values, as the web sees them in
// KeyboardEvent.code and KeyboardEvent.key.
class KeycodeConverter {
 public:
  KeycodeConverter() = delete;

  // "KeyA", "Enter", ...; empty for NONE and for values not in the table.
  static std::string DomCodeToCodeString(DomCode dom_code);
  // The name of a named key ("Enter"), the UTF-8 text of any other
  // character key; empty for NONE and for values that are neither.
  static std::string DomKeyToKeyString(DomKey dom_key);
};

}  // namespace ui

#endif  // UI_EVENTS_KEYCODES_DOM_KEYCODE_CONVERTER_H_
