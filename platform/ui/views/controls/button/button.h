/*
 * Pairs a visual state with a click callback for views that act on the mouse. The mouse handlers
 * and OnEnabledChanged() feed SetState(), and subclasses follow along through StateChanged() or by
 * reading GetState() when they paint.
 */
#ifndef UI_VIEWS_CONTROLS_BUTTON_BUTTON_H_
#define UI_VIEWS_CONTROLS_BUTTON_BUTTON_H_

#include <string>

#include "base/functional/callback.h"
#include "ui/views/view.h"

namespace views {

// A view that runs its callback when it is clicked: pressed with the left
// button and released over it.
class Button : public View {
 public:
  enum ButtonState {
    STATE_NORMAL = 0,
    STATE_HOVERED,
    STATE_PRESSED,
    STATE_DISABLED,
    // Sizes the per-state arrays of subclasses, so it must stay last and the values above must
    // stay contiguous from 0.
    STATE_COUNT,
  };
  using PressedCallback = base::RepeatingClosure;

  explicit Button(PressedCallback callback = PressedCallback());
  ~Button() override;

  const char* GetClassName() const override;

  void SetCallback(PressedCallback callback) {
    callback_ = std::move(callback);
  }
  ButtonState GetState() const { return state_; }
  void SetState(ButtonState state);

  // View:
  bool OnMousePressed(const ui::MouseEvent& event) override;
  bool OnMouseDragged(const ui::MouseEvent& event) override;
  void OnMouseReleased(const ui::MouseEvent& event) override;
  void OnMouseEntered(const ui::MouseEvent& event) override;
  void OnMouseExited(const ui::MouseEvent& event) override;

 protected:
  // Runs once state_ holds the new value and before the repaint is scheduled.
  virtual void StateChanged(ButtonState old_state) {}
  void OnEnabledChanged() override;

 private:
  PressedCallback callback_;
  ButtonState state_ = STATE_NORMAL;
};

}  // namespace views

#endif  // UI_VIEWS_CONTROLS_BUTTON_BUTTON_H_
