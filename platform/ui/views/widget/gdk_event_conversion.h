#ifndef UI_VIEWS_WIDGET_GDK_EVENT_CONVERSION_H_
#define UI_VIEWS_WIDGET_GDK_EVENT_CONVERSION_H_

#include "ui/events/keycodes/keyboard_codes.h"

namespace views {

// The key code of a GDK key value (its meaning on the current layout).
ui::KeyboardCode KeyboardCodeFromGdkKeyval(unsigned keyval);
// The GDK key value (X keysym) of a key code on a US layout, as the key
// gives it without Shift (lower-case letters) or with it; 0 for key codes
// no key value stands for.
unsigned GdkKeyvalFromKeyboardCode(ui::KeyboardCode key_code, bool shift);
// The GDK modifier mask of event flags: Shift, Control and Alt only.
unsigned GdkModifiersFromEventFlags(int flags);
// Event flags of a GDK modifier state.
int EventFlagsFromGdkState(unsigned state);
// The button flag of GDK button number `button`; 0 for the wheel's.
int ButtonFlagFromGdkButton(unsigned button);
// The GDK button number of a button flag, 0 for none.
unsigned GdkButtonFromButtonFlag(int flag);

}  // namespace views

#endif  // UI_VIEWS_WIDGET_GDK_EVENT_CONVERSION_H_
