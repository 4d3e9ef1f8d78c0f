#ifndef BLINK_RENDERER_CORE_LAYOUT_BOX_DECORATIONS_H_
#define BLINK_RENDERER_CORE_LAYOUT_BOX_DECORATIONS_H_

// What a box paints around and behind its content beyond what the layout
// engine paints by itself: shadows (of boxes and of text), layered
// backgrounds, outlines and the border styles drawn in dots, dashes and
// double lines.

#include <cairo.h>

#include <string>
#include <vector>

#include <litehtml/litehtml.h>

namespace blink {

class PageContainer;

struct Shadow {
  double x = 0;
  double y = 0;
  double blur = 0;
  double spread = 0;
  litehtml::web_color color;
  bool inset = false;
};

// A box-shadow (or, with `text`, a text-shadow) list of `el`'s style;
// empty for none or a value that does not read.
std::vector<Shadow> ParseShadows(const litehtml::element& el, const char* value,
                                 bool text);

// Shadows of a box: the outer ones around its border box (never under
// it), the inset ones inside its padding box.
void PaintOuterShadows(cairo_t* cr, const litehtml::position& border_box,
                       const litehtml::border_radiuses& radius,
                       const std::vector<Shadow>& shadows);
void PaintInsetShadows(cairo_t* cr, const litehtml::position& padding_box,
                       const litehtml::border_radiuses& radius,
                       const std::vector<Shadow>& shadows);
// Paints `draw` (which paints text at an offset in a given colour) once
// per shadow, blurred, below the text.
void PaintTextShadows(cairo_t* cr, const litehtml::position& text_box,
                      const std::vector<Shadow>& shadows,
                      void (*draw)(cairo_t*, double dx, double dy,
                                   const litehtml::web_color&, void*),
                      void* closure);

// `radius` shrunk by the widths between two edges (the border box's
// radii to the padding box's, say).
litehtml::border_radiuses InnerRadius(const litehtml::border_radiuses& radius,
                                      int left, int top, int right, int bottom);

// Declarations the engine cannot read as they are, also kept in longhands
// the painter reads: the background properties, which hold a list of
// layers (the engine reads one; each list is kept whole under a name of
// ours), and the outline shorthand. Returns the declarations to add before
// the one of `property` (each ending in ';'), empty for other properties,
// and sets
// `engine_value` to what the engine itself is to read of `value`.
std::string LonghandDeclarations(const std::string& property,
                                        const std::string& value,
                                        std::string* engine_value);

// Whether `el` has background layers of ours, whose images it asks
// `container` to load.
bool LoadBackgroundLayers(const litehtml::element& el,
                          litehtml::document_container* container);
// Paints the image layers of `el`'s backgrounds, bottom one first (the
// colour is painted before, by the engine's own painting). `border_box`
// is the box's, `paint_area` where a border-box layer may paint (the
// canvas for the root).
void PaintBackgroundLayers(cairo_t* cr, PageContainer* container,
                           const litehtml::element& el,
                           const litehtml::position& border_box,
                           const litehtml::margins& borders,
                           const litehtml::margins& padding,
                           const litehtml::border_radiuses& radius,
                           const litehtml::position& paint_area);

// Where the background colour of `el`, whose layers are ours, paints:
// `clip` and `clip_radius` are changed when its final layer clips to the
// padding or content box.
void BackgroundColourClip(const litehtml::element& el,
                          const litehtml::position& border_box,
                          const litehtml::margins& borders,
                          const litehtml::margins& padding,
                          const litehtml::border_radiuses& radius,
                          litehtml::position* clip,
                          litehtml::border_radiuses* clip_radius);

// Whether `el` has a border-image, and its painting over `box` (the
// border box) in the border's `widths`, stretched; false when its image
// is not there (the border is painted as it is then).
bool HasBorderImage(const litehtml::element& el);
bool PaintBorderImage(cairo_t* cr, PageContainer* container,
                      const litehtml::element& el,
                      const litehtml::position& box,
                      const litehtml::margins& widths);

// The outline of `el` around its border box, if it has one.
void PaintOutline(cairo_t* cr, const litehtml::element& el,
                  const litehtml::position& border_box,
                  const litehtml::border_radiuses& radius);

// Where a replaced element's content of natural size `nw` x `nh` goes
// in its content box `box` by its object-fit and object-position.
void ObjectFitRect(const litehtml::element& el, const litehtml::position& box,
                   double nw, double nh, double* x, double* y, double* w,
                   double* h);
// Whether `el` fits its content otherwise than by filling its box.
bool HasObjectFit(const litehtml::element& el);

// A border of one width, colour and dotted or dashed style all round,
// following the rounded corners of `box`.
void PaintRoundedStyledBorder(cairo_t* cr, const litehtml::position& box,
                              const litehtml::border_radiuses& radius,
                              double width, litehtml::border_style style,
                              const litehtml::web_color& color);

// One side of a border drawn dotted, dashed or double: its quadrilateral
// `pts` (outer start, outer end, inner end, inner start) filled with
// `color` in that style.
void PaintStyledBorderSide(cairo_t* cr, const double pts[8], double width,
                           litehtml::border_style style,
                           const litehtml::web_color& color);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_BOX_DECORATIONS_H_
