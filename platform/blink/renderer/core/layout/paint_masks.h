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
  // The URL, resolved; gradients in our own scheme; "#id" for a <mask>
  // element of the document.
  std::string image;
  std::string size = "auto";
  std::string position = "0% 0%";
  std::string repeat = "repeat";
  // How the layer combines with the layers below it: the standard words
  // or the legacy prefixed ones ("source-over", "xor", ...).
  std::string composite = "add";
  std::string mode = "match-source";  // alpha, luminance, match-source
  std::string clip = "border-box";    // the painting area
  std::string origin = "border-box";  // the positioning area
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
// `el` gives the boxes `mask-clip` and `mask-origin` name and the
// document `url(#id)` layers are looked up in.
cairo_pattern_t* MaskPattern(cairo_t* cr, const MaskStyle& mask,
                             const litehtml::element& el,
                             const litehtml::position& border_box,
                             double font_size, PageContainer* container);

// The cairo operator that puts a layer of `composite` over the layers
// below it; false for words it does not know.
bool MaskCompositeOperator(const std::string& composite, cairo_operator_t* op);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_PAINT_MASKS_H_
