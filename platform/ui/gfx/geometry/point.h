/*
 * Represents a position in integer coordinates, kept apart from Vector2d, which is a displacement.
 * Adding or subtracting a vector moves a point, and subtracting two points gives a vector; all of
 * these clamp at the int range. The free operators work on a by-value copy and leave their
 * arguments alone.
 */
#ifndef UI_GFX_GEOMETRY_POINT_H_
#define UI_GFX_GEOMETRY_POINT_H_

#include <string>

#include "ui/gfx/geometry/saturated_math.h"
#include "ui/gfx/geometry/vector2d.h"

namespace gfx {

// An integer point; offsets saturate instead of wrapping.
class Point {
 public:
  constexpr Point() = default;
  constexpr Point(int x, int y) : x_(x), y_(y) {}

  constexpr int x() const { return x_; }
  constexpr int y() const { return y_; }
  void set_x(int x) { x_ = x; }
  void set_y(int y) { y_ = y; }
  void SetPoint(int x, int y) {
    x_ = x;
    y_ = y;
  }

  void Offset(int dx, int dy) {
    x_ = SaturatedAdd(x_, dx);
    y_ = SaturatedAdd(y_, dy);
  }
  void operator+=(const Vector2d& v) { Offset(v.x(), v.y()); }
  void operator-=(const Vector2d& v) {
    // Subtracts directly instead of offsetting by -v: with x -1 and v.x() the lowest int, this
    // gives exactly the highest int, while the saturated negation would end one lower.
    x_ = SaturatedSub(x_, v.x());
    y_ = SaturatedSub(y_, v.y());
  }

  bool IsOrigin() const { return x_ == 0 && y_ == 0; }
  Vector2d OffsetFromOrigin() const { return Vector2d(x_, y_); }

  std::string ToString() const;

  friend constexpr bool operator==(const Point&, const Point&) = default;

 private:
  int x_ = 0;
  int y_ = 0;
};

inline Point operator+(Point p, const Vector2d& v) {
  p += v;
  return p;
}
inline Point operator-(Point p, const Vector2d& v) {
  p -= v;
  return p;
}
inline Vector2d operator-(const Point& a, const Point& b) {
  return Vector2d(SaturatedSub(a.x(), b.x()), SaturatedSub(a.y(), b.y()));
}
inline Point PointAtOffsetFromOrigin(const Vector2d& v) {
  return Point(v.x(), v.y());
}

}  // namespace gfx

#endif  // UI_GFX_GEOMETRY_POINT_H_
