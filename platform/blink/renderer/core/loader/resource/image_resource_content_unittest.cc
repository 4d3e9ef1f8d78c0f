/*
 * Checks image decoding at two levels. The plain tests hand bytes straight to ImageResourceContent
 * and look at the size, the pixels and whether an SvgPicture is attached to the surface. The
 * SvgImageTest fixture loads whole pages from an in-memory fetcher, paints them with PaintFrame
 * and compares the pixels with those of an inline SVG, to show that an SVG image is drawn as a
 * vector and not scaled up from its small surface.
 */
#include "blink/renderer/core/loader/resource/image_resource_content.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/loader/test_support/loader_test.h"
#include "blink/renderer/core/test_support/pixels.h"
#include "blink/renderer/platform/graphics/svg_picture.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

scoped_refptr<ImageResourceContent> Decode(const std::string& bytes,
                                           const std::string& mime_type,
                                           std::string* error) {
  return ImageResourceContent::Decode(bytes, mime_type,
                                      GURL("https://x.test/i"), error);
}

// Each case puts its attributes on a root element and expects the size that follows. Absolute
// units convert at 96 pixels to the inch, so 48pt is 48 * 96 / 72 = 64. One side with a viewBox
// gives the other by ratio: 60 wide at 3:1 is 20 high. For a ratio alone, 40x10 scales by min(300
// / 40, 150 / 10) = 7.5 to 300x75. Percentages and em are expected to fall back to 300x150.
TEST(ImageResourceContentTest, SvgHasTheNaturalSizeBrowsersGiveIt) {
  const std::string kOpen = "<svg xmlns='http://www.w3.org/2000/svg' ";
  struct Case {
    const char* attributes;
    int width, height;
  } cases[] = {
      {"width='40' height='10'", 40, 10},
      {"width='1in' height='48pt'", 96, 64},
      {"width='60' viewBox='0 0 3 1'", 60, 20},
      {"height='60' viewBox='0 0 3 1'", 180, 60},
      // A ratio alone is fitted into 300x150.
      {"viewBox='0 0 16 16'", 150, 150},
      {"viewBox='0 0 40 10'", 300, 75},
      {"", 300, 150},
      {"width='50%' height='2em'", 300, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    std::string error;
    auto image =
        Decode(kOpen + c.attributes + "><rect width='1' height='1'/></svg>",
               "image/svg+xml", &error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->width(), c.width);
    EXPECT_EQ(image->height(), c.height);
    EXPECT_NE(SvgPicture::FromSurface(image->surface()), nullptr);
  }
  std::string error;
  // Each side is over kMaxSide, so this fails on size although the markup is well formed; the
  // unclosed tag below fails in the parser instead.
  EXPECT_FALSE(Decode(kOpen + "width='100000' height='100000'/>",
                      "image/svg+xml", &error));
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
  EXPECT_FALSE(Decode("<svg", "image/svg+xml", &error));
  // A raster image carries no picture.
  auto png = Decode(LoaderTest::Png(2, 2), "", &error);
  ASSERT_TRUE(png) << error;
  EXPECT_EQ(SvgPicture::FromSurface(png->surface()), nullptr);
}

TEST(ImageResourceContentTest, WebPAndGifDecode) {
  // A WebP written by the same loader that reads it.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, false, 8, 6, 4);
  // The fill colour is RGBA; the pixbuf has no alpha channel, so the last byte has no effect.
  gdk_pixbuf_fill(pixbuf, 0x2060e0ff);
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* gerror = nullptr;
  // This needs a gdk-pixbuf WebP module that can write as well as read; without one the test stops
  // here with the library's message.
  ASSERT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "webp", &gerror,
                                        "quality", "100", nullptr))
      << (gerror ? gerror->message : "");
  g_object_unref(pixbuf);
  std::string webp(buffer, size);
  g_free(buffer);
  std::string error;
  auto image = Decode(webp, "", &error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->width(), 6);
  EXPECT_EQ(image->height(), 4);
  uint32_t p = PixelAt(image->surface(), 3, 2);
  // WebP may be lossy even at quality 100, so each channel may be off by up to 8.
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xff), 0x20, 8);
  EXPECT_NEAR(static_cast<int>((p >> 8) & 0xff), 0x60, 8);
  EXPECT_NEAR(static_cast<int>(p & 0xff), 0xe0, 8);

  // An animated GIF of two 1x1 frames, red then black: the first is kept.
  const char kGif[] =
      "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
      "!\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
      "!\xf9\x04\x00\x0a\x00\x00\x00"
      ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00"
      "!\xf9\x04\x00\x0a\x00\x00\x00"
      ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x4c\x01\x00;";
  // The explicit length keeps the NULs inside the data, where a plain C string would end at the
  // first one, and drops only the literal's own terminator.
  image = Decode(std::string(kGif, sizeof(kGif) - 1), "", &error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(PixelAt(image->surface(), 0, 0), 0xff0000u);
}

