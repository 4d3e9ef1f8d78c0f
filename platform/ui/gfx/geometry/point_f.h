/*
 * Represents a position in float coordinates, with explicit steps to and from the integer Point.
 * Its arithmetic is plain float arithmetic without clamping; the int range comes in only in the
 * conversions back.
 */
#ifndef UI_GFX_GEOMETRY_POINT_F_H_
#define UI_GFX_GEOMETRY_POINT_F_H_

#include <string>

#include "ui/gfx/geometry/point.h"
#include "ui/gfx/geometry/saturated_math.h"

namespace gfx {

class PointF {
 public:
  constexpr PointF() = default;
  constexpr PointF(float x, float y) : x_(x), y_(y) {}
  // Explicit because it can lose precision: 16777217 becomes 16777216.
  constexpr explicit PointF(const Point& p)
      : x_(static_cast<float>(p.x())), y_(static_cast<float>(p.y())) {}

  constexpr float x() const { return x_; }
  constexpr float y() const { return y_; }
  void set_x(float x) { x_ = x; }
  void set_y(float y) { y_ = y; }
  void Offset(float dx, float dy) {
    x_ += dx;
    y_ += dy;
  }
  void Scale(float scale) {
    x_ *= scale;
    y_ *= scale;
  }

  std::string ToString() const;

  friend constexpr bool operator==(const PointF&, const PointF&) = default;

 private:
  float x_ = 0;
  float y_ = 0;
};

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
inline Point ToRoundedPoint(const PointF& p) {
  return Point(ToRoundedInt(p.x()), ToRoundedInt(p.y()));
}
// Goes down for negatives too: -0.5 gives -1, not 0.
inline Point ToFlooredPoint(const PointF& p) {
  return Point(ToFlooredInt(p.x()), ToFlooredInt(p.y()));
}

}  // namespace gfx

#endif  // UI_GFX_GEOMETRY_POINT_F_H_
