#ifndef BLINK_RENDERER_CORE_INPUT_DRAG_INPUT_H_
#define BLINK_RENDERER_CORE_INPUT_DRAG_INPUT_H_

// The state of a drag with the mouse in a page (drag_input.cc): pressed on
// something that may be dragged, then dragged, over the elements it
// enters and leaves, until dropped or given up. Drags from other
// programs (files from the desktop) share the target's side.

#include <memory>
#include <string>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/clipboard/data_transfer.h"
#include "ui/gfx/geometry/point_f.h"

namespace blink {

class Element;
class LocalFrameView;

struct PageDrag {
  // The press a drag may start from.
  scoped_refptr<Element> pressed;
  gfx::PointF press_point;
  // Set once dragstart went through: the element dragged.
  scoped_refptr<Element> source;
  std::shared_ptr<DragDataStore> store;
  // The element under the pointer, and what a drop there would do
  // ("none", "copy", "link" or "move").
  scoped_refptr<Element> target;
  std::string operation = "none";
  // A drag from another program: no source in the page.
  bool external = false;
  // Where the drag image's top left corner is from the pointer; the view
  // shows the image while `image_view` is set (and clears it with this:
  // the frame's view outlives its event handler and so its drags).
  gfx::PointF image_offset;
  LocalFrameView* image_view = nullptr;
  ~PageDrag();
  bool started() const { return source != nullptr || external; }
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_INPUT_DRAG_INPUT_H_
