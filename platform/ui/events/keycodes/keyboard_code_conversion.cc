/*
 * Translates between physical keys and Windows-style key codes as a US keyboard lays them out,
 * using one constant table for both directions. From a key code it finds the physical key; from a
 * physical key and the event flags it finds both the key value and the key code. Each lookup walks
 * the table from the top and stops at the first matching row, so row order decides between rows
 * that share a code. No state is kept between calls.
 */
#include "ui/events/keycodes/keyboard_code_conversion.h"

#include "ui/events/event_constants.h"

namespace ui {

namespace {

// One key of the US layout. A row is either printable, with plain set and named left at NONE, or
// named, with both characters 0; DomCodeToUsLayoutDomKey tells the two apart by plain alone, so a
// printable row must never have 0 there.
struct UsKey {
  DomCode code;
  KeyboardCode key_code;
  // For printable keys the characters without and with Shift; 0 otherwise.
  char16_t plain;
  // Keys that Shift doesn't change, such as Space and the numpad keys, repeat the plain character
  // here, so the lookup needs no special case for them.
  char16_t shifted;
  // For the other keys their named value.
  DomKey::Base named;
};

// Table rows compute codes by offset, as in VKEY_A + 2 for C, and such a sum is an int that
// doesn't convert back to the enum without a cast.
constexpr KeyboardCode Vkey(int value) {
  return static_cast<KeyboardCode>(value);
}

// Builds a row whose key value depends on Shift; plain must not be 0, or the row would be read as
// a named key with the value NONE.
constexpr UsKey Printable(DomCode code,
                          int key_code,
                          char16_t plain,
                          char16_t shifted) {
  return {code, Vkey(key_code), plain, shifted, DomKey::NONE};
}

// Builds a row whose key value is the same whatever the flags. Enter and Tab belong here although
// their values are control characters: the zero characters keep Shift and Caps Lock from being
// applied to them.
constexpr UsKey Named(DomCode code, int key_code, DomKey::Base named) {
  return {code, Vkey(key_code), 0, 0, named};
}

// The first row of a key code is the key that produces it.
constexpr UsKey kUsKeys[] = {
    Printable(DomCode::US_A, VKEY_A + 0, u'a', u'A'),
    Printable(DomCode::US_B, VKEY_A + 1, u'b', u'B'),
    Printable(DomCode::US_C, VKEY_A + 2, u'c', u'C'),
    Printable(DomCode::US_D, VKEY_A + 3, u'd', u'D'),
    Printable(DomCode::US_E, VKEY_A + 4, u'e', u'E'),
    Printable(DomCode::US_F, VKEY_A + 5, u'f', u'F'),
    Printable(DomCode::US_G, VKEY_A + 6, u'g', u'G'),
    Printable(DomCode::US_H, VKEY_A + 7, u'h', u'H'),
    Printable(DomCode::US_I, VKEY_A + 8, u'i', u'I'),
    Printable(DomCode::US_J, VKEY_A + 9, u'j', u'J'),
    Printable(DomCode::US_K, VKEY_A + 10, u'k', u'K'),
    Printable(DomCode::US_L, VKEY_A + 11, u'l', u'L'),
    Printable(DomCode::US_M, VKEY_A + 12, u'm', u'M'),
    Printable(DomCode::US_N, VKEY_A + 13, u'n', u'N'),
    Printable(DomCode::US_O, VKEY_A + 14, u'o', u'O'),
    Printable(DomCode::US_P, VKEY_A + 15, u'p', u'P'),
    Printable(DomCode::US_Q, VKEY_A + 16, u'q', u'Q'),
    Printable(DomCode::US_R, VKEY_A + 17, u'r', u'R'),
    Printable(DomCode::US_S, VKEY_A + 18, u's', u'S'),
    Printable(DomCode::US_T, VKEY_A + 19, u't', u'T'),
    Printable(DomCode::US_U, VKEY_A + 20, u'u', u'U'),
    Printable(DomCode::US_V, VKEY_A + 21, u'v', u'V'),
    Printable(DomCode::US_W, VKEY_A + 22, u'w', u'W'),
    Printable(DomCode::US_X, VKEY_A + 23, u'x', u'X'),
    Printable(DomCode::US_Y, VKEY_A + 24, u'y', u'Y'),
    Printable(DomCode::US_Z, VKEY_A + 25, u'z', u'Z'),
    Printable(DomCode::DIGIT1, VKEY_1, u'1', u'!'),
    Printable(DomCode::DIGIT2, VKEY_2, u'2', u'@'),
    Printable(DomCode::DIGIT3, VKEY_3, u'3', u'#'),
    Printable(DomCode::DIGIT4, VKEY_4, u'4', u'$'),
    Printable(DomCode::DIGIT5, VKEY_5, u'5', u'%'),
    Printable(DomCode::DIGIT6, VKEY_6, u'6', u'^'),
    Printable(DomCode::DIGIT7, VKEY_7, u'7', u'&'),
    Printable(DomCode::DIGIT8, VKEY_8, u'8', u'*'),
    Printable(DomCode::DIGIT9, VKEY_9, u'9', u'('),
    Printable(DomCode::DIGIT0, VKEY_0, u'0', u')'),
    Printable(DomCode::SPACE, VKEY_SPACE, u' ', u' '),
    Printable(DomCode::MINUS, VKEY_OEM_MINUS, u'-', u'_'),
    Printable(DomCode::EQUAL, VKEY_OEM_PLUS, u'=', u'+'),
    Printable(DomCode::BRACKET_LEFT, VKEY_OEM_4, u'[', u'{'),
    Printable(DomCode::BRACKET_RIGHT, VKEY_OEM_6, u']', u'}'),
    Printable(DomCode::BACKSLASH, VKEY_OEM_5, u'\\', u'|'),
    Printable(DomCode::SEMICOLON, VKEY_OEM_1, u';', u':'),
    Printable(DomCode::QUOTE, VKEY_OEM_7, u'\'', u'"'),
    Printable(DomCode::BACKQUOTE, VKEY_OEM_3, u'`', u'~'),
    Printable(DomCode::COMMA, VKEY_OEM_COMMA, u',', u'<'),
    Printable(DomCode::PERIOD, VKEY_OEM_PERIOD, u'.', u'>'),
    Printable(DomCode::SLASH, VKEY_OEM_2, u'/', u'?'),
    Printable(DomCode::NUMPAD0, VKEY_NUMPAD0 + 0, u'0', u'0'),
    Printable(DomCode::NUMPAD1, VKEY_NUMPAD0 + 1, u'1', u'1'),
    Printable(DomCode::NUMPAD2, VKEY_NUMPAD0 + 2, u'2', u'2'),
    Printable(DomCode::NUMPAD3, VKEY_NUMPAD0 + 3, u'3', u'3'),
    Printable(DomCode::NUMPAD4, VKEY_NUMPAD0 + 4, u'4', u'4'),
    Printable(DomCode::NUMPAD5, VKEY_NUMPAD0 + 5, u'5', u'5'),
    Printable(DomCode::NUMPAD6, VKEY_NUMPAD0 + 6, u'6', u'6'),
    Printable(DomCode::NUMPAD7, VKEY_NUMPAD0 + 7, u'7', u'7'),
    Printable(DomCode::NUMPAD8, VKEY_NUMPAD0 + 8, u'8', u'8'),
    Printable(DomCode::NUMPAD9, VKEY_NUMPAD0 + 9, u'9', u'9'),
    Printable(DomCode::NUMPAD_MULTIPLY, VKEY_MULTIPLY, u'*', u'*'),
    Printable(DomCode::NUMPAD_ADD, VKEY_ADD, u'+', u'+'),
    Printable(DomCode::NUMPAD_SUBTRACT, VKEY_SUBTRACT, u'-', u'-'),
    Printable(DomCode::NUMPAD_DECIMAL, VKEY_DECIMAL, u'.', u'.'),
    Printable(DomCode::NUMPAD_DIVIDE, VKEY_DIVIDE, u'/', u'/'),
    Named(DomCode::BACKSPACE, VKEY_BACK, DomKey::BACKSPACE),
    Named(DomCode::TAB, VKEY_TAB, DomKey::TAB),
    Named(DomCode::ENTER, VKEY_RETURN, DomKey::ENTER),
    Named(DomCode::ESCAPE, VKEY_ESCAPE, DomKey::ESCAPE),
    Named(DomCode::DEL, VKEY_DELETE, DomKey::DEL),
    Named(DomCode::SHIFT_LEFT, VKEY_SHIFT, DomKey::SHIFT),
    Named(DomCode::CONTROL_LEFT, VKEY_CONTROL, DomKey::CONTROL),
    Named(DomCode::ALT_LEFT, VKEY_MENU, DomKey::ALT),
    Named(DomCode::META_LEFT, VKEY_LWIN, DomKey::META),
    Named(DomCode::ALT_RIGHT, VKEY_ALTGR, DomKey::ALT_GRAPH),
    Named(DomCode::CAPS_LOCK, VKEY_CAPITAL, DomKey::CAPS_LOCK),
    Named(DomCode::NUM_LOCK, VKEY_NUMLOCK, DomKey::NUM_LOCK),
    Named(DomCode::SCROLL_LOCK, VKEY_SCROLL, DomKey::SCROLL_LOCK),
    Named(DomCode::PAGE_UP, VKEY_PRIOR, DomKey::PAGE_UP),
    Named(DomCode::PAGE_DOWN, VKEY_NEXT, DomKey::PAGE_DOWN),
    Named(DomCode::END, VKEY_END, DomKey::END),
    Named(DomCode::HOME, VKEY_HOME, DomKey::HOME),
    Named(DomCode::ARROW_LEFT, VKEY_LEFT, DomKey::ARROW_LEFT),
    Named(DomCode::ARROW_UP, VKEY_UP, DomKey::ARROW_UP),
    Named(DomCode::ARROW_RIGHT, VKEY_RIGHT, DomKey::ARROW_RIGHT),
    Named(DomCode::ARROW_DOWN, VKEY_DOWN, DomKey::ARROW_DOWN),
    Named(DomCode::PRINT_SCREEN, VKEY_SNAPSHOT, DomKey::PRINT_SCREEN),
    Named(DomCode::INSERT, VKEY_INSERT, DomKey::INSERT),
    Named(DomCode::F1, VKEY_F1 + 0, DomKey::F1),
    Named(DomCode::F2, VKEY_F1 + 1, DomKey::F2),
    Named(DomCode::F3, VKEY_F1 + 2, DomKey::F3),
    Named(DomCode::F4, VKEY_F1 + 3, DomKey::F4),
    Named(DomCode::F5, VKEY_F1 + 4, DomKey::F5),
    Named(DomCode::F6, VKEY_F1 + 5, DomKey::F6),
    Named(DomCode::F7, VKEY_F1 + 6, DomKey::F7),
    Named(DomCode::F8, VKEY_F1 + 7, DomKey::F8),
    Named(DomCode::F9, VKEY_F1 + 8, DomKey::F9),
    Named(DomCode::F10, VKEY_F1 + 9, DomKey::F10),
    Named(DomCode::F11, VKEY_F1 + 10, DomKey::F11),
    Named(DomCode::F12, VKEY_F1 + 11, DomKey::F12),
    Named(DomCode::F13, VKEY_F1 + 12, DomKey::F13),
    Named(DomCode::F14, VKEY_F1 + 13, DomKey::F14),
    Named(DomCode::F15, VKEY_F1 + 14, DomKey::F15),
    Named(DomCode::F16, VKEY_F1 + 15, DomKey::F16),
    Named(DomCode::F17, VKEY_F1 + 16, DomKey::F17),
    Named(DomCode::F18, VKEY_F1 + 17, DomKey::F18),
    Named(DomCode::F19, VKEY_F1 + 18, DomKey::F19),
    Named(DomCode::F20, VKEY_F1 + 19, DomKey::F20),
    Named(DomCode::F21, VKEY_F1 + 20, DomKey::F21),
    Named(DomCode::F22, VKEY_F1 + 21, DomKey::F22),
    Named(DomCode::F23, VKEY_F1 + 22, DomKey::F23),
    Named(DomCode::F24, VKEY_F1 + 23, DomKey::F24),
    Named(DomCode::VOLUME_MUTE, VKEY_VOLUME_MUTE, DomKey::AUDIO_VOLUME_MUTE),
    Named(DomCode::VOLUME_DOWN, VKEY_VOLUME_DOWN, DomKey::AUDIO_VOLUME_DOWN),
    Named(DomCode::VOLUME_UP, VKEY_VOLUME_UP, DomKey::AUDIO_VOLUME_UP),
    Named(DomCode::MEDIA_TRACK_NEXT,
          VKEY_MEDIA_NEXT_TRACK,
          DomKey::MEDIA_TRACK_NEXT),
    Named(DomCode::MEDIA_TRACK_PREVIOUS,
          VKEY_MEDIA_PREV_TRACK,
          DomKey::MEDIA_TRACK_PREVIOUS),
    Named(DomCode::MEDIA_STOP, VKEY_MEDIA_STOP, DomKey::MEDIA_STOP),
    Named(DomCode::MEDIA_PLAY_PAUSE,
          VKEY_MEDIA_PLAY_PAUSE,
          DomKey::MEDIA_PLAY_PAUSE),
};

// Expects the unshifted character of a row, hence lower case only: u'A' gives false, as do digits
// and punctuation, which Caps Lock must leave alone.
bool IsLetter(char16_t c) {
  return c >= u'a' && c <= u'z';
}

}  // namespace

// Picks one physical key for a key code, even where a keyboard has two: VKEY_SHIFT gives
// SHIFT_LEFT. Digits stay apart, since VKEY_1 gives DIGIT1 while VKEY_NUMPAD0 + 1 gives NUMPAD1. A
// code without a row gives NONE.
DomCode UsLayoutKeyboardCodeToDomCode(KeyboardCode key_code) {
  // An unknown code stands for no particular key, so it is never matched against the rows.
  if (key_code == VKEY_UNKNOWN)
    return DomCode::NONE;
  // The first match wins, so a second row for the same key code has no effect here; put the
  // preferred physical key first when adding one.
  for (const UsKey& key : kUsKeys) {
    if (key.key_code == key_code)
      return key.code;
  }
  return DomCode::NONE;
}

// Writes both outputs and returns true when the key has a row; otherwise returns false and leaves
// them untouched, so callers must check the result before reading them. Of the flags only Shift
// and Caps Lock count: US_C with Control still gives 'c', not a control character, and numpad
// digits give digits whatever Num Lock says.
bool DomCodeToUsLayoutDomKey(DomCode dom_code,
                             int flags,
                             DomKey* dom_key,
                             KeyboardCode* key_code) {
  if (dom_code == DomCode::NONE)
    return false;
  for (const UsKey& key : kUsKeys) {
    // Matches on the physical key alone, so a right-hand Shift key finds nothing here: the table
    // lists just the left one.
    if (key.code != dom_code)
      continue;
    // Worked through for US_A: Shift gives 'A', Caps Lock gives 'A', and both together cancel out
    // to 'a'. DIGIT1 with Caps Lock stays '1' and turns into '!' with Shift, whether or not Caps
    // Lock is on.
    if (key.plain) {
      bool shift = (flags & EF_SHIFT_DOWN) != 0;
      // Caps Lock turns Shift around for letters only.
      if (IsLetter(key.plain) && (flags & EF_CAPS_LOCK_ON))
        shift = !shift;
      *dom_key = DomKey::FromCharacter(shift ? key.shifted : key.plain);
    } else {
      *dom_key = DomKey(key.named);
    }
    *key_code = key.key_code;
    // The key code is the same for both characters of a key: 'a' and 'A' each come with VKEY_A.
    return true;
  }
  // Reached for physical keys that the table doesn't list.
  return false;
}

}  // namespace ui
