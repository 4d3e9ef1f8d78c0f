#ifndef BLINK_RENDERER_CORE_FRAME_PAGE_SHAPE_H_
#define BLINK_RENDERER_CORE_FRAME_PAGE_SHAPE_H_

// What the window showing a page needs of it after layout: the areas that
// drag a frameless window (`app-region` / `-webkit-app-region`), the
// cursor under the pointer, and the size the document would like.

#include <cstdint>
#include <string>
#include <vector>

namespace blink {

class LocalFrame;

struct AppRegion {
  bool draggable = false;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const AppRegion&) const = default;
};

// The main document's region areas in document order, in viewport
// coordinates. Child frames' are left out: a frame inside the page
// cannot make the window's own title bar.
std::vector<AppRegion> CollectAppRegions(LocalFrame& frame);

// The cursor the `cursor` style of the element under the pointer asks
// for (through child frames): a ui::mojom::CursorType number, and for
// url() cursors whose image is loaded, the image.
struct PageCursor {
  int type = 0;
  int width = 0;
  int height = 0;
  int hotspot_x = 0;
  int hotspot_y = 0;
  // Premultiplied ARGB32, `width` pixels a row; empty unless custom.
  std::vector<uint8_t> pixels;
  bool operator==(const PageCursor&) const = default;
};
PageCursor CursorUnderPointer(LocalFrame& frame);
// The cursor type of a `cursor` keyword; -1 for none known.
int CursorTypeOfKeyword(const std::string& keyword);

// The document's content size in CSS pixels.
void PreferredSize(LocalFrame& frame, int* width, int* height);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FRAME_PAGE_SHAPE_H_
