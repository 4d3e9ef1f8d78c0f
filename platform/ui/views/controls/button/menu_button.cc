/*
 * Runs a menu callback on the press or on a key, and paints a text label with a translucent
 * highlight behind it. Mouse and keyboard both end in Activate(), which passes the triggering
 * event on. The base class is built with its empty default callback, so the callback kept here is
 * the one that runs.
 */
#include "ui/views/controls/button/menu_button.h"

#include <utility>

#include "ui/gfx/canvas.h"

namespace views {

namespace {

// The highlight's opacity over the button's background.
constexpr unsigned kHighlightAlpha = 0x40;

}  // namespace

MenuButton::MenuButton(PressedCallback callback, const std::u16string& text)
    : callback_(std::move(callback)), text_(text) {
  // The array has no initialiser of its own, so each state needs a colour before the first paint.
  for (SkColor& color : text_colors_)
    color = SK_ColorBLACK;
}

MenuButton::~MenuButton() = default;

const char* MenuButton::GetClassName() const {
  return "MenuButton";
}

void MenuButton::SetText(const std::u16string& text) {
  text_ = text;
  PreferredSizeChanged();
  SchedulePaint();
}

void MenuButton::SetTextColor(ButtonState state, SkColor color) {
  if (text_colors_[state] == color)
    return;
  text_colors_[state] = color;
  SchedulePaint();
}

void MenuButton::SetInkDropBaseColor(SkColor color) {
  ink_drop_color_ = color;
  SchedulePaint();
}

void MenuButton::Activate(const ui::Event* event) {
  if (!GetEnabled())
    return;
  // The callback may delete the button.
  if (callback_) {
    // The local copy keeps the callback alive while it runs, even if the button and its member are
    // destroyed.
    PressedCallback callback = callback_;
    callback.Run(event);
  }
}

bool MenuButton::OnMousePressed(const ui::MouseEvent& event) {
  if (!GetEnabled() || !event.IsOnlyLeftMouseButton())
    return false;
  // Nothing after this may touch the button.
  Activate(&event);
  return true;
}

void MenuButton::OnMouseReleased(const ui::MouseEvent& event) {
  // Only the hover state is updated here, since the press already ran the callback.
  if (GetEnabled())
    SetState(HitTestPoint(event.location()) ? STATE_HOVERED : STATE_NORMAL);
}

bool MenuButton::OnKeyPressed(const ui::KeyEvent& event) {
  switch (event.key_code()) {
    case ui::VKEY_SPACE:
    case ui::VKEY_RETURN:
    case ui::VKEY_DOWN:
      Activate(&event);
      return true;
    default:
      return false;
  }
}

gfx::Size MenuButton::CalculatePreferredSize() const {
  const gfx::Size text = font_list_.GetStringSize(text_);
  // Text measuring 40 by 16 gives 40 + 2 * 8 = 56 by 16 + 2 * 4 = 24.
  return gfx::Size(text.width() + 2 * kHorizontalPadding,
                   text.height() + 2 * kVerticalPadding);
}

void MenuButton::OnPaint(gfx::Canvas* canvas) {
  const ButtonState state = GetState();
  if (state == STATE_HOVERED || state == STATE_PRESSED || HasFocus()) {
    canvas->DrawRect(GetLocalBounds(),
                     SkColorSetA(ink_drop_color_, kHighlightAlpha));
  }
  canvas->DrawStringRect(text_, font_list_, text_colors_[state],
                         GetLocalBounds(), /*center=*/true);
}

void MenuButton::OnFocus() {
  // The highlight depends on HasFocus(), so gaining focus changes what is painted.
  SchedulePaint();
}

void MenuButton::OnBlur() {
  SchedulePaint();
}

}  // namespace views
