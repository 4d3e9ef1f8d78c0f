#include "chrome/browser/media/webrtc/native_desktop_media_list.h"

#include "gtest/gtest.h"

namespace {

TEST(NativeDesktopMediaListTest, ThumbnailsFitKeepingTheAspect) {
  const struct {
    gfx::Size source;
    gfx::Size bounds;
    gfx::Size expected;
  } kCases[] = {
      {{400, 200}, {150, 150}, {150, 75}},
      {{120, 300}, {150, 150}, {60, 150}},
      {{1280, 1024}, {150, 150}, {150, 120}},
      // Smaller sources grow to the bounds too.
      {{10, 10}, {150, 100}, {100, 100}},
      // A sliver keeps at least one pixel.
      {{5000, 1}, {100, 100}, {100, 1}},
      // Large numbers do not overflow.
      {{60000, 50000}, {60000, 60000}, {60000, 50000}},
      {{0, 10}, {150, 150}, {0, 0}},
      {{10, 10}, {0, 150}, {0, 0}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(NativeDesktopMediaList::ScaleToFit(c.source, c.bounds),
              c.expected)
        << c.source.width() << "x" << c.source.height() << " in "
        << c.bounds.width() << "x" << c.bounds.height();
  }
}

}  // namespace
