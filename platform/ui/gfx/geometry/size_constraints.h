#ifndef UI_GFX_GEOMETRY_SIZE_CONSTRAINTS_H_
#define UI_GFX_GEOMETRY_SIZE_CONSTRAINTS_H_

#include "ui/gfx/geometry/size.h"

namespace gfx {

// The size limits of a window: a minimum and a maximum size, in which a
// dimension of 0 means no limit. A minimum larger than the maximum wins:
// the maximum reported is raised to it.
class SizeConstraints {
 public:
  // The value of an unbounded maximum dimension.
  static constexpr int kUnboundedSize = 0;

  SizeConstraints() = default;
  SizeConstraints(const Size& minimum_size, const Size& maximum_size)
      : minimum_size_(minimum_size), maximum_size_(maximum_size) {}

  // Per dimension: 0 (unbounded) when the stored maximum is 0, else the
  // larger of the stored maximum and the stored minimum.
  Size GetMaximumSize() const;
  // As stored.
  Size GetMinimumSize() const { return minimum_size_; }

  // Either effective maximum dimension is above 0.
  bool HasMaximumSize() const;
  // Either stored minimum dimension is not 0.
  bool HasMinimumSize() const;
  bool HasFixedSize() const;

  // `size` limited by these constraints, each dimension separately.
  Size ClampSize(Size size) const;

  // Each replaces both dimensions of that limit.
  void set_minimum_size(const Size& size) { minimum_size_ = size; }
  void set_maximum_size(const Size& size) { maximum_size_ = size; }

  friend bool operator==(const SizeConstraints&,
                         const SizeConstraints&) = default;

 private:
  Size minimum_size_;
  Size maximum_size_;
};

}  // namespace gfx

#endif  // UI_GFX_GEOMETRY_SIZE_CONSTRAINTS_H_
