/*
 * Renders a fixed HTML page through LayoutDocument into a 480 by 240 cairo image and compares it
 * pixel by pixel with a stored PNG. The page's picture is drawn in memory and embedded as a data
 * URI, so the test needs no other image file. With the update variable set, the fresh rendering
 * overwrites the reference first, and the comparison then runs against that new file.
 */
#include <cairo.h>
#include <glib.h>

#include <cstdlib>
#include <string>

#include "blink/renderer/core/layout/layout_document.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// A styled page drawn the way a person sees it, against the reference
// picture beside this file. Set KESTRUNE_UPDATE_SCREENSHOTS=1 to write the
// reference anew after a deliberate change, and look at it.
const char kStyledPage[] = R"(<html><head><style>
body { font-family: 'DejaVu Sans'; font-size: 14px; background: #f4f4f8; margin: 10px; }
h1 { color: #223366; border-bottom: 3px solid #4466aa; font-size: 26px; margin: 0 0 10px; }
.row { display: flex; gap: 12px; padding: 8px; background: #fff;
       border: 1px solid #ccc; border-radius: 6px; }
.row > div { flex: 1; height: 50px; border-radius: 4px; color: white; padding: 6px; }
.a { background: #e74c3c } .b { background: #27ae60 } .c { background: #2980b9 }
.b { flex-grow: 2 }
p { margin: 10px 0; } img { border: 2px dashed #555; }
</style></head><body>
<h1>Kestrune page</h1>
<div class=row><div class=a>One</div><div class=b>Two grows twice</div><div class=c>Three</div></div>
<p>Some <b>bold</b>, <i>italic</i> and <a href="#">linked</a> text.</p>
<img src="IMAGE" width=48 height=32> <input value="typed"> <button>Press</button>
</body></html>)";

// Integer division groups the pixels into 4 by 4 blocks: (0,0) gives 0 and is dark, (4,0) gives 1
// and is orange, (4,4) gives 2 and is dark again.
std::string CheckerPng() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  cairo_t* cr = cairo_create(s);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      if ((x / 4 + y / 4) % 2) cairo_set_source_rgb(cr, 0.9, 0.6, 0.1);
      else cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
      cairo_rectangle(cr, x, y, 1, 1);
      cairo_fill(cr);
    }
  }
  cairo_destroy(cr);
  std::string png;
  // Cairo hands over the encoded PNG in pieces, so the callback appends each one to the string
  // passed as closure.
  cairo_surface_write_to_png_stream(
      s,
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(
            reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(s);
  return png;
}

TEST(ScreenshotTest, StyledPageMatchesItsReference) {
  std::string reference = std::string(__FILE__);
  reference = reference.substr(0, reference.rfind('/')) +
              "/test_data/styled_page.png";
  // Both temporaries live until the full expression ends, and both calls draw the same picture, so
  // the size from one fits the data of the other.
  gchar* b64 = g_base64_encode(
      reinterpret_cast<const guchar*>(CheckerPng().data()), CheckerPng().size());
  std::string html = kStyledPage;
  // The 5 is the length of the IMAGE placeholder; the result is copied into the page before b64 is
  // freed.
  html.replace(html.find("IMAGE"), 5, std::string("data:image/png;base64,") + b64);
  g_free(b64);

  const int w = 480, h = 240;
  LayoutDocument doc;
  doc.SetViewportSize(w, h);
  doc.LoadHtml(html);
  doc.Layout();
  cairo_surface_t* shot = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(shot);
  doc.Paint(cr, litehtml::position(0, 0, w, h));
  cairo_destroy(cr);
  // Pending drawing must reach the memory before the pixels are read directly.
  cairo_surface_flush(shot);

  if (getenv("KESTRUNE_UPDATE_SCREENSHOTS")) {
    ASSERT_EQ(cairo_surface_write_to_png(shot, reference.c_str()),
              CAIRO_STATUS_SUCCESS);
  }
  cairo_surface_t* ref = cairo_image_surface_create_from_png(reference.c_str());
  // Cairo reports a missing or unreadable file through the surface's status, not a null pointer.
  ASSERT_EQ(cairo_surface_status(ref), CAIRO_STATUS_SUCCESS) << reference;
  ASSERT_EQ(cairo_image_surface_get_width(ref), w);
  ASSERT_EQ(cairo_image_surface_get_height(ref), h);
  // Small differences of antialiasing pass; a moved box or a missing
  // text, border or image does not.
  int differing = 0;
  for (int y = 0; y < h; ++y) {
    // The stride counts bytes, so it is added before the cast to 32-bit pixels.
    const uint32_t* a = reinterpret_cast<const uint32_t*>(
        cairo_image_surface_get_data(shot) + y * cairo_image_surface_get_stride(shot));
    const uint32_t* b = reinterpret_cast<const uint32_t*>(
        cairo_image_surface_get_data(ref) + y * cairo_image_surface_get_stride(ref));
    for (int x = 0; x < w; ++x) {
      int worst = 0;
      // Shifts 0, 8 and 16 cover blue, green and red; the top byte is left out, as RGB24 doesn't
      // define it.
      for (int shift = 0; shift < 24; shift += 8) {
        int d = std::abs(static_cast<int>((a[x] >> shift) & 0xff) -
                         static_cast<int>((b[x] >> shift) & 0xff));
        worst = std::max(worst, d);
      }
      // A pixel counts once, by its worst channel: a difference of 64 passes, 65 counts.
      if (worst > 64) ++differing;
    }
  }
  // The limit is 480 * 240 / 200 = 576, so at most 575 pixels may differ.
  EXPECT_LT(differing, w * h / 200) << "pixels differing from " << reference;
  cairo_surface_destroy(ref);
  cairo_surface_destroy(shot);
}

}  // namespace
}  // namespace blink
