#ifndef UI_EVENTS_KEYCODES_KEYBOARD_CODE_CONVERSION_H_
#define UI_EVENTS_KEYCODES_KEYBOARD_CODE_CONVERSION_H_

#include "ui/events/keycodes/dom/dom_code.h"
#include "ui/events/keycodes/dom/dom_key.h"
#include "ui/events/keycodes/keyboard_codes.h"

namespace ui {

// The physical key that produces `key_code` on a US keyboard; NONE when no
// key does. Modifier keys map to their left-hand key (AltGr to the right
// Alt key), digit and letter codes to the main block.
DomCode UsLayoutKeyboardCodeToDomCode(KeyboardCode key_code);

// The meaning of the key `dom_code` on a US keyboard under the event flags
// `flags` (Shift and Caps Lock choose the character), with the key code the
// layout gives it. False, leaving both outputs alone, for keys without one.
bool DomCodeToUsLayoutDomKey(DomCode dom_code,
                             int flags,
                             DomKey* dom_key,
                             KeyboardCode* key_code);

}  // namespace ui

#endif  // UI_EVENTS_KEYCODES_KEYBOARD_CODE_CONVERSION_H_
