#ifndef UI_EVENTS_KEYCODES_DOM_DOM_KEY_H_
#define UI_EVENTS_KEYCODES_DOM_DOM_KEY_H_

#include <stdint.h>

namespace ui {

// The meaning of a key press: either a Unicode character (its code point is
// the value) or a named key (a value with kNamedKeyFlag set, not a valid
// code point). Backspace, Tab, Enter, Escape and Delete are named keys whose
// value is the control character they type. 0 is "no key".
class DomKey {
 public:
  using Base = int32_t;

  static constexpr Base kNamedKeyFlag = 0x01000000;

  static constexpr Base NONE = 0;

  // Positions of the named keys in their table.
  enum NamedKeyIndex : Base {
#define DOM_KEY_UNI(name, id, code_point)
#define DOM_KEY(name, id) id##_INDEX,
#include "ui/events/keycodes/dom/dom_key_data.inc"
#undef DOM_KEY
#undef DOM_KEY_UNI
    kNamedKeyCount,
  };

#define DOM_KEY_UNI(name, id, code_point) static constexpr Base id = code_point;
#define DOM_KEY(name, id) static constexpr Base id = kNamedKeyFlag + id##_INDEX;
#include "ui/events/keycodes/dom/dom_key_data.inc"
#undef DOM_KEY
#undef DOM_KEY_UNI

  constexpr DomKey() = default;
  constexpr DomKey(Base value) : value_(value) {}  // NOLINT(runtime/explicit)

  // A character key; code points outside Unicode give NONE.
  static constexpr DomKey FromCharacter(int32_t character) {
    return character > 0 && character <= 0x10FFFF ? DomKey(character)
                                                  : DomKey(NONE);
  }

  // Keys compare and switch as their values.
  // NOLINTNEXTLINE(google-explicit-constructor)
  constexpr operator Base() const {
    return value_;
  }
  constexpr bool IsCharacter() const {
    return value_ > 0 && value_ <= 0x10FFFF;
  }
  // The code point of a character key; 0 for anything else.
  constexpr int32_t ToCharacter() const {
    return IsCharacter() ? value_ : 0;
  }

 private:
  Base value_ = NONE;
};

}  // namespace ui

#endif  // UI_EVENTS_KEYCODES_DOM_DOM_KEY_H_
