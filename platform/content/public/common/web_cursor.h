#ifndef CONTENT_PUBLIC_COMMON_WEB_CURSOR_H_
#define CONTENT_PUBLIC_COMMON_WEB_CURSOR_H_

#include "ui/gfx/geometry/point.h"
#include "ui/gfx/image/image_skia_rep.h"

namespace content {

// The cursor a page asks for over itself.
struct WebCursor {
  // ui::mojom::CursorType: 0 the arrow ... 45 custom ... 53; -1 none.
  static constexpr int kCustom = 45;
  static constexpr int kMaxType = 53;
  int type = 0;
  // A custom cursor's image (premultiplied ARGB32), the scale it was
  // drawn for and the point of it that is the pointer's.
  gfx::ImageSkiaRep image;
  float image_scale = 1;
  gfx::Point hotspot;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_COMMON_WEB_CURSOR_H_
