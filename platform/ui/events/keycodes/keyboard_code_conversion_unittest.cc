/*
 * Checks the US keyboard layout tables in both directions and the strings that key values turn
 * into. The first test sends each key code through UsLayoutKeyboardCodeToDomCode, then feeds the
 * physical key it gets back, with the row's flags, to DomCodeToUsLayoutDomKey, which must return
 * to the same key code. The second test skips the layout and checks single DomKey values.
 */
#include "ui/events/keycodes/keyboard_code_conversion.h"

#include <string>

#include "gtest/gtest.h"
#include "ui/events/event_constants.h"
#include "ui/events/keycodes/dom/keycode_converter.h"

namespace ui {
namespace {

TEST(KeyboardCodeConversionTest, UsLayout) {
  struct Case {
    // An int, so that rows can hold sums such as VKEY_NUMPAD0 + 7 and the bare 0xFF; the loop
    // casts it back to KeyboardCode.
    int key_code;
    const char* code;
    int flags;
    const char* key;  // nullptr: no key value.
  } cases[] = {
      {VKEY_A, "KeyA", 0, "a"},
      {VKEY_A, "KeyA", EF_SHIFT_DOWN, "A"},
      {VKEY_A, "KeyA", EF_CAPS_LOCK_ON, "A"},
      {VKEY_A, "KeyA", EF_CAPS_LOCK_ON | EF_SHIFT_DOWN, "a"},
      // Caps Lock does not shift digits and symbols.
      {VKEY_1, "Digit1", EF_CAPS_LOCK_ON, "1"},
      {VKEY_1, "Digit1", EF_SHIFT_DOWN, "!"},
      {VKEY_0, "Digit0", EF_SHIFT_DOWN, ")"},
      {VKEY_OEM_PLUS, "Equal", 0, "="},
      {VKEY_OEM_PLUS, "Equal", EF_SHIFT_DOWN, "+"},
      {VKEY_OEM_7, "Quote", EF_SHIFT_DOWN, "\""},
      {VKEY_OEM_3, "Backquote", EF_SHIFT_DOWN, "~"},
      {VKEY_SPACE, "Space", EF_CONTROL_DOWN, " "},
      {VKEY_NUMPAD0 + 7, "Numpad7", 0, "7"},
      {VKEY_DIVIDE, "NumpadDivide", EF_SHIFT_DOWN, "/"},
      {VKEY_RETURN, "Enter", 0, "Enter"},
      {VKEY_BACK, "Backspace", 0, "Backspace"},
      {VKEY_DELETE, "Delete", 0, "Delete"},
      {VKEY_SHIFT, "ShiftLeft", 0, "Shift"},
      {VKEY_CONTROL, "ControlLeft", 0, "Control"},
      {VKEY_MENU, "AltLeft", 0, "Alt"},
      {VKEY_COMMAND, "MetaLeft", 0, "Meta"},
      {VKEY_ALTGR, "AltRight", 0, "AltGraph"},
      {VKEY_PRIOR, "PageUp", 0, "PageUp"},
      {VKEY_SNAPSHOT, "PrintScreen", 0, "PrintScreen"},
      {VKEY_F1 + 23, "F24", 0, "F24"},
      {VKEY_VOLUME_UP, "AudioVolumeUp", 0, "AudioVolumeUp"},
      {VKEY_MEDIA_PLAY_PAUSE, "MediaPlayPause", 0, "MediaPlayPause"},
      {VKEY_UNKNOWN, "", 0, nullptr},
      {0xFF, "", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key_code);
    DomCode code =
        UsLayoutKeyboardCodeToDomCode(static_cast<KeyboardCode>(c.key_code));
    EXPECT_EQ(c.code, KeycodeConverter::DomCodeToCodeString(code));
    // Both outputs start at values that no row expects, so a failed lookup that still wrote to one
    // of them shows up in the else branch below.
    DomKey key = DomKey::F1;
    KeyboardCode key_code = VKEY_ESCAPE;
    // ASSERT ends the whole test at the first mismatch, since the checks below depend on whether
    // the lookup succeeded.
    ASSERT_EQ(c.key != nullptr,
              DomCodeToUsLayoutDomKey(code, c.flags, &key, &key_code));
    if (c.key) {
      EXPECT_EQ(c.key, KeycodeConverter::DomKeyToKeyString(key));
      EXPECT_EQ(c.key_code, key_code);
    } else {
      EXPECT_EQ(DomKey(DomKey::F1), key);
      EXPECT_EQ(VKEY_ESCAPE, key_code);
    }
  }
}

TEST(KeyboardCodeConversionTest, KeyStrings) {
  struct Case {
    DomKey key;
    // Follows the value and not the text: Enter, Tab and Escape count as characters although their
    // text is a name. 0x110000 does not, being one past the last Unicode code point, 0x10FFFF.
    bool is_character;
    const char* text;
  } cases[] = {
      {DomKey::FromCharacter('q'), true, "q"},
      {DomKey::FromCharacter(0xE9), true, "\xC3\xA9"},
      {DomKey::FromCharacter(0x1F600), true, "\xF0\x9F\x98\x80"},
      // Named keys that type a control character.
      {DomKey::ENTER, true, "Enter"},
      {DomKey::FromCharacter('\t'), true, "Tab"},
      {DomKey::ESCAPE, true, "Escape"},
      {DomKey::ARROW_UP, false, "ArrowUp"},
      {DomKey::UNIDENTIFIED, false, "Unidentified"},
      {DomKey::NONE, false, ""},
      {DomKey::FromCharacter(0x110000), false, ""},
      {DomKey(DomKey::kNamedKeyFlag + DomKey::kNamedKeyCount), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    EXPECT_EQ(c.is_character, c.key.IsCharacter());
    EXPECT_EQ(c.text, KeycodeConverter::DomKeyToKeyString(c.key));
  }
}

}  // namespace
}  // namespace ui
