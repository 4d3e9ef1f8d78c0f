#include "blink/renderer/core/layout/datalist_indicator.h"

#include <algorithm>

#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/html/forms/html_form_controls.h"
#include "blink/renderer/core/layout/form_control_painter.h"

namespace blink {

bool HasDataListIndicator(const Element* input) {
  if (!input || !input->HasTagName("input")) return false;
  // The kinds a list applies to and that edit text (not password, and
  // number keeps its step buttons there).
  const std::string type = static_cast<const HTMLInputElement*>(input)->type();
  if (type != "text" && type != "search" && type != "url" && type != "tel" &&
      type != "email")
    return false;
  const std::string* list = input->FastGetAttribute("list");
  if (!list || list->empty()) return false;
  Element* datalist = input->GetDocument().getElementById(*list);
  return datalist && datalist->HasTagName("datalist");
}

int DataListIndicatorWidth(const Element* input,
                           const litehtml::position& content) {
  if (!HasDataListIndicator(input)) return 0;
  // As wide as the line is tall, within what a field of any font can
  // spare.
  return std::clamp(content.height, 9, 15);
}

litehtml::position DataListIndicatorRect(const Element* input,
                                         const litehtml::position& content,
                                         const litehtml::position& padding_box) {
  const int w = std::min(DataListIndicatorWidth(input, content),
                         std::max(0, padding_box.width));
  if (w <= 0) return litehtml::position();
  return litehtml::position(padding_box.right() - w, padding_box.y, w,
                            padding_box.height);
}

void PaintDataListIndicator(cairo_t* cr, const ControlPaintInfo& info,
                            const Element* input) {
  const litehtml::position rect =
      DataListIndicatorRect(input, info.content, info.padding_box);
  if (rect.width <= 0 || rect.height <= 0) return;
  ThemeColor color =
      info.native_look
          ? ControlTheme::Foreground(ThemePart::kEntry, info.state)
          : ThemeColor{info.color.red / 255.0, info.color.green / 255.0,
                       info.color.blue / 255.0, 1};
  // The arrow of a line's height, centred on the field's text.
  const int h = std::min(rect.height, std::max(9, info.fm.height));
  ControlTheme::PaintArrow(cr, rect.x, rect.y + (rect.height - h) / 2.0,
                           rect.width, h, false, color);
}

}  // namespace blink
