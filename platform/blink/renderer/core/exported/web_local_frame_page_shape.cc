// What the embedder reads of a frame's shape after layout.
#include <vector>

#include "blink/public/web/web_local_frame.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/page_shape.h"

namespace blink {

std::vector<WebDraggableRegion> WebLocalFrame::GetDraggableRegions() const {
  std::vector<WebDraggableRegion> out;
  // A frame inside the page cannot make the window's title bar.
  if (!frame_ || frame_->Parent()) return out;
  for (const AppRegion& r : CollectAppRegions(*frame_))
    out.push_back({r.draggable, r.x, r.y, r.width, r.height});
  return out;
}

}  // namespace blink
