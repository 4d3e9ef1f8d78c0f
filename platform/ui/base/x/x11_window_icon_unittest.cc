/*
 * Checks the choice of icon and the pixel conversion of LargestIconOfNetWmIcon on hand-built
 * values, so no X server is needed. Icon and Join build the property's numbers, and one
 * table-driven test compares the width and first pixel of the result.
 */
#include "ui/base/x/x11_window_icon.h"

#include <vector>

#include "gtest/gtest.h"

namespace ui {
namespace {

std::vector<uint32_t> Icon(uint32_t width, uint32_t height, uint32_t argb) {
  std::vector<uint32_t> value = {width, height};
  value.insert(value.end(), static_cast<size_t>(width) * height, argb);
  return value;
}

std::vector<uint32_t> Join(std::vector<std::vector<uint32_t>> parts) {
  std::vector<uint32_t> value;
  for (const auto& part : parts)
    value.insert(value.end(), part.begin(), part.end());
  return value;
}

// Needs a representation that is not null, as it reads the pixel memory directly.
uint32_t FirstPixel(const gfx::ImageSkiaRep& rep) {
  return *reinterpret_cast<const uint32_t*>(rep.pixels());
}

// In the truncated case the second icon starts at index 6 of 9, so one number is left for the
// 10000 pixels it claims. In the wrap-around case 0xffffffff * 0xffffffff would be 1 in 32 bits
// and seem to fit.
TEST(X11WindowIconTest, PicksTheLargestCompleteIcon) {
  const struct {
    const char* what;
    std::vector<uint32_t> value;
    int width;  // 0: no icon
    uint32_t pixel;
  } kCases[] = {
      {"nothing", {}, 0, 0},
      {"a size alone", {4, 4}, 0, 0},
      {"an empty icon", {0, 7}, 0, 0},
      {"one icon", Icon(2, 3, 0xff112233), 2, 0xff112233},
      {"the larger one, wherever it is",
       Join({Icon(2, 2, 0xff000001), Icon(4, 4, 0xff000002),
             Icon(3, 3, 0xff000003)}),
       4, 0xff000002},
      // A last icon that claims more pixels than there are ends the list
      // without being read.
      {"a truncated last icon",
       Join({Icon(2, 2, 0xff0000ff), {100, 100, 0xffffffff}}), 2, 0xff0000ff},
      {"a size that would wrap around",
       Join({Icon(1, 1, 0xff00ff00), {0xffffffff, 0xffffffff, 1, 2}}), 1,
       0xff00ff00},
      // Straight alpha in, premultiplied out.
      {"half transparent", Icon(1, 1, 0x80ff4020), 1, 0x80802010},
  };
  for (const auto& c : kCases) {
    const gfx::ImageSkiaRep rep = LargestIconOfNetWmIcon(c.value);
    if (!c.width) {
      EXPECT_TRUE(rep.is_null()) << c.what;
      continue;
    }
    // Ends the test here on a null result, before FirstPixel would read from it.
    ASSERT_FALSE(rep.is_null()) << c.what;
    EXPECT_EQ(rep.pixel_width(), c.width) << c.what;
    EXPECT_EQ(FirstPixel(rep), c.pixel) << c.what;
  }
}

}  // namespace
}  // namespace ui
