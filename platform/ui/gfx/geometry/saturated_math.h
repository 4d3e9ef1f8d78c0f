#ifndef UI_GFX_GEOMETRY_SATURATED_MATH_H_
#define UI_GFX_GEOMETRY_SATURATED_MATH_H_

#include <stdint.h>

#include <cmath>
#include <limits>
#include <optional>

namespace gfx {

// Integer geometry never wraps: sums and differences clamp at the int range.
constexpr int SaturatedAdd(int a, int b) {
  int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > std::numeric_limits<int>::max())
    return std::numeric_limits<int>::max();
  if (sum < std::numeric_limits<int>::min())
    return std::numeric_limits<int>::min();
  return static_cast<int>(sum);
}

constexpr int SaturatedSub(int a, int b) {
  int64_t diff = static_cast<int64_t>(a) - b;
  if (diff > std::numeric_limits<int>::max())
    return std::numeric_limits<int>::max();
  if (diff < std::numeric_limits<int>::min())
    return std::numeric_limits<int>::min();
  return static_cast<int>(diff);
}

// Clamps a floating-point value to the int range; NaN gives 0.
inline int ClampToInt(double value) {
  if (std::isnan(value))
    return 0;
  if (value >= static_cast<double>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  if (value <= static_cast<double>(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// Rounds halves away from zero, then clamps to the int range; NaN gives 0.
inline int ToRoundedInt(double value) {
  return ClampToInt(std::round(value));
}
inline int ToFlooredInt(double value) {
  return ClampToInt(std::floor(value));
}
inline int ToCeiledInt(double value) {
  return ClampToInt(std::ceil(value));
}

}  // namespace gfx

#endif  // UI_GFX_GEOMETRY_SATURATED_MATH_H_
