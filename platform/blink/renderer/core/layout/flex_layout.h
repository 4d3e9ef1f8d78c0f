#ifndef BLINK_RENDERER_CORE_LAYOUT_FLEX_LAYOUT_H_
#define BLINK_RENDERER_CORE_LAYOUT_FLEX_LAYOUT_H_

#include <functional>
#include <string>

#include <litehtml/litehtml.h>

namespace blink {

// The flex container's own box as its block layout found it.
struct FlexContainerBox {
  // Inner (content-box) width; always definite.
  int content_width = 0;
  // Inner height, or -1 when it depends on the content.
  int content_height = -1;
  // Content-box limits on the height (-1: none).
  int min_height = 0;
  int max_height = -1;
  // Whether the width shrinks to the content (inline-flex, floats,
  // absolutely positioned boxes with an auto width).
  bool shrink_to_fit = false;
};

struct FlexLayoutResult {
  int content_width = 0;
  int content_height = 0;
  // The widest the content would be without wrapping (margins included),
  // for shrink-to-fit parents.
  int max_content_width = 0;
  // Run after the container's absolutely positioned children are laid
  // out, to place those a grid gives an area of their own.
  std::function<void()> place_out_of_flow;
};

// Lays the in-flow children of `container` (a `display: flex` box) out as
// flex items, setting their positions relative to the container's content
// box. Reads flex-direction, flex-wrap, justify-content, align-items,
// align-content, gap, and per item order, flex(-grow/-shrink/-basis),
// align-self, margins (auto ones too) and min/max sizes.
FlexLayoutResult LayOutFlexItems(litehtml::element& container,
                                 const FlexContainerBox& box);

// A CSS length of `el` in pixels; `percent_base` < 0 means percentages
// cannot be resolved. Returns false for auto/none/unresolvable values.
bool ResolveCssLength(const litehtml::element& el, const char* value,
                      int percent_base, int* out);

// The style property `name` of `el` as written, trimmed; `def` when unset.
std::string StyleProperty(const litehtml::element& el, const char* name,
                          const char* def = "");
// `s` without white space around it.
std::string StyleTrim(const std::string& s);

// Whether the child `el` of a flex or grid container is one of its items
// (not white space, a comment, hidden or out of flow).
bool IsInFlowItem(const litehtml::element::ptr& el);
// Lays `el` out as an item of a flex or grid container with the given
// border-box width (its own when < 0, LayoutBox::kContentWidth for its
// content's), `available` wide; returns the width its content asked for,
// margins included.
int RenderLayoutItem(litehtml::element& el, int width, int available);
// The same, when only the width asked for and the item's own geometry
// (margins, paddings, borders, size) are wanted: a later RenderLayoutItem
// must lay the item out for good.
int MeasureLayoutItem(litehtml::element& el, int width, int available);
// Gives `el` the border-box height its container chose.
void SetItemBorderBoxHeight(litehtml::element& el, int height);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_FLEX_LAYOUT_H_
