#ifndef UI_VIEWS_CONTROLS_BUTTON_MENU_BUTTON_H_
#define UI_VIEWS_CONTROLS_BUTTON_MENU_BUTTON_H_

#include <memory>
#include <string>

#include "base/functional/callback.h"
#include "ui/gfx/font_list.h"
#include "ui/gfx/sk_color.h"
#include "ui/views/controls/button/button.h"

namespace views {

class MenuButton;

// What a menu runner is told of the button its menu belongs to.
class MenuButtonController {
 public:
  explicit MenuButtonController(MenuButton* button) : button_(button) {}
  MenuButtonController(const MenuButtonController&) = delete;
  MenuButtonController& operator=(const MenuButtonController&) = delete;

  MenuButton* button() const { return button_; }

 private:
  MenuButton* const button_;
};

// A button with a text label that opens a menu: it acts when the left
// button goes down on it (not when it comes up) and, while it has the
// focus, on Space, Return or Down. Each state has its text colour; while
// hovered, pressed or focused it shows a highlight of its ink-drop colour.
class MenuButton : public Button {
 public:
  // `event` is the key or mouse event that pressed the button, null for a
  // press without one.
  using PressedCallback = base::RepeatingCallback<void(const ui::Event* event)>;

  MenuButton(PressedCallback callback, const std::u16string& text);
  MenuButton(const MenuButton&) = delete;
  MenuButton& operator=(const MenuButton&) = delete;
  ~MenuButton() override;

  const char* GetClassName() const override;

  const std::u16string& GetText() const { return text_; }
  void SetText(const std::u16string& text);
  void SetTextColor(ButtonState state, SkColor color);
  SkColor GetTextColor(ButtonState state) const { return text_colors_[state]; }
  const gfx::FontList& font_list() const { return font_list_; }
  // The colour of the hover and press highlight.
  void SetInkDropBaseColor(SkColor color);
  MenuButtonController* button_controller() { return &controller_; }

  // Presses the button.
  void Activate(const ui::Event* event);

  // View:
  bool OnMousePressed(const ui::MouseEvent& event) override;
  void OnMouseReleased(const ui::MouseEvent& event) override;
  bool OnKeyPressed(const ui::KeyEvent& event) override;

  // The room around the text.
  static constexpr int kHorizontalPadding = 8;
  static constexpr int kVerticalPadding = 4;

 protected:
  gfx::Size CalculatePreferredSize() const override;
  void OnPaint(gfx::Canvas* canvas) override;
  void OnFocus() override;
  void OnBlur() override;

 private:
  PressedCallback callback_;
  std::u16string text_;
  SkColor text_colors_[STATE_COUNT];
  SkColor ink_drop_color_ = SK_ColorTRANSPARENT;
  gfx::FontList font_list_;
  MenuButtonController controller_{this};
};

}  // namespace views

#endif  // UI_VIEWS_CONTROLS_BUTTON_MENU_BUTTON_H_
