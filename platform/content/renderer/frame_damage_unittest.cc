#include "content/renderer/frame_damage.h"

#include <stdint.h>
#include <string.h>

#include <vector>

#include "gtest/gtest.h"

namespace content {
namespace {

constexpr int kWidth = 13;
constexpr int kHeight = 9;
// Rows wider than the pixels, as cairo may make them.
constexpr int kStride = 16 * 4;

struct Change {
  int x;
  int y;
};

struct Case {
  const char* what;
  std::vector<Change> changes;
  gfx::Rect expected;
};

TEST(FrameDamageTest, TheSmallestRectangleOfEveryChangedPixel) {
  const Case cases[] = {
      {"nothing changed", {}, gfx::Rect()},
      {"one pixel", {{4, 3}}, gfx::Rect(4, 3, 1, 1)},
      {"the first pixel", {{0, 0}}, gfx::Rect(0, 0, 1, 1)},
      {"the last pixel", {{12, 8}}, gfx::Rect(12, 8, 1, 1)},
      {"two corners", {{0, 8}, {12, 0}}, gfx::Rect(0, 0, 13, 9)},
      // The widest changed row is not the top or bottom one.
      {"a diamond", {{6, 1}, {2, 4}, {10, 4}, {6, 7}}, gfx::Rect(2, 1, 9, 7)},
      {"a column", {{5, 2}, {5, 3}, {5, 4}}, gfx::Rect(5, 2, 1, 3)},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> before(kStride * kHeight, 0x40);
    std::vector<uint8_t> after = before;
    // What lies past the pixels of a row is never looked at.
    for (int y = 0; y < kHeight; ++y)
      after[y * kStride + kWidth * 4] = 0x99;
    for (const Change& change : c.changes)
      after[change.y * kStride + change.x * 4 + 2] ^= 0x01;
    EXPECT_EQ(ComputeFrameDamage(before.data(), after.data(), kWidth, kHeight,
                                 kStride),
              c.expected)
        << c.what;
  }
}

TEST(FrameDamageTest, AnEmptyFrameHasNoDamage) {
  uint8_t pixel = 0;
  EXPECT_TRUE(ComputeFrameDamage(&pixel, &pixel, 0, 0, 4).IsEmpty());
}

}  // namespace
}  // namespace content
