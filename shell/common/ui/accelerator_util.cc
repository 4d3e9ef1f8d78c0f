/*
 * Parses a shortcut string one "+"-separated name at a time, gathering modifiers as flag bits and
 * keeping the last other code as the key, and fills the caller's accelerator once a key is known.
 */
#include "shell/common/ui/accelerator_util.h"

#include <optional>
#include <string>

#include "base/logging.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"
#include "shell/common/keyboard_util.h"

namespace accelerator_util {

bool StringToAccelerator(std::string_view shortcut,
                         ui::Accelerator* accelerator) {
  if (!base::IsStringASCII(shortcut)) {
    LOG(ERROR) << "The accelerator string can only contain ASCII characters, "
                  "invalid string: \""
               << shortcut << "\"";
    return false;
  }

  int modifiers = ui::EF_NONE;
  ui::KeyboardCode key = ui::VKEY_UNKNOWN;
  std::optional<char16_t> shifted_char;
  // Empty pieces are dropped, so "+" cannot name itself as a key: "A++" yields the single token
  // "A".
  for (std::string_view token : base::SplitStringPiece(
           shortcut, "+", base::TRIM_WHITESPACE, base::SPLIT_WANT_NONEMPTY)) {
    ui::KeyboardCode code =
        kestrune::KeyboardCodeFromName(token, &shifted_char);
    if (shifted_char)
      modifiers |= ui::EF_SHIFT_DOWN;
    switch (code) {
      case ui::VKEY_SHIFT:
        modifiers |= ui::EF_SHIFT_DOWN;
        break;
      case ui::VKEY_CONTROL:
        modifiers |= ui::EF_CONTROL_DOWN;
        break;
      case ui::VKEY_MENU:
        modifiers |= ui::EF_ALT_DOWN;
        break;
      case ui::VKEY_COMMAND:
        modifiers |= ui::EF_COMMAND_DOWN;
        break;
      case ui::VKEY_ALTGR:
        modifiers |= ui::EF_ALTGR_DOWN;
        break;
      default:
        // A later name replaces an earlier one, so of two keys the second counts, and an unknown
        // code after a key makes the parse fail.
        key = code;
    }
  }

  if (key == ui::VKEY_UNKNOWN) {
    LOG(WARNING) << shortcut << " doesn't contain a valid key";
    return false;
  }

  *accelerator = ui::Accelerator(key, modifiers);
  // Set after the assignment above, which would otherwise overwrite it.
  accelerator->shifted_char = shifted_char;
  return true;
}

}  // namespace accelerator_util
