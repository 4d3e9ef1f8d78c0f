#include "blink/renderer/core/layout/paint_masks.h"

#include <cairo.h>
#include <glib.h>

#include <cstdlib>
#include <string>

#include "blink/renderer/core/layout/layout_document.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// A black circle filling a 100x100 image, as a data: URL.
std::string CircleUrl() {
  const std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
      "<circle cx='50' cy='50' r='50' fill='black'/></svg>";
  gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(svg.data()),
                               svg.size());
  std::string url = std::string("data:image/svg+xml;base64,") + b64;
  g_free(b64);
  return url;
}

// `text` with every CIRCLE replaced by the circle's URL.
std::string WithCircle(std::string text) {
  const std::string url = CircleUrl();
  for (size_t at = text.find("CIRCLE"); at != std::string::npos;
       at = text.find("CIRCLE", at + url.size()))
    text.replace(at, 6, url);
  return text;
}

// The 300x200 viewport of `body` painted on white.
cairo_surface_t* PaintPage(const std::string& body) {
  LayoutDocument doc;
  doc.SetViewportSize(300, 200);
  doc.LoadHtml(
      "<!DOCTYPE html><html><head><style>body{margin:0}"
      "div{box-sizing:border-box}</style></head><body>" +
      WithCircle(body) + "</body></html>");
  doc.Layout();
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 300, 200);
  cairo_t* cr = cairo_create(s);
  doc.Paint(cr, litehtml::position(0, 0, 300, 200));
  cairo_destroy(cr);
  cairo_surface_flush(s);
  return s;
}

uint32_t Pixel(cairo_surface_t* s, int x, int y) {
  const unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  return reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xffffff;
}

// Pixels that differ by more than `tolerance` in a channel.
int Differing(cairo_surface_t* a, cairo_surface_t* b, int tolerance) {
  int n = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) {
      uint32_t p = Pixel(a, x, y), q = Pixel(b, x, y);
      for (int shift : {0, 8, 16}) {
        int d = static_cast<int>((p >> shift) & 0xff) -
                static_cast<int>((q >> shift) & 0xff);
        if (std::abs(d) > tolerance) {
          ++n;
          break;
        }
      }
    }
  }
  return n;
}

struct ReferencePair {
  const char* name;
  const char* page;
  const char* reference;
  // Edge pixels anti-aliasing may colour differently (a circle rasterised
  // from an image against one drawn as a path); a circle not masked at
  // all differs in some 2000 pixels of corners.
  int allowed = 0;
  int tolerance = 6;
};

#define BOX(w, h) "<div style='width:" #w "px;height:" #h "px;background:blue;"
#define DOT(left, top, size)                                                  \
  "<div style='position:absolute;left:" #left "px;top:" #top "px;width:" #size \
  "px;height:" #size "px;border-radius:50%;background:blue'></div>"