// Leaves a 20 pixel margin around the 160 pixel box that the pages place at 20,20.
constexpr int kSize = 200;

// Pixels of a painting of the frame's viewport (kSize square, on white).
cairo_surface_t* PaintFrame(LocalFrameView& view) {
  view.SetViewportSize(kSize, kSize);
  view.UpdateLayout();
  cairo_surface_t* s =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  // A new surface starts out black, so white goes down first for the parts the page leaves
  // unpainted.
  cairo_paint(cr);
  view.Paint(cr, litehtml::position(0, 0, kSize, kSize));
  cairo_destroy(cr);
  cairo_surface_flush(s);
  return s;
}

using SvgImageTest = LoaderTest;

// A 4x4 SVG disc shown at 160 pixels is drawn at that size: its edge is as
// sharp as the same disc inline (a 4x4 bitmap scaled up is a blur).
TEST_F(SvgImageTest, PaintsAtTheSizeShown) {
  const std::string kDisc =
      "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4' "
      "viewBox='0 0 4 4'><circle cx='2' cy='2' r='2' fill='#2050c0'/></svg>";
  FakeResourceFetcher::Fixture svg;
  svg.body = kDisc;
  svg.mime_type = "image/svg+xml";
  // Served before a page is opened, so that the relative disc.svg in the cases below resolves to
  // it.
  fetcher().Serve(Url("disc.svg"), svg);
  const std::string kStyle =
      "<style>body{margin:0} .at{position:absolute;left:20px;top:20px;"
      "width:160px;height:160px}</style>";
  Open(kStyle +
       "<svg class=at viewBox='0 0 4 4'><circle cx='2' cy='2' r='2' "
       "fill='#2050c0'/></svg>");
  ASSERT_TRUE(RunUntilLoaded());
  // The inline disc is drawn as a vector in the same box, which makes it the measure for the image
  // cases.
  cairo_surface_t* reference = PaintFrame(*frame().View());
  struct Case {
    const char* what;
    std::string html;
  } cases[] = {
      {"an <img>", "<img class=at src=disc.svg>"},
      {"a background",
       "<div class=at style='background-image:url(disc.svg);"
       "background-size:160px 160px;background-repeat:no-repeat'></div>"},
      {"a repeated background, tile by tile",
       "<div class=at style='background-image:url(disc.svg);"
       "background-size:80px 80px'></div>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(kStyle + c.html);
    ASSERT_TRUE(RunUntilLoaded());
    // A background is fetched once layout asks for it.
    PaintFrame(*frame().View());
    ASSERT_TRUE(RunUntilIdle());
    cairo_surface_t* shot = PaintFrame(*frame().View());
    // Comparing pointers is enough, as `c` refers to an element of `cases`. Tiles cannot be held
    // against the single large disc, so chosen points are checked instead.
    if (c.what == cases[2].what) {
      // Four discs of radius 40, solid up to their edges.
      for (auto [x, y] : {std::pair{60, 60}, {140, 140}, {60, 22}, {138, 140}})
        EXPECT_EQ(PixelAt(shot, x, y), 0x2050c0u) << x << "," << y;
      // These lie outside the discs: 100,100 is where the four tiles meet, about 57 from each
      // centre, and 23,23 is about 52 from the nearest.
      for (auto [x, y] : {std::pair{100, 100}, {23, 23}, {100, 22}})
        EXPECT_EQ(PixelAt(shot, x, y), 0xffffffu) << x << "," << y;
    } else {
      // The disc's edge is about 2 * pi * 80 = 503 pixels long, so a blur along it would change
      // far more than 40 pixels.
      EXPECT_LE(DifferingPixels(shot, reference), 40);
    }
    cairo_surface_destroy(shot);
  }
  cairo_surface_destroy(reference);
}

}  // namespace
}  // namespace blink
