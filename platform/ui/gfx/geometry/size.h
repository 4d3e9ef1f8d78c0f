/*
 * Holds an integer width and height that are kept at 0 or above. The value constructor and the
 * setters each apply that clamp, so readers such as Rect can rely on it without testing the sign.
 */
#ifndef UI_GFX_GEOMETRY_SIZE_H_
#define UI_GFX_GEOMETRY_SIZE_H_

#include <stdint.h>

#include <string>

namespace gfx {

// An integer size; negative dimensions are stored as 0.
class Size {
 public:
  constexpr Size() = default;
  constexpr Size(int width, int height)
      : width_(width < 0 ? 0 : width), height_(height < 0 ? 0 : height) {}

  constexpr int width() const { return width_; }
  constexpr int height() const { return height_; }
  void set_width(int width) { width_ = width < 0 ? 0 : width; }
  void set_height(int height) { height_ = height < 0 ? 0 : height; }
  void SetSize(int width, int height) {
    set_width(width);
    set_height(height);
  }

  // 64-bit so that it never overflows.
  int64_t Area64() const { return static_cast<int64_t>(width_) * height_; }
  // One zero dimension is enough, so 0x5 is empty.
  bool IsEmpty() const { return width_ == 0 || height_ == 0; }

  void Enlarge(int grow_width, int grow_height);
  void SetToMin(const Size& other);
  void SetToMax(const Size& other);

  std::string ToString() const;

  // Compares the stored dimensions: 0x5 and 0x0 are both empty, yet not equal.
  friend constexpr bool operator==(const Size&, const Size&) = default;

 private:
  int width_ = 0;
  int height_ = 0;
};

}  // namespace gfx

#endif  // UI_GFX_GEOMETRY_SIZE_H_
