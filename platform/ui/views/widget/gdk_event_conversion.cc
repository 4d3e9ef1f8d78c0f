/*
 * Translates keys, modifiers and mouse buttons between GDK's numbers and the toolkit's, in both
 * directions. The functions keep no state and don't call each other, so they can be used in any
 * order. The two directions aren't exact inverses: several GDK keys share one key code, and the
 * way back picks one of them. GDK_KEY_Shift_R, for instance, becomes VKEY_SHIFT, which becomes
 * GDK_KEY_Shift_L. A new key usually needs an entry in both key switches.
 */
#include "ui/views/widget/gdk_event_conversion.h"

#include <gdk/gdk.h>
#include <gdk/gdkkeysyms.h>

#include "ui/events/event_constants.h"

namespace views {

namespace {

// Arithmetic on key codes yields an int, which C++ doesn't turn back into an enum by itself.
constexpr ui::KeyboardCode Code(int value) {
  return static_cast<ui::KeyboardCode>(value);
}

}  // namespace

// Runs of consecutive key values are mapped by their offset, the rest by the switch. GDK_KEY_c is
// 2 past GDK_KEY_a and so gives VKEY_A + 2, the code of C; GDK_KEY_C gives the same, so the case
// of the letter is lost here and has to be taken from the Shift and Caps Lock flags.
ui::KeyboardCode KeyboardCodeFromGdkKeyval(unsigned keyval) {
  // Letters and digits by their upper-case character.
  if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z)
    return Code(ui::VKEY_A + static_cast<int>(keyval - GDK_KEY_a));
  if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z)
    return Code(ui::VKEY_A + static_cast<int>(keyval - GDK_KEY_A));
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9)
    return Code(ui::VKEY_0 + static_cast<int>(keyval - GDK_KEY_0));
  // Keypad digits keep codes of their own, apart from the digit row: GDK_KEY_KP_5 gives
  // VKEY_NUMPAD0 + 5, not VKEY_0 + 5.
  if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9)
    return Code(ui::VKEY_NUMPAD0 + static_cast<int>(keyval - GDK_KEY_KP_0));
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24)
    return Code(ui::VKEY_F1 + static_cast<int>(keyval - GDK_KEY_F1));
  switch (keyval) {
    case GDK_KEY_BackSpace:
      return ui::VKEY_BACK;
    case GDK_KEY_Tab:
    // X sends this key value in place of Tab when Shift is held; without it, Shift+Tab wouldn't be
    // seen as Tab.
    case GDK_KEY_ISO_Left_Tab:
      return ui::VKEY_TAB;
    case GDK_KEY_Return:
    // The keypad's Enter shares the main key's code, so the two can't be told apart from the
    // result.
    case GDK_KEY_KP_Enter:
      return ui::VKEY_RETURN;
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R:
      return ui::VKEY_SHIFT;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R:
      return ui::VKEY_CONTROL;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
    // Meta counts as Alt, so both names lead to the one menu code.
    case GDK_KEY_Meta_L:
    case GDK_KEY_Meta_R:
      return ui::VKEY_MENU;
    // The key value AltGr has on layouts with a third level of characters.
    case GDK_KEY_ISO_Level3_Shift:
      return ui::VKEY_ALTGR;
    case GDK_KEY_Caps_Lock:
      return ui::VKEY_CAPITAL;
    case GDK_KEY_Escape:
      return ui::VKEY_ESCAPE;
    case GDK_KEY_space:
      return ui::VKEY_SPACE;
    case GDK_KEY_Page_Up:
      return ui::VKEY_PRIOR;
    case GDK_KEY_Page_Down:
      return ui::VKEY_NEXT;
    case GDK_KEY_End:
      return ui::VKEY_END;
    case GDK_KEY_Home:
      return ui::VKEY_HOME;
    case GDK_KEY_Left:
      return ui::VKEY_LEFT;
    case GDK_KEY_Up:
      return ui::VKEY_UP;
    case GDK_KEY_Right:
      return ui::VKEY_RIGHT;
    case GDK_KEY_Down:
      return ui::VKEY_DOWN;
    case GDK_KEY_Print:
      return ui::VKEY_SNAPSHOT;
    case GDK_KEY_Insert:
      return ui::VKEY_INSERT;
    case GDK_KEY_Delete:
      return ui::VKEY_DELETE;
    // Both sides give the left key's code.
    case GDK_KEY_Super_L:
    case GDK_KEY_Super_R:
      return ui::VKEY_LWIN;
    case GDK_KEY_KP_Multiply:
      return ui::VKEY_MULTIPLY;
    case GDK_KEY_KP_Add:
      return ui::VKEY_ADD;
    case GDK_KEY_KP_Subtract:
      return ui::VKEY_SUBTRACT;
    case GDK_KEY_KP_Decimal:
      return ui::VKEY_DECIMAL;
    case GDK_KEY_KP_Divide:
      return ui::VKEY_DIVIDE;
    case GDK_KEY_Num_Lock:
      return ui::VKEY_NUMLOCK;
    case GDK_KEY_Scroll_Lock:
      return ui::VKEY_SCROLL;
    case GDK_KEY_Back:
      return Code(0xA6);  // Browser back.
    case GDK_KEY_Forward:
      return Code(0xA7);  // Browser forward.
    case GDK_KEY_AudioMute:
      return ui::VKEY_VOLUME_MUTE;
    case GDK_KEY_AudioLowerVolume:
      return ui::VKEY_VOLUME_DOWN;
    case GDK_KEY_AudioRaiseVolume:
      return ui::VKEY_VOLUME_UP;
    case GDK_KEY_AudioNext:
      return ui::VKEY_MEDIA_NEXT_TRACK;
    case GDK_KEY_AudioPrev:
      return ui::VKEY_MEDIA_PREV_TRACK;
    case GDK_KEY_AudioStop:
      return ui::VKEY_MEDIA_STOP;
    case GDK_KEY_AudioPlay:
      return ui::VKEY_MEDIA_PLAY_PAUSE;
    // From here on, each pair holds the two characters of one US key, without and with Shift. Both
    // give the same code, so holding Shift doesn't change which key is reported: a colon and a
    // semicolon are both VKEY_OEM_1.
    case GDK_KEY_semicolon:
    case GDK_KEY_colon:
      return ui::VKEY_OEM_1;
    case GDK_KEY_plus:
    case GDK_KEY_equal:
      return ui::VKEY_OEM_PLUS;
    case GDK_KEY_comma:
    case GDK_KEY_less:
      return ui::VKEY_OEM_COMMA;
    case GDK_KEY_minus:
    case GDK_KEY_underscore:
      return ui::VKEY_OEM_MINUS;
    case GDK_KEY_period:
    case GDK_KEY_greater:
      return ui::VKEY_OEM_PERIOD;
    case GDK_KEY_slash:
    case GDK_KEY_question:
      return ui::VKEY_OEM_2;
    case GDK_KEY_grave:
    case GDK_KEY_asciitilde:
      return ui::VKEY_OEM_3;
    case GDK_KEY_bracketleft:
    case GDK_KEY_braceleft:
      return ui::VKEY_OEM_4;
    case GDK_KEY_backslash:
    case GDK_KEY_bar:
      return ui::VKEY_OEM_5;
    case GDK_KEY_bracketright:
    case GDK_KEY_braceright:
      return ui::VKEY_OEM_6;
    case GDK_KEY_apostrophe:
    case GDK_KEY_quotedbl:
      return ui::VKEY_OEM_7;
    default:
      return ui::VKEY_UNKNOWN;
  }
}

