#include "blink/renderer/core/layout/float_placement.h"

#include <algorithm>
#include <memory>

namespace blink {

int PlaceKeepingEarlierBlocks(const litehtml::element::ptr& el,
                              litehtml::box::vector& boxes, int max_width,
                              int line_height, litehtml::font_metrics& metrics,
                              litehtml::text_align align,
                              const std::function<int()>& place) {
  if (el->get_float() == litehtml::float_none ||
      el->get_display() == litehtml::display_none || boxes.empty() ||
      boxes.back()->get_type() != litehtml::box_block) {
    return place();
  }
  // An empty line where the block ends: the float goes where it would
  // after the block, and the line, empty, is all the engine lays out again.
  const int bottom = boxes.back()->bottom();
  boxes.push_back(std::make_unique<litehtml::line_box>(
      bottom, 0, max_width, line_height, metrics, align));
  const litehtml::box* stand_in = boxes.back().get();
  const int width = place();
  // Where the engine did not take it out (a positioned child), it goes.
  auto it = std::find_if(boxes.begin(), boxes.end(),
                         [&](const litehtml::box::ptr& b) { return b.get() == stand_in; });
  if (it != boxes.end()) boxes.erase(it);
  return width;
}

}  // namespace blink
