#ifndef UI_BASE_IDLE_IDLE_H_
#define UI_BASE_IDLE_IDLE_H_

namespace ui {

enum IdleState {
  IDLE_STATE_ACTIVE = 0,
  IDLE_STATE_IDLE = 1,
  IDLE_STATE_LOCKED = 2,
  IDLE_STATE_UNKNOWN = 3,
};

// Whole seconds since the user's last input, from the X screen-saver
// extension; 0 without an X display (or without the extension).
int CalculateIdleTime();

// Whether the screen is locked: the session's freedesktop screen saver
// says it is active. Blocks for at most a short D-Bus round trip.
bool CheckIdleStateIsLocked();

// LOCKED when the screen is locked, else IDLE when the idle time is at
// least `idle_threshold` seconds, else ACTIVE.
IdleState CalculateIdleState(int idle_threshold);

}  // namespace ui

#endif  // UI_BASE_IDLE_IDLE_H_
