/*
 * Holds four signed edge distances and the saturating arithmetic on them. Values come in through
 * the constructors, the TLBR and VH factories or the chainable setters, and are stored as given,
 * negative ones included. Rect::Inset() takes them as its argument, and Rect::Outset() negates
 * them first, so one type serves both for shrinking and growing.
 */
#ifndef UI_GFX_GEOMETRY_INSETS_H_
#define UI_GFX_GEOMETRY_INSETS_H_

#include <string>

#include "ui/gfx/geometry/saturated_math.h"

namespace gfx {

// Distances from the four edges of a rectangle towards its inside.
class Insets {
 public:
  constexpr Insets() = default;
  constexpr explicit Insets(int all)
      : top_(all), left_(all), bottom_(all), right_(all) {}
  static constexpr Insets TLBR(int top, int left, int bottom, int right) {
    Insets insets;
    insets.top_ = top;
    insets.left_ = left;
    insets.bottom_ = bottom;
    insets.right_ = right;
    return insets;
  }
  static constexpr Insets VH(int vertical, int horizontal) {
    return TLBR(vertical, horizontal, vertical, horizontal);
  }

  constexpr int top() const { return top_; }
  constexpr int left() const { return left_; }
  constexpr int bottom() const { return bottom_; }
  constexpr int right() const { return right_; }
  Insets& set_top(int v) {
    top_ = v;
    return *this;
  }
  Insets& set_left(int v) {
    left_ = v;
    return *this;
  }
  Insets& set_bottom(int v) {
    bottom_ = v;
    return *this;
  }
  Insets& set_right(int v) {
    right_ = v;
    return *this;
  }

  // The space taken from a rectangle's width by both sides together, not the width of a rectangle.
  int width() const { return SaturatedAdd(left_, right_); }
  int height() const { return SaturatedAdd(top_, bottom_); }
  // Tests the sums and not the edges: left 5 with right -5 counts as empty.
  bool IsEmpty() const { return width() == 0 && height() == 0; }

  // Negating the lowest int has no int result, so it saturates to the highest int.
  Insets operator-() const {
    return TLBR(SaturatedSub(0, top_), SaturatedSub(0, left_),
                SaturatedSub(0, bottom_), SaturatedSub(0, right_));
  }
  Insets& operator+=(const Insets& o) {
    top_ = SaturatedAdd(top_, o.top_);
    left_ = SaturatedAdd(left_, o.left_);
    bottom_ = SaturatedAdd(bottom_, o.bottom_);
    right_ = SaturatedAdd(right_, o.right_);
    return *this;
  }

  std::string ToString() const;

  friend constexpr bool operator==(const Insets&, const Insets&) = default;

 private:
  int top_ = 0;
  int left_ = 0;
  int bottom_ = 0;
  int right_ = 0;
};

}  // namespace gfx

#endif  // UI_GFX_GEOMETRY_INSETS_H_
