/*
 * Represents an integer displacement, the counterpart of the position in Point. Add() and
 * Subtract() hold the arithmetic, and the compound and free operators forward to them, so clamping
 * at the int range is the same whichever form is used.
 */
#ifndef UI_GFX_GEOMETRY_VECTOR2D_H_
#define UI_GFX_GEOMETRY_VECTOR2D_H_

#include <string>

#include "ui/gfx/geometry/saturated_math.h"

namespace gfx {

// An integer offset; arithmetic saturates.
class Vector2d {
 public:
  constexpr Vector2d() = default;
  constexpr Vector2d(int x, int y) : x_(x), y_(y) {}

  constexpr int x() const { return x_; }
  constexpr int y() const { return y_; }
  void set_x(int x) { x_ = x; }
  void set_y(int y) { y_ = y; }

  bool IsZero() const { return x_ == 0 && y_ == 0; }
  void Add(const Vector2d& other) {
    // Clamping loses the excess: the highest int plus 1 stays as it is, and subtracting 1 again
    // ends one below the start.
    x_ = SaturatedAdd(x_, other.x_);
    y_ = SaturatedAdd(y_, other.y_);
  }
  void Subtract(const Vector2d& other) {
    x_ = SaturatedSub(x_, other.x_);
    y_ = SaturatedSub(y_, other.y_);
  }
  Vector2d& operator+=(const Vector2d& other) {
    Add(other);
    return *this;
  }
  Vector2d& operator-=(const Vector2d& other) {
    Subtract(other);
    return *this;
  }

  std::string ToString() const;

  friend constexpr bool operator==(const Vector2d&, const Vector2d&) = default;

 private:
  int x_ = 0;
  int y_ = 0;
};

inline Vector2d operator+(Vector2d lhs, const Vector2d& rhs) {
  lhs.Add(rhs);
  return lhs;
}
inline Vector2d operator-(Vector2d lhs, const Vector2d& rhs) {
  lhs.Subtract(rhs);
  return lhs;
}
// The lowest int has no positive counterpart and becomes the highest int.
inline Vector2d operator-(const Vector2d& v) {
  return Vector2d(SaturatedSub(0, v.x()), SaturatedSub(0, v.y()));
}

}  // namespace gfx

#endif  // UI_GFX_GEOMETRY_VECTOR2D_H_
