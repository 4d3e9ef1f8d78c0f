#ifndef BLINK_RENDERER_CORE_LAYOUT_PAINT_MASKS_H_
#define BLINK_RENDERER_CORE_LAYOUT_PAINT_MASKS_H_

#include <memory>
#include <string>
#include <vector>

#include <cairo.h>

#include <litehtml/litehtml.h>

namespace blink {

class PageContainer;

// One layer of `mask-image` with its size, position and repeat, as
// written (resolved against the border box when painted).
struct MaskLayer {
  std::string image;  // the URL, resolved; gradients in our own scheme
  std::string size = "auto";
  std::string position = "0% 0%";
  std::string repeat = "repeat";
};

struct MaskStyle {
  std::vector<MaskLayer> layers;
};

// The mask of `el` from `mask`, `mask-image`, `mask-size`,
// `mask-position`, `mask-repeat` and their -webkit- forms; null without
// one. Asks `container` to load the images it names.
std::shared_ptr<const MaskStyle> ReadMaskStyle(const litehtml::element& el,
                                               PageContainer* container);

// The mask's alpha over `border_box` (user space of `cr`), as a pattern
// to hand to cairo_mask; null when nothing of it can be painted (the
// element then shows nowhere, as with an image that did not load).
cairo_pattern_t* MaskPattern(cairo_t* cr, const MaskStyle& mask,
                             const litehtml::position& border_box,
                             double font_size, PageContainer* container);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_PAINT_MASKS_H_
