/*
 * Converts float rectangles to integer ones and scales integer geometry by a float factor,
 * choosing the rounding direction by purpose. Results clamp to the int range through the rounding
 * helpers.
 */
#include "ui/gfx/geometry/rect_conversions.h"

#include "ui/gfx/geometry/saturated_math.h"

namespace gfx {

Rect ToEnclosedRect(const RectF& r) {
  const int left = ToCeiledInt(r.x());
  const int top = ToCeiledInt(r.y());
  // For x 1.2 and width 3.5, left is 2 and right is 4, so the width is 2.
  const int right = r.width() ? ToFlooredInt(r.right()) : left;
  const int bottom = r.height() ? ToFlooredInt(r.bottom()) : top;
  // With x 0.2 and width 0.5, left is 1 and right 0; Size stores the resulting -1 as 0.
  return Rect(left, top, SaturatedSub(right, left), SaturatedSub(bottom, top));
}

Rect ScaleToEnclosingRect(const Rect& r, float scale) {
  // Skips the trip through float, which would round large coordinates.
  if (scale == 1.0f)
    return r;
  RectF scaled(r);
  scaled.Scale(scale);
  return ToEnclosingRect(scaled);
}

Insets ScaleToCeiledInsets(const Insets& insets, float scale) {
  return Insets::TLBR(ToCeiledInt(insets.top() * scale),
                      ToCeiledInt(insets.left() * scale),
                      ToCeiledInt(insets.bottom() * scale),
                      ToCeiledInt(insets.right() * scale));
}

}  // namespace gfx
