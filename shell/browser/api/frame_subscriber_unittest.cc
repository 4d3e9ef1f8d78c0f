/*
 * Checks the static copy step alone on a hand-built frame, so no page, view or timer is involved.
 * Each pixel encodes its own position, which lets the loops prove where every copied pixel came
 * from as well as the size of the copy.
 */
#include "shell/browser/api/frame_subscriber.h"

#include <string.h>

#include <vector>

#include "gtest/gtest.h"

namespace kestrune::api {
namespace {

TEST(FrameSubscriberTest, CopiesTheWholeFrameOrWhatChanged) {
  // 6 x 4 pixels in rows of 8, each pixel its own: x in red, y in green.
  constexpr int kStride = 8 * 4;
  // Six pixels fill 24 of the 32 bytes in a row; the rest stays zero, so a copy that ignored the
  // stride would show wrong values.
  std::vector<uint8_t> pixels(kStride * 4, 0);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) {
      // The pixel at x 4, y 3 becomes 0xff040300.
      const uint32_t pixel = 0xff000000u | (x << 16) | (y << 8);
      memcpy(pixels.data() + y * kStride + x * 4, &pixel, 4);
    }
  }
  content::RenderWidgetHostView::Frame frame;
  frame.pixels = pixels.data();
  frame.width = 6;
  frame.height = 4;
  frame.stride = kStride;

  const struct {
    const char* what;
    gfx::Rect rect;
    bool only_dirty;
    gfx::Size size;
    gfx::Point origin;  // the frame pixel at the copy's (0, 0)
  } cases[] = {
      {"the whole frame", gfx::Rect(1, 1, 2, 2), false, gfx::Size(6, 4), {0, 0}},
      {"what changed", gfx::Rect(1, 2, 3, 2), true, gfx::Size(3, 2), {1, 2}},
      {"what changed, within the frame", gfx::Rect(4, 3, 9, 9), true,
       gfx::Size(2, 1), {4, 3}},
  };
  for (const auto& c : cases) {
    const gfx::ImageSkiaRep copy =
        FrameSubscriber::CopyFrame(frame, c.rect, c.only_dirty);
    // Stops here on a null copy, since the loops below read its pixels.
    ASSERT_FALSE(copy.is_null()) << c.what;
    EXPECT_EQ(copy.pixel_size(), c.size) << c.what;
    for (int y = 0; y < c.size.height(); ++y) {
      for (int x = 0; x < c.size.width(); ++x) {
        uint32_t pixel;
        // Rows are stepped by the copy's own row_bytes(), which need not equal the frame's stride.
        memcpy(&pixel, copy.pixels() + y * copy.row_bytes() + x * 4, 4);
        EXPECT_EQ(pixel, 0xff000000u | ((c.origin.x() + x) << 16) |
                             ((c.origin.y() + y) << 8))
            << c.what << " at " << x << "," << y;
      }
    }
  }
  // Nothing changed inside the frame: nothing to hand over.
  EXPECT_TRUE(
      FrameSubscriber::CopyFrame(frame, gfx::Rect(7, 0, 2, 2), true).is_null());
}

}  // namespace
}  // namespace kestrune::api
