#ifndef SHELL_COMMON_KEYBOARD_UTIL_H_
#define SHELL_COMMON_KEYBOARD_UTIL_H_

#include <optional>
#include <string_view>

#include "ui/events/keycodes/keyboard_codes.h"

namespace kestrune {

// The key code of an accelerator key name ("a", "+", "Plus", "F5",
// "CmdOrCtrl"...), case-insensitively, on a US layout. Shifted symbols
// ("!", "+", "{"...) give the code of their key and themselves as
// *shifted_char; every other key leaves *shifted_char empty. Unknown names
// log a warning and give VKEY_UNKNOWN.
ui::KeyboardCode KeyboardCodeFromName(std::string_view name,
                                      std::optional<char16_t>* shifted_char);

}  // namespace kestrune

#endif  // SHELL_COMMON_KEYBOARD_UTIL_H_
