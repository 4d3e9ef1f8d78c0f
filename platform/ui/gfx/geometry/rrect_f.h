#ifndef UI_GFX_GEOMETRY_RRECT_F_H_
#define UI_GFX_GEOMETRY_RRECT_F_H_

#include "ui/gfx/geometry/rect_f.h"
#include "ui/gfx/geometry/size_f.h"

namespace gfx {

// A rectangle with rounded corners: each corner has a horizontal and a
// vertical radius.
class RRectF {
 public:
  enum class Corner { kUpperLeft, kUpperRight, kLowerRight, kLowerLeft };

  RRectF() = default;
  explicit RRectF(const RectF& rect) : rect_(rect) {}

  const RectF& rect() const { return rect_; }
  SizeF GetCornerRadii(Corner corner) const {
    return radii_[static_cast<int>(corner)];
  }
  void SetCornerRadii(Corner corner, float x_radius, float y_radius) {
    radii_[static_cast<int>(corner)] = SizeF(x_radius, y_radius);
  }
  bool IsRect() const {
    for (const SizeF& r : radii_) {
      if (!r.IsEmpty())
        return false;
    }
    return true;
  }

 private:
  RectF rect_;
  SizeF radii_[4];
};

}  // namespace gfx

#endif  // UI_GFX_GEOMETRY_RRECT_F_H_
