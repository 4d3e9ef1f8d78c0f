/*
 * Draws a menu-bar button whose mnemonic letter can be underlined. The constructor splits the
 * label into text and mnemonic and measures the underline's offsets once, with the font of that
 * moment; OnPaint() only shifts them to where the centred text lies. SetMnemonicVisible() decides
 * whether the line is drawn.
 */
#include "shell/browser/ui/views/submenu_button.h"

#include <utility>

#include "ui/base/mnemonic_util.h"
#include "ui/gfx/canvas.h"

namespace kestrune {

namespace {

// The ink drop's colour: the background blended toward the colour that
// stands out most on it.
SkColor BlendTowardMaxContrast(SkColor color, unsigned alpha) {
  const double luminance = (0.2126 * SkColorGetR(color) +
                            0.7152 * SkColorGetG(color) +
                            0.0722 * SkColorGetB(color)) /
                           255.0;
  // Light backgrounds blend toward black, the rest toward white. At alpha 0x81 (129), white gives
  // 255 * 126 / 255 = 126 per channel and black gives 129.
  const unsigned target = luminance > 0.5 ? 0 : 255;
  auto blend = [&](unsigned channel) {
    return static_cast<unsigned>(
        (channel * (255 - alpha) + target * alpha) / 255);
  };
  return SkColorSetARGB(0xFF, blend(SkColorGetR(color)),
                        blend(SkColorGetG(color)), blend(SkColorGetB(color)));
}

}  // namespace

SubmenuButton::SubmenuButton(PressedCallback callback,
                             const std::u16string& label,
                             SkColor background_color)
    : views::MenuButton(std::move(callback), u""),
      background_color_(background_color) {
  const ui::Mnemonic mnemonic = ui::LocateAndRemoveAcceleratorChar(label);
  SetText(mnemonic.text);
  SetAccessibleName(mnemonic.text);
  // The position is an optional, so a mnemonic on the first letter, at position 0, passes too.
  if (mnemonic.position && mnemonic.span) {
    char16_t key = mnemonic.text[*mnemonic.position];
    if (key >= u'a' && key <= u'z')
      key = static_cast<char16_t>(key - u'a' + u'A');
    mnemonic_ = key;
    // For "Edit" with its mnemonic at position 1, the line runs from the width of "E" to the width
    // of "Ed".
    underline_start_ =
        font_list().GetStringSize(mnemonic.text.substr(0, *mnemonic.position))
            .width();
    underline_end_ =
        font_list()
            .GetStringSize(
                mnemonic.text.substr(0, *mnemonic.position + mnemonic.span))
            .width();
    const gfx::Size text_size = font_list().GetStringSize(mnemonic.text);
    text_width_ = text_size.width();
    text_height_ = text_size.height();
  }
  SetInkDropBaseColor(BlendTowardMaxContrast(background_color_, 0x81));
}

SubmenuButton::~SubmenuButton() = default;

const char* SubmenuButton::GetClassName() const {
  return "SubmenuButton";
}

void SubmenuButton::SetMnemonicVisible(bool visible) {
  if (show_underline_ == visible)
    return;
  show_underline_ = visible;
  SchedulePaint();
}

void SubmenuButton::SetUnderlineColor(SkColor color) {
  underline_color_ = color;
}

void SubmenuButton::OnPaint(gfx::Canvas* canvas) {
  // The label is painted first so that the line lies on top of it.
  views::MenuButton::OnPaint(canvas);
  // Both offsets stay 0 without a mnemonic, so there is nothing to draw.
  if (!show_underline_ || underline_start_ == underline_end_)
    return;
  // Assumes a centred label: a 40 pixel text in a 60 pixel button starts at 10.
  const int padding = (width() - text_width_) / 2;
  // Two pixels above the text's bottom edge: heights of 16 and 25 give 41 / 2 - 2 = 18.
  const int y = (text_height_ + height()) / 2 - 2;
  canvas->DrawRect(gfx::Rect(underline_start_ + padding, y,
                             underline_end_ - underline_start_, 1),
                   underline_color_);
}

}  // namespace kestrune
