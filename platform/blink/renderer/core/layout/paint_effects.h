#ifndef BLINK_RENDERER_CORE_LAYOUT_PAINT_EFFECTS_H_
#define BLINK_RENDERER_CORE_LAYOUT_PAINT_EFFECTS_H_

#include <memory>
#include <string>
#include <vector>

#include <cairo.h>

#include <litehtml/litehtml.h>

#include "blink/renderer/core/layout/paint_masks.h"

namespace blink {

// One function of a `filter` list, its amount resolved (lengths in CSS
// pixels, angles in degrees, factors as numbers).
struct FilterFunction {
  enum Kind {
    kBlur,
    kBrightness,
    kContrast,
    kDropShadow,
    kGrayscale,
    kHueRotate,
    kInvert,
    kOpacity,
    kSaturate,
    kSepia,
  };
  Kind kind;
  double amount = 0;
  // drop-shadow only.
  double dx = 0, dy = 0;
  litehtml::web_color color;
};

// A basic shape of `clip-path`, as written (lengths resolve against the
// border box at paint time).
struct ClipShape {
  enum Kind { kNone, kInset, kCircle, kEllipse, kPolygon };
  Kind kind = kNone;
  std::vector<std::string> args;  // the tokens, split on commas for polygons
};

// What an element's style asks of painting beyond its own boxes. Elements
// without any of it have none (the common case costs one null check).
struct PaintEffects {
  double opacity = 1;
  // As written, resolved against the border box when painted (percentages).
  std::string transform;
  std::string transform_origin;
  std::vector<FilterFunction> filters;
  std::vector<FilterFunction> backdrop_filters;
  ClipShape clip_path;
  cairo_operator_t blend = CAIRO_OPERATOR_OVER;
  // isolation: isolate; what blends inside blends with the group only.
  bool isolate = false;
  // mask-image and its kin (paint_masks.cc).
  std::shared_ptr<const MaskStyle> mask;

  bool has_transform() const { return !transform.empty(); }
  // Whether the element is painted into a group of its own first.
  bool NeedsGroup() const {
    return opacity < 1 || !filters.empty() || blend != CAIRO_OPERATOR_OVER ||
           isolate || mask;
  }
};

// Parsing, exposed for getComputedStyle and tests.
// The 2D matrix of a `transform` list for a border box of `width` x
// `height` (3D functions flattened onto the plane), without the origin.
// False for "none" and for lists it cannot read.
bool ParseTransform(const std::string& value, double width, double height,
                    double font_size, double root_font_size,
                    cairo_matrix_t* out);
// The `filter` list; false when it cannot be read (the element is then
// painted unfiltered, as browsers drop an invalid declaration).
bool ParseFilters(const std::string& value, double font_size,
                  std::vector<FilterFunction>* out);
// "matrix(a, b, c, d, e, f)" as getComputedStyle gives a transform.
std::string ComputedTransform(const litehtml::element& el);

// The 2D matrix `el` is painted with, mapping its local coordinates into
// those of its parent, for a border box at `border_box` (both in the same
// space). False without a transform.
bool TransformOf(const litehtml::element& el,
                 const litehtml::position& border_box, cairo_matrix_t* out);

// Where a point of the parent's space lands in `el`'s own (through the
// inverse of its transform). False when the transform cannot be inverted
// (the element is flattened to nothing and cannot be hit).
bool UntransformPoint(const litehtml::element& el,
                      const litehtml::position& border_box, int* x, int* y);
// The bounding box of `rect` once `el`'s transform moved it.
litehtml::position TransformRect(const litehtml::element& el,
                                 const litehtml::position& border_box,
                                 const litehtml::position& rect);

// Whether two style attributes differ only in declarations that change
// how boxes paint, not where they go (opacity, transform, filter,
// clip-path, z-index...): the layout then stands.
bool StylesDifferOnlyInPaint(const std::string& before,
                             const std::string& after);

// The order of paint layers of siblings for hit testing: 0 for boxes in
// the normal flow, 1 + z-index for positioned boxes and stacking contexts.
int PaintLayerOrder(const litehtml::element& el);

// The painting order of a stacking context (negative z-index layers,
// blocks, floats, inline content, z-index 0 and auto layers, positive
// layers). Called from our element's draw_children for every box that is
// not a table (tables keep the engine's cell walk, which calls back here
// for each cell's content), with the origin the engine would use.
class LayoutBox;
void PaintChildren(LayoutBox* box, litehtml::element* el,
                   const litehtml::elements_vector& children,
                   litehtml::uint_ptr hdc, int x, int y,
                   const litehtml::position* clip, litehtml::draw_flag flag,
                   int zindex);
// What comes after an element's own background: with `with_positioned`
// the whole stacking context it roots, else only its normal flow (floats,
// inline blocks and positioned boxes with z-index auto, whose positioned
// descendants belong to the context around them).
void PaintStackingContents(litehtml::element* el, litehtml::uint_ptr hdc,
                           int x, int y, const litehtml::position* clip,
                           bool with_positioned);
// Paints a positioned box as its stacking context would (its effects,
// then its own background and its contents), at origin (x, y).
void PaintPositionedBox(litehtml::element* el, litehtml::uint_ptr hdc, int x,
                        int y, const litehtml::position* clip);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_PAINT_EFFECTS_H_
