#ifndef UI_VIEWS_WIDGET_GDK_EVENT_CONVERSION_H_
#define UI_VIEWS_WIDGET_GDK_EVENT_CONVERSION_H_

#include "ui/events/keycodes/keyboard_codes.h"

namespace views {

// The key code of a GDK key value (its meaning on the current layout).
ui::KeyboardCode KeyboardCodeFromGdkKeyval(unsigned keyval);
// Event flags of a GDK modifier state.
int EventFlagsFromGdkState(unsigned state);
// The button flag of GDK button number `button`; 0 for the wheel's.
int ButtonFlagFromGdkButton(unsigned button);
// The GDK button number of a button flag, 0 for none.
unsigned GdkButtonFromButtonFlag(int flag);

}  // namespace views

#endif  // UI_VIEWS_WIDGET_GDK_EVENT_CONVERSION_H_