const ReferencePair kPairs[] = {
    {"a gradient mask fades like a gradient background",
     BOX(200, 100) "mask-image:linear-gradient(to right, transparent, black)'></div>",
     "<div style='width:200px;height:100px;"
     "background:linear-gradient(to right, rgba(0,0,255,0), blue)'></div>"},
    {"the prefixed form and a vertical gradient",
     BOX(200, 100) "-webkit-mask-image:linear-gradient(black, transparent)'></div>",
     "<div style='width:200px;height:100px;"
     "background:linear-gradient(blue, rgba(0,0,255,0))'></div>"},
    {"an SVG circle masks a box into a circle",
     BOX(100, 100) "-webkit-mask-image:url(\"CIRCLE\")'></div>",
     DOT(0, 0, 100), 500, 60},
    {"mask-size scales the image and no-repeat keeps one of it",
     BOX(200, 100) "mask-image:url(\"CIRCLE\");mask-size:50px;mask-repeat:no-repeat'></div>",
     DOT(0, 0, 50), 300, 60},
    {"mask-position places the image in the border box",
     BOX(200, 100) "mask-image:url(\"CIRCLE\");mask-size:50px 50px;"
     "mask-repeat:no-repeat;mask-position:100% 100%'></div>",
     DOT(150, 50, 50), 300, 60},
    {"the shorthand: image, position / size, repeat",
     BOX(200, 100) "-webkit-mask:url(\"CIRCLE\") center / 40px 40px no-repeat'></div>",
     DOT(80, 30, 40), 300, 60},
    {"repeat-x tiles along the top row only",
     BOX(200, 100) "mask-image:url(\"CIRCLE\");mask-size:40px;mask-repeat:repeat-x'></div>",
     DOT(0, 0, 40) DOT(40, 0, 40) DOT(80, 0, 40) DOT(120, 0, 40) DOT(160, 0, 40),
     800, 60},
    {"a gradient tile repeats into stripes",
     BOX(200, 100) "mask-image:linear-gradient(to right, black 50%, transparent 50%);"
     "mask-size:40px 100%'></div>",
     "<div style='width:200px;height:100px;background:repeating-linear-gradient("
     "to right, blue 0px, blue 20px, white 20px, white 40px)'></div>",
     0, 6},
    {"several layers add up",
     BOX(200, 100) "mask:url(\"CIRCLE\") left / 50px no-repeat, url(\"CIRCLE\") right / 50px no-repeat'></div>",
     DOT(0, 25, 50) DOT(150, 25, 50), 600, 60},
    {"the mask covers the element's descendants",
     "<div style='width:200px;height:100px;"
     "mask-image:linear-gradient(to right, transparent, black)'>"
     "<div style='width:200px;height:100px;background:blue'></div></div>",
     "<div style='width:200px;height:100px;"
     "background:linear-gradient(to right, rgba(0,0,255,0), blue)'></div>"},
    {"opacity applies on top of the mask",
     BOX(200, 100) "opacity:.5;mask-image:linear-gradient(transparent, black)'></div>",
     "<div style='width:200px;height:100px;"
     "background:linear-gradient(rgba(0,0,255,0), rgba(0,0,255,.5))'></div>",
     0, 6},
    {"an image that did not load shows nothing of the element",
     BOX(200, 100) "mask-image:url(nowhere.png)'></div>", ""},
    {"none masks nothing",
     BOX(200, 100) "mask-image:none'></div>", BOX(200, 100) "'></div>"},
};

TEST(PaintMasksTest, PagesPaintLikeTheirReferences) {
  for (const ReferencePair& c : kPairs) {
    SCOPED_TRACE(c.name);
    cairo_surface_t* a = PaintPage(c.page);
    cairo_surface_t* b = PaintPage(c.reference);
    EXPECT_LE(Differing(a, b, c.tolerance), c.allowed);
    cairo_surface_destroy(a);
    cairo_surface_destroy(b);
  }
}

// The mask keeps the colour of the box: the middle of the circle is the
// box's blue, its corner the page's white.
TEST(PaintMasksTest, MaskedBoxKeepsItsColourInside) {
  cairo_surface_t* s = PaintPage(BOX(100, 100) "mask-image:url(\"CIRCLE\")'></div>");
  EXPECT_EQ(Pixel(s, 50, 50), 0x0000ffu);
  EXPECT_EQ(Pixel(s, 3, 3), 0xffffffu);
  EXPECT_EQ(Pixel(s, 96, 96), 0xffffffu);
  cairo_surface_destroy(s);
}

// Toolbars draw their icons as a mask over a background colour: a real
// icon set's SVG masks a box into the icon as the image itself shows it.
TEST(PaintMasksTest, IconFontSvgAsMask) {
  std::string here = __FILE__;
  std::string path =
      here.substr(0, here.rfind("platform/blink/renderer/core/layout/")) +
      "tests/fixtures/web/node_modules/bootstrap-icons/icons/gear-fill.svg";
  gchar* text = nullptr;
  gsize size = 0;
  ASSERT_TRUE(g_file_get_contents(path.c_str(), &text, &size, nullptr))
      << "no " << path << " (tools/setup installs it)";
  gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(text), size);
  const std::string url = std::string("data:image/svg+xml;base64,") + b64;
  g_free(b64);
  g_free(text);
  cairo_surface_t* masked = PaintPage(
      "<div style='margin:20px;width:16px;height:16px;background:black;"
      "-webkit-mask-image:url(\"" + url + "\");-webkit-mask-size:16px'></div>");
  cairo_surface_t* image = PaintPage(
      "<img style='display:block;margin:20px' width=16 height=16 src=\"" + url + "\">");
  cairo_surface_t* box = PaintPage(
      "<div style='margin:20px;width:16px;height:16px;background:black'></div>");
  EXPECT_LE(Differing(masked, image, 8), 4);
  // Not the grey (here black) box an unmasked icon would be.
  EXPECT_GT(Differing(masked, box, 8), 40);
  cairo_surface_destroy(masked);
  cairo_surface_destroy(image);
  cairo_surface_destroy(box);
}

}  // namespace
}  // namespace blink