// The ranges are tried first, by offset as in KeyboardCodeFromGdkKeyval, then the switch. Shift
// matters for letters, the digit row, Tab and the punctuation keys; keypad and function keys
// ignore it. VKEY_A + 2 gives GDK_KEY_c, or GDK_KEY_C with Shift.
unsigned GdkKeyvalFromKeyboardCode(ui::KeyboardCode key_code, bool shift) {
  const int code = static_cast<int>(key_code);
  if (code >= ui::VKEY_A && code <= ui::VKEY_Z)
    return (shift ? GDK_KEY_A : GDK_KEY_a) + static_cast<unsigned>(code - ui::VKEY_A);
  if (code >= ui::VKEY_NUMPAD0 && code <= ui::VKEY_NUMPAD9)
    return GDK_KEY_KP_0 + static_cast<unsigned>(code - ui::VKEY_NUMPAD0);
  if (code >= ui::VKEY_F1 && code <= ui::VKEY_F24)
    return GDK_KEY_F1 + static_cast<unsigned>(code - ui::VKEY_F1);
  if (code >= ui::VKEY_0 && code <= ui::VKEY_9) {
    if (!shift)
      return GDK_KEY_0 + static_cast<unsigned>(code - ui::VKEY_0);
    // Indexed by the digit, so the list starts with the character above 0, not the one above 1.
    // VKEY_2 with Shift takes index 2, the at sign. The range check above keeps the index within 0
    // to 9.
    static constexpr unsigned kShiftedDigits[] = {
        GDK_KEY_parenright, GDK_KEY_exclam,      GDK_KEY_at,
        GDK_KEY_numbersign, GDK_KEY_dollar,      GDK_KEY_percent,
        GDK_KEY_asciicircum, GDK_KEY_ampersand,  GDK_KEY_asterisk,
        GDK_KEY_parenleft};
    return kShiftedDigits[code - ui::VKEY_0];
  }
  switch (key_code) {
    case ui::VKEY_BACK:
      return GDK_KEY_BackSpace;
    case ui::VKEY_TAB:
      // The counterpart of the ISO_Left_Tab case above: Shift+Tab has its own key value.
      return shift ? GDK_KEY_ISO_Left_Tab : GDK_KEY_Tab;
    case ui::VKEY_RETURN:
      return GDK_KEY_Return;
    // The key code doesn't tell the sides apart, so this and the next modifiers stand for the left
    // key.
    case ui::VKEY_SHIFT:
      return GDK_KEY_Shift_L;
    case ui::VKEY_CONTROL:
      return GDK_KEY_Control_L;
    case ui::VKEY_MENU:
      return GDK_KEY_Alt_L;
    case ui::VKEY_ALTGR:
      return GDK_KEY_ISO_Level3_Shift;
    case ui::VKEY_CAPITAL:
      return GDK_KEY_Caps_Lock;
    case ui::VKEY_ESCAPE:
      return GDK_KEY_Escape;
    case ui::VKEY_SPACE:
      return GDK_KEY_space;
    case ui::VKEY_PRIOR:
      return GDK_KEY_Page_Up;
    case ui::VKEY_NEXT:
      return GDK_KEY_Page_Down;
    case ui::VKEY_END:
      return GDK_KEY_End;
    case ui::VKEY_HOME:
      return GDK_KEY_Home;
    case ui::VKEY_LEFT:
      return GDK_KEY_Left;
    case ui::VKEY_UP:
      return GDK_KEY_Up;
    case ui::VKEY_RIGHT:
      return GDK_KEY_Right;
    case ui::VKEY_DOWN:
      return GDK_KEY_Down;
    case ui::VKEY_SNAPSHOT:
      return GDK_KEY_Print;
    case ui::VKEY_INSERT:
      return GDK_KEY_Insert;
    case ui::VKEY_DELETE:
      return GDK_KEY_Delete;
    case ui::VKEY_LWIN:
      return GDK_KEY_Super_L;
    case ui::VKEY_MULTIPLY:
      return GDK_KEY_KP_Multiply;
    case ui::VKEY_ADD:
      return GDK_KEY_KP_Add;
    case ui::VKEY_SUBTRACT:
      return GDK_KEY_KP_Subtract;
    case ui::VKEY_DECIMAL:
      return GDK_KEY_KP_Decimal;
    case ui::VKEY_DIVIDE:
      return GDK_KEY_KP_Divide;
    case ui::VKEY_NUMLOCK:
      return GDK_KEY_Num_Lock;
    case ui::VKEY_SCROLL:
      return GDK_KEY_Scroll_Lock;
    case ui::VKEY_VOLUME_MUTE:
      return GDK_KEY_AudioMute;
    case ui::VKEY_VOLUME_DOWN:
      return GDK_KEY_AudioLowerVolume;
    case ui::VKEY_VOLUME_UP:
      return GDK_KEY_AudioRaiseVolume;
    case ui::VKEY_MEDIA_NEXT_TRACK:
      return GDK_KEY_AudioNext;
    case ui::VKEY_MEDIA_PREV_TRACK:
      return GDK_KEY_AudioPrev;
    case ui::VKEY_MEDIA_STOP:
      return GDK_KEY_AudioStop;
    case ui::VKEY_MEDIA_PLAY_PAUSE:
      return GDK_KEY_AudioPlay;
    // The punctuation pairs of KeyboardCodeFromGdkKeyval, split again by Shift. A pair changed in
    // one function has to change in the other.
    case ui::VKEY_OEM_1:
      return shift ? GDK_KEY_colon : GDK_KEY_semicolon;
    case ui::VKEY_OEM_PLUS:
      return shift ? GDK_KEY_plus : GDK_KEY_equal;
    case ui::VKEY_OEM_COMMA:
      return shift ? GDK_KEY_less : GDK_KEY_comma;
    case ui::VKEY_OEM_MINUS:
      return shift ? GDK_KEY_underscore : GDK_KEY_minus;
    case ui::VKEY_OEM_PERIOD:
      return shift ? GDK_KEY_greater : GDK_KEY_period;
    case ui::VKEY_OEM_2:
      return shift ? GDK_KEY_question : GDK_KEY_slash;
    case ui::VKEY_OEM_3:
      return shift ? GDK_KEY_asciitilde : GDK_KEY_grave;
    case ui::VKEY_OEM_4:
      return shift ? GDK_KEY_braceleft : GDK_KEY_bracketleft;
    case ui::VKEY_OEM_5:
      return shift ? GDK_KEY_bar : GDK_KEY_backslash;
    case ui::VKEY_OEM_6:
      return shift ? GDK_KEY_braceright : GDK_KEY_bracketright;
    case ui::VKEY_OEM_7:
      return shift ? GDK_KEY_quotedbl : GDK_KEY_apostrophe;
    default:
      // Browser back and forward.
      if (code == 0xA6)
        return GDK_KEY_Back;
      if (code == 0xA7)
        return GDK_KEY_Forward;
      return 0;
  }
}

