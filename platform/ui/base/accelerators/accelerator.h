#ifndef UI_BASE_ACCELERATORS_ACCELERATOR_H_
#define UI_BASE_ACCELERATORS_ACCELERATOR_H_

#include <optional>
#include <string>

#include "ui/events/event_constants.h"
#include "ui/events/keycodes/keyboard_codes.h"

namespace ui {

// A keyboard shortcut: a key, the modifier flags held with it and whether
// it fires on press or release.
class Accelerator {
 public:
  enum class KeyState {
    PRESSED,
    RELEASED,
  };

  // The modifier flags that take part in comparisons.
  static constexpr int kInterestingFlagsMask = EF_SHIFT_DOWN | EF_CONTROL_DOWN |
                                               EF_ALT_DOWN | EF_COMMAND_DOWN |
                                               EF_FUNCTION_DOWN | EF_ALTGR_DOWN;

  Accelerator() = default;
  Accelerator(KeyboardCode key_code,
              int modifiers,
              KeyState key_state = KeyState::PRESSED)
      : key_code_(key_code), key_state_(key_state), modifiers_(modifiers) {}

  KeyboardCode key_code() const { return key_code_; }
  KeyState key_state() const { return key_state_; }
  int modifiers() const { return modifiers_; }

  // The character the key gives with Shift, when the accelerator was named
  // by it; not compared.
  std::optional<char16_t> shifted_char;

  // The text menus show for the shortcut, such as "Ctrl+Shift+Q" (Ctrl,
  // Alt, Shift, Super, then the key); empty without a key.
  std::u16string GetShortcutText() const;

  // Ordered by key state, key code, then the interesting modifier flags.
  bool operator<(const Accelerator& other) const;
  bool operator==(const Accelerator& other) const;

 private:
  KeyboardCode key_code_ = VKEY_UNKNOWN;
  KeyState key_state_ = KeyState::PRESSED;
  int modifiers_ = EF_NONE;
};

}  // namespace ui

#endif  // UI_BASE_ACCELERATORS_ACCELERATOR_H_
