/*
 * Paints small pages that use floats and compares each with a second page that should give the
 * same picture. A page goes through viewport size, HTML load and layout when it is built, then
 * paints into an off-screen cairo surface whose pixels are counted against its partner's. The
 * table of pairs drives the single test, so a new case is a new row.
 */
#include <cairo.h>

#include <string>
#include <vector>

#include "blink/renderer/core/layout/layout_document.h"
#include "blink/renderer/core/test_support/pixels.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// A page with no body margin, laid out and painted on white.
class FloatPage {
 public:
  explicit FloatPage(const std::string& body) {
    // The size is set before layout because the expected pictures depend on it: in the third pair
    // the bar without a width must come out 400 wide, as its reference spells out.
    doc_.SetViewportSize(400, 200);
    doc_.LoadHtml(
        "<!DOCTYPE html><html><head><style>body{margin:0}</style></head>"
        "<body>" + body + "</body></html>");
    doc_.Layout();
  }

  std::vector<uint32_t> Paint() {
    cairo_surface_t* s = cairo_image_surface_create(
        CAIRO_FORMAT_RGB24, doc_.viewport_width(), doc_.viewport_height());
    cairo_t* cr = cairo_create(s);
    // A new image surface starts out black, and the pages set no background of their own.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    doc_.Paint(cr, litehtml::position(0, 0, doc_.viewport_width(),
                                      doc_.viewport_height()));
    cairo_destroy(cr);
    // The flush completes pending drawing before the pixels are read; they are returned by value,
    // so the surface can go.
    cairo_surface_flush(s);
    std::vector<uint32_t> pixels = PixelsOf(s);
    cairo_surface_destroy(s);
    return pixels;
  }

 private:
  LayoutDocument doc_;
};

// Both markups are body content that FloatPage wraps. Offsets in a reference are worked out by
// hand: in the 300 wide box, right floats of 50, 50 and 70 start at 250, 200 and 130.
struct ReferencePair {
  const char* name;
  const char* page;
  const char* reference;
};

// Floats in the order of the document, and the same picture made of
// absolutely placed boxes.
const ReferencePair kFloatReferences[] = {
    {"floats of an empty block before a sibling float",
     "<style>.f{float:left;width:50px;height:40px}</style>"
     "<div><div><div class=f style='background:#c0392b'></div>"
     "<div class=f style='background:#2980b9'></div></div>"
     "<div class=f style='width:70px;background:#27ae60'></div></div>",
     "<style>div{position:absolute;top:0;height:40px}</style>"
     "<div style='left:0;width:50px;background:#c0392b'></div>"
     "<div style='left:50px;width:50px;background:#2980b9'></div>"
     "<div style='left:100px;width:70px;background:#27ae60'></div>"},
    {"right floats of an empty block before a sibling float",
     "<style>.f{float:right;width:50px;height:40px}</style>"
     "<div style='width:300px'><div><div class=f style='background:#c0392b'>"
     "</div><div class=f style='background:#2980b9'></div></div>"
     "<div class=f style='width:70px;background:#27ae60'></div></div>",
     "<style>div{position:absolute;top:0;height:40px}</style>"
     "<div style='left:250px;width:50px;background:#c0392b'></div>"
     "<div style='left:200px;width:50px;background:#2980b9'></div>"
     "<div style='left:130px;width:70px;background:#27ae60'></div>"},
    {"a float after a block starts below it",
     "<div><div style='height:30px;background:#8e44ad'></div>"
     "<div style='float:left;width:60px;height:20px;background:#27ae60'>"
     "</div><div style='float:left;width:40px;height:20px;"
     "background:#2980b9'></div></div>",
     "<style>div{position:absolute}</style>"
     "<div style='left:0;top:0;width:400px;height:30px;background:#8e44ad'>"
     "</div><div style='left:0;top:30px;width:60px;height:20px;"
     "background:#27ae60'></div><div style='left:60px;top:30px;width:40px;"
     "height:20px;background:#2980b9'></div>"},
    {"a float after words of its line goes before them",
     "<div style='font:20px sans-serif'>Tabs<div style='float:left;"
     "width:60px;height:30px;background:#d35400'></div></div>",
     "<div style='font:20px sans-serif'><div style='float:left;width:60px;"
     "height:30px;background:#d35400'></div>Tabs</div>"},
};

TEST(FloatLayoutTest, PaintsAsItsReference) {
  for (const ReferencePair& pair : kFloatReferences) {
    FloatPage page(pair.page);
    FloatPage reference(pair.reference);
    // A few pixels may differ, but not a misplaced box: one 40 high moved sideways by a single
    // pixel over white changes two columns, 80 pixels. EXPECT lets the remaining pairs run after a
    // failure.
    EXPECT_LE(DifferingPixels(page.Paint(), reference.Paint()), 40)
        << pair.name;
  }
}

}  // namespace
}  // namespace blink
