#include "ui/views/widget/gdk_event_conversion.h"

#include <gdk/gdk.h>
#include <gdk/gdkkeysyms.h>

#include "ui/events/event_constants.h"

namespace views {

namespace {

constexpr ui::KeyboardCode Code(int value) {
  return static_cast<ui::KeyboardCode>(value);
}

}  // namespace

ui::KeyboardCode KeyboardCodeFromGdkKeyval(unsigned keyval) {
  // Letters and digits by their upper-case character.
  if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z)
    return Code(ui::VKEY_A + static_cast<int>(keyval - GDK_KEY_a));
  if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z)
    return Code(ui::VKEY_A + static_cast<int>(keyval - GDK_KEY_A));
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9)
    return Code(ui::VKEY_0 + static_cast<int>(keyval - GDK_KEY_0));
  if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9)
    return Code(ui::VKEY_NUMPAD0 + static_cast<int>(keyval - GDK_KEY_KP_0));
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24)
    return Code(ui::VKEY_F1 + static_cast<int>(keyval - GDK_KEY_F1));
  switch (keyval) {
    case GDK_KEY_BackSpace:
      return ui::VKEY_BACK;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
      return ui::VKEY_TAB;
    case GDK_KEY_Return:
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
    case GDK_KEY_Meta_L:
    case GDK_KEY_Meta_R:
      return ui::VKEY_MENU;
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
  if (state & GDK_MOD5_MASK)
    flags |= ui::EF_ALTGR_DOWN;
  if (state & GDK_BUTTON1_MASK)
    flags |= ui::EF_LEFT_MOUSE_BUTTON;
  if (state & GDK_BUTTON2_MASK)
    flags |= ui::EF_MIDDLE_MOUSE_BUTTON;
  if (state & GDK_BUTTON3_MASK)
    flags |= ui::EF_RIGHT_MOUSE_BUTTON;
  return flags;
}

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
