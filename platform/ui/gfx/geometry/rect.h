/*
 * Models an integer rectangle as an origin plus a size whose far edges always fit in an int. The
 * constructors that take values and the setters go through set_width() and set_height(), which
 * depend on the origin already in place, so the origin is written first. Moving the origin applies
 * the size again for the same reason.
 */
#ifndef UI_GFX_GEOMETRY_RECT_H_
#define UI_GFX_GEOMETRY_RECT_H_

#include <string>

#include "ui/gfx/geometry/insets.h"
#include "ui/gfx/geometry/point.h"
#include "ui/gfx/geometry/size.h"
#include "ui/gfx/geometry/vector2d.h"

namespace gfx {

// An integer rectangle. The size is kept so that origin + size never
// overflows: a width or height that would pass the int range is cut down.
class Rect {
 public:
  constexpr Rect() = default;
  Rect(int width, int height) { set_size(Size(width, height)); }
  // The origin is initialized before the body runs, so the size is limited against the final
  // position.
  Rect(int x, int y, int width, int height) : origin_(x, y) {
    set_size(Size(width, height));
  }
  explicit Rect(const Size& size) { set_size(size); }
  Rect(const Point& origin, const Size& size) : origin_(origin) {
    set_size(size);
  }

  int x() const { return origin_.x(); }
  int y() const { return origin_.y(); }
  int width() const { return size_.width(); }
  int height() const { return size_.height(); }
  // Plain addition is enough here, since the size was limited against the origin when it was
  // stored.
  int right() const { return x() + width(); }
  int bottom() const { return y() + height(); }

  // Read-only references, so a caller cannot change the origin or size without the limit being
  // applied again.
  const Point& origin() const { return origin_; }
  const Size& size() const { return size_; }

  // A width that fitted at the old x may not fit at the new one. With x 10 below the highest int,
  // a width of 50 has to become 10; the former 50 is not kept, so moving back does not restore it.
  void set_x(int x) {
    origin_.set_x(x);
    set_width(width());
  }
  void set_y(int y) {
    origin_.set_y(y);
    set_height(height());
  }
  void set_width(int width);
  void set_height(int height);
  // Both dimensions are stored again, as the new origin may leave less room on either axis.
  void set_origin(const Point& origin) {
    origin_ = origin;
    set_size(size_);
  }
  void set_size(const Size& size) {
    set_width(size.width());
    set_height(size.height());
  }
  void SetRect(int x, int y, int width, int height) {
    origin_.SetPoint(x, y);
    set_size(Size(width, height));
  }

  Point top_right() const { return Point(right(), y()); }
  Point bottom_left() const { return Point(x(), bottom()); }
  Point bottom_right() const { return Point(right(), bottom()); }
  Point CenterPoint() const;
  Vector2d OffsetFromOrigin() const { return origin_.OffsetFromOrigin(); }

  bool IsEmpty() const { return size_.IsEmpty(); }
  bool Contains(int x, int y) const;
  bool Contains(const Point& p) const { return Contains(p.x(), p.y()); }
  bool Contains(const Rect& rect) const;
  bool Intersects(const Rect& rect) const;

  void Inset(const Insets& insets);
  // Growing by 5 on each edge is an inset of -5 on each edge.
  void Outset(const Insets& outsets) { Inset(-outsets); }
  void Offset(int dx, int dy);
  void Offset(const Vector2d& v) { Offset(v.x(), v.y()); }
  void operator+=(const Vector2d& v) { Offset(v); }
  void operator-=(const Vector2d& v) {
    Offset(SaturatedSub(0, v.x()), SaturatedSub(0, v.y()));
  }

  // Empty (at the origin 0,0) when the rectangles do not overlap.
  void Intersect(const Rect& rect);
  void Union(const Rect& rect);
  // Moves this rectangle inside `rect`, shrinking it when it is larger.
  void AdjustToFit(const Rect& rect);
  void ClampToCenteredSize(const Size& size);

  std::string ToString() const;

  friend bool operator==(const Rect&, const Rect&) = default;

 private:
  Point origin_;
  Size size_;
};

// `r` is a copy, so the caller's rectangle stays where it was.
inline Rect operator+(Rect r, const Vector2d& v) {
  r += v;
  return r;
}
inline Rect operator-(Rect r, const Vector2d& v) {
  r -= v;
  return r;
}

Rect IntersectRects(const Rect& a, const Rect& b);
Rect UnionRects(const Rect& a, const Rect& b);

}  // namespace gfx

#endif  // UI_GFX_GEOMETRY_RECT_H_
