/*
 * Measures and paints a file input as a button label, a gap and a status text on one baseline. The
 * width function and the painter take their texts from the same two label functions and share the
 * same padding constants, so a change to the spacing in one has to be made in the other. The
 * painter reads the multiple attribute from the element, while the width function is told it by
 * its caller.
 */
#include "blink/renderer/core/layout/file_input_painter.h"

#include "blink/renderer/core/layout/control_theme.h"
#include "blink/renderer/core/layout/form_control_painter.h"
#include "blink/renderer/core/layout/page_container.h"

namespace blink {

std::string FileInputButtonLabel(bool multiple) {
  return multiple ? "Choose Files" : "Choose File";
}

std::string FileInputStatusLabel(bool multiple, const std::string& chosen) {
  if (!chosen.empty())
    return chosen;
  return multiple ? "no files selected" : "no file selected";
}

// With labels 80 and 100 pixels wide this gives 80 + 2 * (8 + 1) + 4 + 100 = 202.
int FileInputWidth(PageContainer* container, litehtml::uint_ptr font,
                   bool multiple, const std::string& chosen) {
  return container->TextWidth(FileInputButtonLabel(multiple), font) +
         2 * (kFileButtonPaddingX + 1) + kFileButtonGap +
         container->TextWidth(FileInputStatusLabel(multiple, chosen), font);
}

void PaintFileInput(cairo_t* cr, const ControlPaintInfo& info) {
  PageContainer* container = info.container;
  const litehtml::position& c = info.content;
  const bool multiple = info.element->get_attr("multiple") != nullptr;
  const std::string button = FileInputButtonLabel(multiple);
  const int button_width = container->TextWidth(button, info.font) +
                           2 * (kFileButtonPaddingX + 1);
  // Centers the font's line in the content box, then goes down by the ascent: y 10, height 20,
  // font height 16 and ascent 12 give 10 + 2 + 12 = 24.
  const int baseline = c.y + (c.height - info.fm.height) / 2 + info.fm.ascent;
  litehtml::web_color button_color = info.color;
  // Without a themed button the label keeps the control's own text color.
  if (!info.appearance_none) {
    ControlTheme::Paint(cr, ThemePart::kButton, c.x, c.y, button_width,
                        c.height, info.state);
    ThemeColor t = ControlTheme::Foreground(ThemePart::kButton, info.state);
    button_color = litehtml::web_color(static_cast<unsigned char>(t.r * 255),
                                       static_cast<unsigned char>(t.g * 255),
                                       static_cast<unsigned char>(t.b * 255));
  }
  // The clip cuts a long file name off at the padding box, and the save and restore pair keeps it
  // from affecting later drawing on cr.
  cairo_save(cr);
  cairo_rectangle(cr, info.padding_box.x, info.padding_box.y,
                  info.padding_box.width, info.padding_box.height);
  cairo_clip(cr);
  container->DrawTextAt(cr, button, info.font, button_color,
                        c.x + kFileButtonPaddingX + 1, baseline);
  container->DrawTextAt(cr, FileInputStatusLabel(multiple, info.value),
                        info.font, info.color,
                        c.x + button_width + kFileButtonGap, baseline);
  cairo_restore(cr);
}

}  // namespace blink
