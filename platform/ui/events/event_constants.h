/*
 * Gives event state, modifier keys, locks and mouse buttons one bit apiece, so a single int holds
 * any mix of them: Shift with the left button is 2 | 2048 = 2050, and flags & EF_SHIFT_DOWN tests
 * one.
 */
#ifndef UI_EVENTS_EVENT_CONSTANTS_H_
#define UI_EVENTS_EVENT_CONSTANTS_H_

namespace ui {

// Modifier and mouse-button flags of native events and accelerators.
enum EventFlags {
  EF_NONE = 0,
  EF_IS_SYNTHESIZED = 1 << 0,
  EF_SHIFT_DOWN = 1 << 1,
  EF_CONTROL_DOWN = 1 << 2,
  EF_ALT_DOWN = 1 << 3,
  EF_COMMAND_DOWN = 1 << 4,
  EF_FUNCTION_DOWN = 1 << 5,
  EF_ALTGR_DOWN = 1 << 6,
  EF_MOD3_DOWN = 1 << 7,
  EF_NUM_LOCK_ON = 1 << 8,
  EF_CAPS_LOCK_ON = 1 << 9,
  EF_SCROLL_LOCK_ON = 1 << 10,
  EF_LEFT_MOUSE_BUTTON = 1 << 11,
  EF_MIDDLE_MOUSE_BUTTON = 1 << 12,
  EF_RIGHT_MOUSE_BUTTON = 1 << 13,
  EF_BACK_MOUSE_BUTTON = 1 << 14,
  EF_FORWARD_MOUSE_BUTTON = 1 << 15,
};

}  // namespace ui

#endif  // UI_EVENTS_EVENT_CONSTANTS_H_
