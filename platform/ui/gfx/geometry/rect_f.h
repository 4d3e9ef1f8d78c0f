/*
 * Models a rectangle in float coordinates as a PointF origin and a SizeF size. The far edges are
 * computed on demand with plain float addition, and origin and size are set independently, with no
 * limit tying one to the other as in Rect. Negative and NaN dimensions become 0 in SizeF, so no
 * check is repeated here.
 */
#ifndef UI_GFX_GEOMETRY_RECT_F_H_
#define UI_GFX_GEOMETRY_RECT_F_H_

#include <string>

#include "ui/gfx/geometry/point_f.h"
#include "ui/gfx/geometry/rect.h"
#include "ui/gfx/geometry/size_f.h"

namespace gfx {

class RectF {
 public:
  constexpr RectF() = default;
  constexpr RectF(float width, float height) : size_(width, height) {}
  constexpr RectF(float x, float y, float width, float height)
      : origin_(x, y), size_(width, height) {}
  constexpr RectF(const PointF& origin, const SizeF& size)
      : origin_(origin), size_(size) {}
  // Explicit because coordinates beyond 2^24 may be rounded in float.
  explicit RectF(const Rect& r)
      : RectF(static_cast<float>(r.x()),
              static_cast<float>(r.y()),
              static_cast<float>(r.width()),
              static_cast<float>(r.height())) {}

  constexpr float x() const { return origin_.x(); }
  constexpr float y() const { return origin_.y(); }
  constexpr float width() const { return size_.width(); }
  constexpr float height() const { return size_.height(); }
  constexpr float right() const { return x() + width(); }
  constexpr float bottom() const { return y() + height(); }
  const PointF& origin() const { return origin_; }
  const SizeF& size() const { return size_; }
  void set_origin(const PointF& origin) { origin_ = origin; }
  void set_size(const SizeF& size) { size_ = size; }

  bool IsEmpty() const { return size_.IsEmpty(); }
  // Left and top edges are inside, right and bottom edges are not: a rectangle from 0 to 10 holds
  // 0 but not 10. An empty one therefore holds no point.
  bool Contains(float x, float y) const {
    return x >= this->x() && x < right() && y >= this->y() && y < bottom();
  }
  void Offset(float dx, float dy) { origin_.Offset(dx, dy); }
  // The origin is scaled too, so the rectangle moves as well as grows: 10,20 30x40 scaled by 2
  // becomes 20,40 60x80. A negative scale leaves a size of 0.
  void Scale(float scale) {
    origin_.Scale(scale);
    size_.Scale(scale);
  }
  PointF CenterPoint() const {
    return PointF(x() + width() / 2, y() + height() / 2);
  }

  std::string ToString() const;

  friend constexpr bool operator==(const RectF&, const RectF&) = default;

 private:
  PointF origin_;
  SizeF size_;
};

// The smallest integer rectangle that contains `r`.
Rect ToEnclosingRect(const RectF& r);
// Each edge rounded to the nearest integer.
Rect ToRoundedRect(const RectF& r);

}  // namespace gfx

#endif  // UI_GFX_GEOMETRY_RECT_F_H_
