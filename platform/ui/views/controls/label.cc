/*
 * Measures and paints a string with the label's font inside its insets. Changes to the text or
 * font alter the preferred size and so ask for layout as well as a repaint; colour and alignment
 * only repaint.
 */
#include "ui/views/controls/label.h"

#include "ui/gfx/canvas.h"

namespace views {

Label::Label() = default;

Label::Label(const std::u16string& text) : text_(text) {}

Label::~Label() = default;

const char* Label::GetClassName() const {
  return "Label";
}

void Label::SetText(const std::u16string& text) {
  // Setting the same text again costs neither a layout nor a repaint.
  if (text == text_)
    return;
  text_ = text;
  PreferredSizeChanged();
  SchedulePaint();
}

void Label::SetEnabledColor(SkColor color) {
  enabled_color_ = color;
  SchedulePaint();
}

void Label::SetHorizontalAlignment(HorizontalAlignment alignment) {
  alignment_ = alignment;
  SchedulePaint();
}

void Label::SetFontList(const gfx::FontList& font_list) {
  font_list_ = font_list;
  PreferredSizeChanged();
  SchedulePaint();
}

gfx::Size Label::CalculatePreferredSize() const {
  gfx::Size size = font_list_.GetStringSize(text_);
  // Insets are added here because painting is confined to the contents bounds, which exclude them.
  size.Enlarge(GetInsets().width(), GetInsets().height());
  return size;
}

void Label::OnPaint(gfx::Canvas* canvas) {
  View::OnPaint(canvas);
  canvas->DrawStringRect(text_, font_list_, enabled_color_, GetContentsBounds(),
                         alignment_ == HorizontalAlignment::kCenter);
}

}  // namespace views
