#ifndef UI_GFX_GEOMETRY_RECT_CONVERSIONS_H_
#define UI_GFX_GEOMETRY_RECT_CONVERSIONS_H_

#include "ui/gfx/geometry/insets.h"
#include "ui/gfx/geometry/rect.h"
#include "ui/gfx/geometry/rect_f.h"

namespace gfx {

// The largest integer rectangle inside `r`.
Rect ToEnclosedRect(const RectF& r);
// `r` with every edge multiplied by `scale`, then the smallest integer
// rectangle around that.
Rect ScaleToEnclosingRect(const Rect& r, float scale);
// Every inset multiplied by `scale` and rounded up.
Insets ScaleToCeiledInsets(const Insets& insets, float scale);

}  // namespace gfx

#endif  // UI_GFX_GEOMETRY_RECT_CONVERSIONS_H_
