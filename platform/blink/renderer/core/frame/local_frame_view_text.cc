// Where the frame's text is: positions under the pointer and the boxes of
// runs of characters.
#include <vector>

#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/frame/local_frame_view.h"

namespace blink {

// The hit test takes the point as given, relative to the viewport, while the mirror is asked in
// document coordinates, so the scroll offset is added in between: scrolled down by 100, y 20
// becomes 120. A point that hits no element returns false and leaves `node` and `offset`
// untouched.
bool LocalFrameView::TextPositionAtPoint(double x, double y, Node** node,
                                         unsigned* offset) {
  Element* element = HitTest(static_cast<int>(x), static_cast<int>(y));
  if (!element)
    return false;
  int doc_x = static_cast<int>(x) + layout_.scroll_x();
  int doc_y = static_cast<int>(y) + layout_.scroll_y();
  return mirror_.TextPositionIn(*element, doc_x, doc_y, node, offset);
}

std::vector<LayoutRect> LocalFrameView::TextRects(const Text& text,
                                                  unsigned from, unsigned to) {
  UpdateLayout();
  std::vector<LayoutRect> out;
  for (const litehtml::position& p : mirror_.TextRects(text, from, to)) {
    // The opposite shift: a run at document y 120 is reported at 20.
    out.push_back({static_cast<double>(p.x - layout_.scroll_x()),
                   static_cast<double>(p.y - layout_.scroll_y()),
                   static_cast<double>(p.width), static_cast<double>(p.height)});
  }
  return out;
}

}  // namespace blink
