#ifndef BLINK_RENDERER_CORE_LAYOUT_DATALIST_INDICATOR_H_
#define BLINK_RENDERER_CORE_LAYOUT_DATALIST_INDICATOR_H_

#include <cairo.h>

#include <litehtml/litehtml.h>

namespace blink {

class Element;
struct ControlPaintInfo;

// The picker indicator of a text input whose list attribute names a
// <datalist>: a small down arrow at the right end of the field, which
// opens the suggestions when clicked.
bool HasDataListIndicator(const Element* input);

// The width the indicator takes at the right of the field's padding box
// (0 without one).
int DataListIndicatorWidth(const Element* input,
                           const litehtml::position& content);

// Where the indicator is, at the right of `padding_box` (empty without
// one).
litehtml::position DataListIndicatorRect(const Element* input,
                                         const litehtml::position& content,
                                         const litehtml::position& padding_box);

void PaintDataListIndicator(cairo_t* cr, const ControlPaintInfo& info,
                            const Element* input);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_DATALIST_INDICATOR_H_
