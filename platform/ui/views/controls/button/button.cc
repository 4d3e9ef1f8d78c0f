/*
 * Turns mouse events into button states and runs the callback when the left button's release lands
 * inside the bounds. State changes pass through SetState(), which stores the new state, tells
 * subclasses and then schedules a repaint.
 */
#include "ui/views/controls/button/button.h"

#include <utility>

namespace views {

Button::Button(PressedCallback callback) : callback_(std::move(callback)) {
  SetAccessibleRole(ax::mojom::Role::kButton);
}

Button::~Button() = default;

const char* Button::GetClassName() const {
  return "Button";
}

void Button::SetState(ButtonState state) {
  // Drag events repeat the same state many times; stopping here spares subclasses and the screen
  // the duplicates.
  if (state == state_)
    return;
  const ButtonState old_state = state_;
  state_ = state;
  StateChanged(old_state);
  SchedulePaint();
}

bool Button::OnMousePressed(const ui::MouseEvent& event) {
  if (!GetEnabled() || !event.IsOnlyLeftMouseButton())
    return false;
  SetState(STATE_PRESSED);
  return true;
}

bool Button::OnMouseDragged(const ui::MouseEvent& event) {
  if (GetEnabled())
    SetState(HitTestPoint(event.location()) ? STATE_PRESSED : STATE_NORMAL);
  return true;
}

void Button::OnMouseReleased(const ui::MouseEvent& event) {
  if (!GetEnabled())
    return;
  const bool inside = HitTestPoint(event.location());
  // The state has to settle before the callback, because no member may be touched after it.
  SetState(inside ? STATE_HOVERED : STATE_NORMAL);
  // The callback may delete the button.
  if (inside && callback_)
    callback_.Run();
}

void Button::OnMouseEntered(const ui::MouseEvent& event) {
  // A press in progress keeps its state; drag and release settle it.
  if (GetEnabled() && state_ != STATE_PRESSED)
    SetState(STATE_HOVERED);
}

void Button::OnMouseExited(const ui::MouseEvent& event) {
  if (GetEnabled() && state_ != STATE_PRESSED)
    SetState(STATE_NORMAL);
}

void Button::OnEnabledChanged() {
  SetState(GetEnabled() ? STATE_NORMAL : STATE_DISABLED);
}

}  // namespace views