// Narrower than EventFlagsFromGdkState: Caps Lock, Num Lock, AltGr, Super and the buttons are
// dropped, so a mask taken through both functions can lose bits. EF_SHIFT_DOWN | EF_CAPS_LOCK_ON
// gives just GDK_SHIFT_MASK.
unsigned GdkModifiersFromEventFlags(int flags) {
  unsigned mask = 0;
  if (flags & ui::EF_SHIFT_DOWN)
    mask |= GDK_SHIFT_MASK;
  if (flags & ui::EF_CONTROL_DOWN)
    mask |= GDK_CONTROL_MASK;
  if (flags & ui::EF_ALT_DOWN)
    mask |= GDK_MOD1_MASK;
  return mask;
}

// Each bit is translated by itself, so Control with the left button held gives EF_CONTROL_DOWN |
// EF_LEFT_MOUSE_BUTTON. GDK's state is the one just before the event: that of a button press
// doesn't hold the pressed button yet.
int EventFlagsFromGdkState(unsigned state) {
  int flags = ui::EF_NONE;
  if (state & GDK_SHIFT_MASK)
    flags |= ui::EF_SHIFT_DOWN;
  if (state & GDK_CONTROL_MASK)
    flags |= ui::EF_CONTROL_DOWN;
  if (state & GDK_MOD1_MASK)
    flags |= ui::EF_ALT_DOWN;
  if (state & GDK_SUPER_MASK)
    flags |= ui::EF_COMMAND_DOWN;
  if (state & GDK_LOCK_MASK)
    flags |= ui::EF_CAPS_LOCK_ON;
  // Num Lock is the second modifier on every common X11 keymap.
  if (state & GDK_MOD2_MASK)
    flags |= ui::EF_NUM_LOCK_ON;
  // AltGr sits on the fifth modifier by X convention.
  if (state & GDK_MOD5_MASK)
    flags |= ui::EF_ALTGR_DOWN;
  // GDK counts the middle button as 2 and the right one as 3. It has no state mask for buttons 8
  // and 9, so back and forward can't show up here.
  if (state & GDK_BUTTON1_MASK)
    flags |= ui::EF_LEFT_MOUSE_BUTTON;
  if (state & GDK_BUTTON2_MASK)
    flags |= ui::EF_MIDDLE_MOUSE_BUTTON;
  if (state & GDK_BUTTON3_MASK)
    flags |= ui::EF_RIGHT_MOUSE_BUTTON;
  return flags;
}

// X uses 4 to 7 for scrolling, which is why the side buttons start at 8.
int ButtonFlagFromGdkButton(unsigned button) {
  switch (button) {
    case 1:
      return ui::EF_LEFT_MOUSE_BUTTON;
    case 2:
      return ui::EF_MIDDLE_MOUSE_BUTTON;
    case 3:
      return ui::EF_RIGHT_MOUSE_BUTTON;
    case 8:
      return ui::EF_BACK_MOUSE_BUTTON;
    case 9:
      return ui::EF_FORWARD_MOUSE_BUTTON;
    default:
      return 0;
  }
}

// With several flags set, the first match in this order wins: left and right together give 1.
unsigned GdkButtonFromButtonFlag(int flag) {
  if (flag & ui::EF_LEFT_MOUSE_BUTTON)
    return 1;
  if (flag & ui::EF_MIDDLE_MOUSE_BUTTON)
    return 2;
  if (flag & ui::EF_RIGHT_MOUSE_BUTTON)
    return 3;
  if (flag & ui::EF_BACK_MOUSE_BUTTON)
    return 8;
  if (flag & ui::EF_FORWARD_MOUSE_BUTTON)
    return 9;
  return 0;
}

}  // namespace views
