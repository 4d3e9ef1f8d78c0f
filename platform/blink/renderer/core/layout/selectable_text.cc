/*
 * Paints the highlight behind the selected bytes of one piece of text, and turns a soft hyphen at
 * its end into a visible one, for the draw override in the header.
 */
#include "blink/renderer/core/layout/selectable_text.h"

#include <algorithm>
#include <string>

#include <cairo.h>

namespace blink {

void SelectablePiece::PaintHighlight(litehtml::element& piece,
                                     const std::string& text,
                                     litehtml::uint_ptr hdc, int x, int y) {
  auto* cr = reinterpret_cast<cairo_t*>(hdc);
  auto doc = piece.get_document();
  if (!cr || !doc)
    return;
  litehtml::position pos = piece.get_position();
  pos.x += x;
  pos.y += y;
  litehtml::uint_ptr font = piece.get_font();
  // The full length takes the laid-out width instead of a new measurement, so a whole selection
  // fills the box exactly.
  auto width_of = [&](size_t bytes) {
    if (bytes == 0)
      return 0;
    if (bytes >= text.size())
      return pos.width;
    return doc->container()->text_width(text.substr(0, bytes).c_str(), font);
  };
  // Offsets past the text count as its end.
  int from = width_of(std::min(begin_, text.size()));
  int to = width_of(std::min(end_, text.size()));
  if (to <= from)
    return;
  cairo_save(cr);
  // The light blue of selected text on a light page.
  cairo_set_source_rgb(cr, 0xb4 / 255.0, 0xd5 / 255.0, 0xfe / 255.0);
  cairo_rectangle(cr, pos.x + from, pos.y, to - from, pos.height);
  cairo_fill(cr);
  cairo_restore(cr);
}

std::string SelectablePiece::WithHyphen(const std::string& text) {
  // U+00AD in UTF-8 takes two bytes, hence the twos below.
  static const char kSoftHyphen[] = "\xC2\xAD";
  if (text.size() < 2 || text.compare(text.size() - 2, 2, kSoftHyphen))
    return text;
  return text.substr(0, text.size() - 2) + "-";
}

}  // namespace blink
