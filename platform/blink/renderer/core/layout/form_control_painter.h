#ifndef BLINK_RENDERER_CORE_LAYOUT_FORM_CONTROL_PAINTER_H_
#define BLINK_RENDERER_CORE_LAYOUT_FORM_CONTROL_PAINTER_H_

#include <cairo.h>

#include <string>

#include <litehtml/litehtml.h>

#include "blink/renderer/core/layout/control_theme.h"
#include "blink/renderer/core/layout/layout_tag.h"

namespace blink {

class PageContainer;

// What painting a control takes, in page coordinates of the paint.
struct ControlPaintInfo {
  ControlKind kind = ControlKind::kNone;
  bool native_look = false;
  bool appearance_none = false;
  litehtml::position content;
  litehtml::position padding_box;
  litehtml::position border_box;
  litehtml::uint_ptr font = 0;
  litehtml::font_metrics fm;
  litehtml::web_color color;
  ThemeState state;
  const litehtml::element* element = nullptr;
  // The value as the document model keeps it (or the attribute).
  std::string value;
  // For a select: the label of the chosen option.
  std::string label;
  PageContainer* container = nullptr;
};

// Paints what a control shows besides the text of a text field: its box
// in the native look, the glyph of a checkbox, the track of a range, the
// bar of a progress or meter, the step buttons of a number field, the
// label of a select or an input button, a colour's swatch.
void PaintFormControl(cairo_t* cr, const ControlPaintInfo& info);

// The width a number field's step buttons take at the right of its
// padding box (0 for other controls).
int StepButtonsWidth(ControlKind kind, const litehtml::position& content);

// A list box's rows: its text lines with this much room between them, and
// the room left and right of their labels.
constexpr int kListBoxRowSpacing = 2;
constexpr int kListBoxPadding = 2;

// Where a range's thumb runs: the x of its centre at the start and end of
// the track, in the coordinates of `content`.
void RangeTrack(const litehtml::position& content, double* start,
                double* end);

// min, max and step of a range input (step 0 is "any").
void RangeLimits(const litehtml::element& el, double* min, double* max,
                 double* step);

// Which of a meter's regions its value is in.
enum class MeterRegion { kGood, kFair, kBad };
MeterRegion MeterRegionOf(double min, double max, double value, double low,
                          double high, double optimum);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_FORM_CONTROL_PAINTER_H_
