/*
 * Holds a float width and height that are kept at 0 or above and free of NaN. Values pass through
 * Clamp() on construction, in the setters and in Scale(), while the conversions to Size round each
 * dimension and clamp it to the int range.
 */
#ifndef UI_GFX_GEOMETRY_SIZE_F_H_
#define UI_GFX_GEOMETRY_SIZE_F_H_

#include <string>

#include "ui/gfx/geometry/saturated_math.h"
#include "ui/gfx/geometry/size.h"

namespace gfx {

// A floating-point size; negative (and NaN) dimensions are stored as 0.
class SizeF {
 public:
  constexpr SizeF() = default;
  constexpr SizeF(float width, float height)
      : width_(Clamp(width)), height_(Clamp(height)) {}
  // Needs no Clamp(), since Size holds no negative dimension.
  constexpr explicit SizeF(const Size& size)
      : width_(static_cast<float>(size.width())),
        height_(static_cast<float>(size.height())) {}

  constexpr float width() const { return width_; }
  constexpr float height() const { return height_; }
  void set_width(float width) { width_ = Clamp(width); }
  void set_height(float height) { height_ = Clamp(height); }
  bool IsEmpty() const { return width_ == 0 || height_ == 0; }
  void Scale(float scale) {
    // Goes through the setter because the product can leave the allowed range, as with a negative
    // scale or 0 times infinity (NaN).
    set_width(width_ * scale);
    set_height(height_ * scale);
  }

  std::string ToString() const;

  friend constexpr bool operator==(const SizeF&, const SizeF&) = default;

 private:
  // NaN fails `v > 0` and so takes the 0 branch.
  static constexpr float Clamp(float v) { return v > 0 ? v : 0; }

  float width_ = 0;
  float height_ = 0;
};

inline Size ToRoundedSize(const SizeF& s) {
  return Size(ToRoundedInt(s.width()), ToRoundedInt(s.height()));
}
inline Size ToFlooredSize(const SizeF& s) {
  return Size(ToFlooredInt(s.width()), ToFlooredInt(s.height()));
}
inline Size ToCeiledSize(const SizeF& s) {
  return Size(ToCeiledInt(s.width()), ToCeiledInt(s.height()));
}

}  // namespace gfx

#endif  // UI_GFX_GEOMETRY_SIZE_F_H_
