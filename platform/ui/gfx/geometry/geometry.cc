/*
 * Holds the non-inline parts of the geometry types: text forms, size limits, rectangle arithmetic
 * and conversion from float to integer rectangles. Rectangles are stored as origin and size but
 * mostly combined through their edges, with the right and bottom edges lying just outside. Sums
 * and differences that could leave the range of int are saturated, so that extreme coordinates
 * stick at the limit and do not wrap round.
 */
#include <algorithm>

#include "base/strings/stringprintf.h"
#include "ui/gfx/geometry/insets.h"
#include "ui/gfx/geometry/point.h"
#include "ui/gfx/geometry/point_f.h"
#include "ui/gfx/geometry/rect.h"
#include "ui/gfx/geometry/rect_f.h"
#include "ui/gfx/geometry/size.h"
#include "ui/gfx/geometry/size_f.h"
#include "ui/gfx/geometry/vector2d.h"

namespace gfx {

std::string Vector2d::ToString() const {
  return base::StringPrintf("[%d %d]", x_, y_);
}

std::string Point::ToString() const {
  return base::StringPrintf("%d,%d", x_, y_);
}

std::string PointF::ToString() const {
  return base::StringPrintf("%g,%g", x_, y_);
}

void Size::Enlarge(int grow_width, int grow_height) {
  SetSize(SaturatedAdd(width_, grow_width), SaturatedAdd(height_, grow_height));
}

// Works on each dimension alone, so the result can match neither input: 10x2 and 5x8 give 5x2 here
// and 10x8 in SetToMax().
void Size::SetToMin(const Size& other) {
  width_ = std::min(width_, other.width_);
  height_ = std::min(height_, other.height_);
}

void Size::SetToMax(const Size& other) {
  width_ = std::max(width_, other.width_);
  height_ = std::max(height_, other.height_);
}

std::string Size::ToString() const {
  return base::StringPrintf("%dx%d", width_, height_);
}

std::string SizeF::ToString() const {
  return base::StringPrintf("%gx%g", width_, height_);
}

std::string Insets::ToString() const {
  return base::StringPrintf("x:%d,%d y:%d,%d", left_, right_, top_, bottom_);
}

// At x 2147483640 a width of 100 is cut to 7, which puts right() at the largest int. A negative
// width becomes 0.
void Rect::set_width(int width) {
  // Cut the width so that right() stays representable.
  size_.set_width(SaturatedSub(SaturatedAdd(x(), std::max(width, 0)), x()));
}

void Rect::set_height(int height) {
  size_.set_height(SaturatedSub(SaturatedAdd(y(), std::max(height, 0)), y()));
}

// Halves are cut to whole numbers: a width of 5 at x 0 has its centre at 2.
Point Rect::CenterPoint() const {
  return Point(x() + width() / 2, y() + height() / 2);
}

// A rectangle at x 0 with width 10 contains 0 to 9, but not 10.
bool Rect::Contains(int px, int py) const {
  return px >= x() && px < right() && py >= y() && py < bottom();
}

// Far edges may coincide here, so a rectangle contains itself.
bool Rect::Contains(const Rect& rect) const {
  return rect.x() >= x() && rect.right() <= right() && rect.y() >= y() &&
         rect.bottom() <= bottom();
}

// Rectangles that merely touch do not intersect. The emptiness tests are needed because an empty
// rectangle lying inside the other would pass all the edge comparisons.
bool Rect::Intersects(const Rect& rect) const {
  return !(IsEmpty() || rect.IsEmpty() || rect.x() >= right() ||
           rect.right() <= x() || rect.y() >= bottom() || rect.bottom() <= y());
}

void Rect::Inset(const Insets& insets) {
  int new_x = SaturatedAdd(x(), insets.left());
  int new_y = SaturatedAdd(y(), insets.top());
  int new_width = SaturatedSub(width(), insets.width());
  int new_height = SaturatedSub(height(), insets.height());
  SetRect(new_x, new_y, new_width, new_height);
}

void Rect::Offset(int dx, int dy) {
  origin_.Offset(dx, dy);
  // The size is set again because the limits in set_width() and set_height() depend on the origin,
  // which has just moved.
  set_size(size_);
}

void Rect::Intersect(const Rect& rect) {
  if (IsEmpty() || rect.IsEmpty()) {
    SetRect(0, 0, 0, 0);
    return;
  }
  int left = std::max(x(), rect.x());
  int top = std::max(y(), rect.y());
  int new_right = std::min(right(), rect.right());
  int new_bottom = std::min(bottom(), rect.bottom());
  // Without a common area the result is 0,0 0x0, not a zero-sized rectangle at the place where the
  // two touch.
  if (left >= new_right || top >= new_bottom) {
    SetRect(0, 0, 0, 0);
    return;
  }
  SetRect(left, top, new_right - left, new_bottom - top);
}

void Rect::Union(const Rect& rect) {
  // An empty rectangle adds nothing, wherever its origin lies; otherwise it would stretch the
  // result to reach that point.
  if (rect.IsEmpty())
    return;
  if (IsEmpty()) {
    *this = rect;
    return;
  }
  int left = std::min(x(), rect.x());
  int top = std::min(y(), rect.y());
  int new_right = std::max(right(), rect.right());
  int new_bottom = std::max(bottom(), rect.bottom());
  // Two rectangles near opposite ends of the int range can span more than an int holds, hence the
  // saturated differences.
  SetRect(left, top, SaturatedSub(new_right, left),
          SaturatedSub(new_bottom, top));
}

// Shrinks first and moves afterwards, so that the upper bound given to clamp is not below the
// lower one. In a 100 wide rectangle at 0, one at x 90 with width 50 moves to x 50.
void Rect::AdjustToFit(const Rect& rect) {
  int new_width = std::min(width(), rect.width());
  int new_height = std::min(height(), rect.height());
  int new_x = std::clamp(x(), rect.x(), rect.right() - new_width);
  int new_y = std::clamp(y(), rect.y(), rect.bottom() - new_height);
  SetRect(new_x, new_y, new_width, new_height);
}

void Rect::ClampToCenteredSize(const Size& size) {
  int new_width = std::min(width(), size.width());
  int new_height = std::min(height(), size.height());
  // An odd remainder goes to the right or bottom: cutting a width of 11 to 4 moves x by 3 and
  // leaves 4 on the other side.
  int new_x = x() + (width() - new_width) / 2;
  int new_y = y() + (height() - new_height) / 2;
  SetRect(new_x, new_y, new_width, new_height);
}

std::string Rect::ToString() const {
  return origin_.ToString() + " " + size_.ToString();
}

Rect IntersectRects(const Rect& a, const Rect& b) {
  Rect result = a;
  result.Intersect(b);
  return result;
}

Rect UnionRects(const Rect& a, const Rect& b) {
  Rect result = a;
  result.Union(b);
  return result;
}

std::string RectF::ToString() const {
  return origin_.ToString() + " " + size_.ToString();
}

Rect ToEnclosingRect(const RectF& r) {
  int left = ToFlooredInt(r.x());
  int top = ToFlooredInt(r.y());
  // An x of 0.5 with width 1 covers 0 to 2. A zero width is handled apart, since flooring and
  // ceiling the same 0.5 would turn nothing into a width of 1.
  int right = r.width() ? ToCeiledInt(r.right()) : left;
  int bottom = r.height() ? ToCeiledInt(r.bottom()) : top;
  return Rect(left, top, SaturatedSub(right, left), SaturatedSub(bottom, top));
}

// Rounds the edges, not the size, so rectangles that share an edge still share it afterwards. An x
// of 0.4 with width 1.2 ends at 1.6 and becomes 0 to 2, although the width alone would round to 1.
Rect ToRoundedRect(const RectF& r) {
  int left = ToRoundedInt(r.x());
  int top = ToRoundedInt(r.y());
  int right = ToRoundedInt(r.right());
  int bottom = ToRoundedInt(r.bottom());
  return Rect(left, top, SaturatedSub(right, left), SaturatedSub(bottom, top));
}

}  // namespace gfx
