/*
 * Works out the effective size limits and applies them to a size. The queries and ClampSize() take
 * the maximum from GetMaximumSize(), not from the stored field, so a minimum above the maximum is
 * settled in one place.
 */
#include "ui/gfx/geometry/size_constraints.h"

#include <algorithm>

namespace gfx {

namespace {

int EffectiveMaximum(int maximum, int minimum) {
  // Tested first: otherwise no maximum with a minimum of 400 would turn into a maximum of 400.
  if (maximum == SizeConstraints::kUnboundedSize)
    return SizeConstraints::kUnboundedSize;
  return std::max(0, std::max(maximum, minimum));
}

}  // namespace

Size SizeConstraints::GetMaximumSize() const {
  return Size(EffectiveMaximum(maximum_size_.width(), minimum_size_.width()),
              EffectiveMaximum(maximum_size_.height(), minimum_size_.height()));
}

bool SizeConstraints::HasMaximumSize() const {
  const Size max_size = GetMaximumSize();
  return max_size.width() != kUnboundedSize ||
         max_size.height() != kUnboundedSize;
}

bool SizeConstraints::HasMinimumSize() const {
  return minimum_size_.width() != 0 || minimum_size_.height() != 0;
}

bool SizeConstraints::HasFixedSize() const {
  // The emptiness test demands a bound on both dimensions; without it, default constraints (0x0
  // for both) would count as fixed.
  return !GetMaximumSize().IsEmpty() && GetMinimumSize() == GetMaximumSize();
}

Size SizeConstraints::ClampSize(Size size) const {
  const Size max_size = GetMaximumSize();
  // An unbounded 0 has to be skipped, or std::min would reduce the width to 0.
  if (max_size.width() != kUnboundedSize)
    size.set_width(std::min(size.width(), max_size.width()));
  if (max_size.height() != kUnboundedSize)
    size.set_height(std::min(size.height(), max_size.height()));
  // Cannot exceed a bounded maximum, which is already at least the minimum.
  size.SetToMax(minimum_size_);
  return size;
}

}  // namespace gfx
