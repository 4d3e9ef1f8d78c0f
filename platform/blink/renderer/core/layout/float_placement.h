#ifndef BLINK_RENDERER_CORE_LAYOUT_FLOAT_PLACEMENT_H_
#define BLINK_RENDERER_CORE_LAYOUT_FLOAT_PLACEMENT_H_

#include <litehtml/litehtml.h>

#include <functional>

namespace blink {

// Places the child `el` with `place` (the engine's placement) such that a
// float after a block leaves that block as it is. The engine lays the last
// box out again beside every new float, to narrow the line the float
// shares; a block is no such line, and laid out again while the later
// float is recorded, the floats inside it (an empty block's, at the float's
// height) went after the later one, out of the document's order.
int PlaceKeepingEarlierBlocks(const litehtml::element::ptr& el,
                              litehtml::box::vector& boxes, int max_width,
                              int line_height, litehtml::font_metrics& metrics,
                              litehtml::text_align align,
                              const std::function<int()>& place);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_FLOAT_PLACEMENT_H_
