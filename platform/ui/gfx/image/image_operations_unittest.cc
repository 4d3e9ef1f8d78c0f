#include "ui/gfx/image/image_operations.h"

#include <stdint.h>

#include "gtest/gtest.h"
#include "ui/gfx/image/test_support/image_test_util.h"

namespace gfx {
namespace {

using test::MakeRep;
using test::PixelAt;

constexpr ResizeMethod kMethods[] = {ResizeMethod::kGood, ResizeMethod::kBetter,
                                     ResizeMethod::kBest};

TEST(ImageOperationsTest, UniformImagesStayUniform) {
  // The weights of every output pixel add up to exactly one, shrinking and
  // growing, at every quality.
  const ImageSkiaRep flat =
      MakeRep(37, 23, 1.0f, [](int, int) { return 0xFFC86432u; });
  for (ResizeMethod method : kMethods) {
    for (Size size : {Size(11, 7), Size(80, 50), Size(37, 5), Size(1, 1)}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(method) << " "
                                      << size.width() << "x" << size.height());
      const ImageSkiaRep out = ResizeRep(flat, method, size);
      ASSERT_EQ(size.width(), out.pixel_width());
      ASSERT_EQ(size.height(), out.pixel_height());
      for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
          ASSERT_EQ(0xFFC86432u, PixelAt(out, x, y)) << x << "," << y;
      }
    }
  }
}

TEST(ImageOperationsTest, HalvingAveragesNeighbours) {
  // Columns alternate black and white: halved, every pixel is grey with
  // the support-1 filter, which weighs each pair alike.
  const ImageSkiaRep stripes = MakeRep(8, 4, 1.0f, [](int x, int) {
    return x % 2 ? 0xFFFFFFFFu : 0xFF000000u;
  });
  const ImageSkiaRep half = ResizeRep(stripes, ResizeMethod::kGood, Size(4, 2));
  for (int x = 1; x < 3; ++x) {
    const uint32_t pixel = PixelAt(half, x, 1);
    EXPECT_EQ(0xFFu, pixel >> 24);
    EXPECT_NEAR(128, static_cast<int>(pixel & 0xFF), 2);
  }
}

TEST(ImageOperationsTest, ColourNeverExceedsAlpha) {
  // A hard edge between opaque white and transparent makes Lanczos ring.
  const ImageSkiaRep edge = MakeRep(40, 40, 1.0f, [](int x, int) {
    return x < 20 ? 0xFFFFFFFFu : 0x00000000u;
  });
  for (Size size : {Size(13, 13), Size(97, 97)}) {
    const ImageSkiaRep out = ResizeRep(edge, ResizeMethod::kBest, size);
    for (int y = 0; y < size.height(); ++y) {
      for (int x = 0; x < size.width(); ++x) {
        const uint32_t p = PixelAt(out, x, y);
        const uint32_t a = p >> 24;
        ASSERT_LE((p >> 16) & 0xFF, a);
        ASSERT_LE((p >> 8) & 0xFF, a);
        ASSERT_LE(p & 0xFF, a);
      }
    }
  }
}

TEST(ImageOperationsTest, LargeResizesSplitOverThreadsGiveTheSameResult) {
  // Large enough to be split across threads; each row must still be
  // computed exactly as a small image's would.
  auto pattern = [](int x, int y) {
    return 0xFF000000u | ((x * 7 + y * 13) & 0xFF) << 16 |
           ((x * y) & 0xFF) << 8 | ((x ^ y) & 0xFF);
  };
  const ImageSkiaRep big = MakeRep(1600, 1200, 1.0f, pattern);
  const ImageSkiaRep out = ResizeRep(big, ResizeMethod::kBest, Size(800, 600));
  const ImageSkiaRep strip = MakeRep(1600, 40, 1.0f, pattern);
  const ImageSkiaRep strip_out =
      ResizeRep(strip, ResizeMethod::kBest, Size(800, 20));
  // Row 5 of the strip is far enough from the strip's bottom edge (and the
  // big image's rows are the same there) to see no edge effect.
  for (int x = 0; x < 800; ++x)
    ASSERT_EQ(PixelAt(out, x, 5), PixelAt(strip_out, x, 5)) << x;
}

TEST(ImageOperationsTest, ResizedImagesKeepEachScale) {
  ImageSkia image(MakeRep(10, 10, 1.0f, [](int, int) { return 0xFF0000FFu; }));
  image.AddRepresentation(
      MakeRep(20, 20, 2.0f, [](int, int) { return 0xFF00FF00u; }));
  image.AddRepresentation(
      MakeRep(15, 15, 1.5f, [](int, int) { return 0xFFFF0000u; }));
  const ImageSkia resized =
      CreateResizedImage(image, ResizeMethod::kBest, Size(5, 3));
  const ImageSkia::ImageSkiaReps reps = resized.image_reps();
  ASSERT_EQ(3u, reps.size());
  const struct {
    float scale;
    int width;
    int height;
    uint32_t colour;
  } expected[] = {{1.0f, 5, 3, 0xFF0000FF},
                  {2.0f, 10, 6, 0xFF00FF00},
                  // 7.5 x 4.5 pixels, rounded up.
                  {1.5f, 8, 5, 0xFFFF0000}};
  for (size_t i = 0; i < reps.size(); ++i) {
    EXPECT_EQ(expected[i].scale, reps[i].scale());
    EXPECT_EQ(expected[i].width, reps[i].pixel_width());
    EXPECT_EQ(expected[i].height, reps[i].pixel_height());
    EXPECT_EQ(expected[i].colour, PixelAt(reps[i], 0, 0));
  }
  EXPECT_TRUE(CreateResizedImage(image, ResizeMethod::kBest, Size(0, 3)).isNull());
  EXPECT_TRUE(CreateResizedImage(ImageSkia(), ResizeMethod::kBest, Size(3, 3))
                  .isNull());
}

TEST(ImageOperationsTest, SubsetsAreCutPerScale) {
  auto coordinates = [](int x, int y) {
    return 0xFF000000u | static_cast<uint32_t>(x << 8 | y);
  };
  ImageSkia image(MakeRep(10, 10, 1.0f, coordinates));
  image.AddRepresentation(MakeRep(20, 20, 2.0f, coordinates));
  image.AddRepresentation(MakeRep(15, 15, 1.5f, coordinates));
  const ImageSkia subset = ExtractSubset(image, Rect(1, 3, 2, 4));
  const ImageSkia::ImageSkiaReps reps = subset.image_reps();
  ASSERT_EQ(3u, reps.size());
  const struct {
    int x, y, width, height;
  } expected[] = {{1, 3, 2, 4},
                  {2, 6, 4, 8},
                  // 1.5..4.5 x 4.5..10.5: the pixels touched.
                  {1, 4, 4, 7}};
  for (size_t i = 0; i < reps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].width, reps[i].pixel_width());
    EXPECT_EQ(expected[i].height, reps[i].pixel_height());
    EXPECT_EQ(coordinates(expected[i].x, expected[i].y),
              PixelAt(reps[i], 0, 0));
    EXPECT_EQ(coordinates(expected[i].x + expected[i].width - 1,
                          expected[i].y + expected[i].height - 1),
              PixelAt(reps[i], expected[i].width - 1, expected[i].height - 1));
  }
  // What lies outside is cut away; nothing left is a null image.
  const ImageSkia edge = ExtractSubset(image, Rect(8, 8, 5, 5));
  EXPECT_EQ(2, edge.image_reps()[0].pixel_width());
  EXPECT_TRUE(ExtractSubset(image, Rect(10, 0, 3, 3)).isNull());
}

}  // namespace
}  // namespace gfx
