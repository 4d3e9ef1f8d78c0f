/*
 * Lays out small HTML pages with the real engine and checks where the boxes end up and, in some
 * tests, what is painted. GridPage loads and lays out a page in its constructor; after that a test
 * asks it for border boxes by element id or for the pixels of the viewport. Grid and flex cases
 * are mostly rows of tables run through ExpectGeometry, which allows a pixel of rounding, while
 * hand-written pages are compared exactly. Painting is checked against a second page that draws
 * the same picture with absolutely positioned boxes. The scrolling test moves the page after
 * layout and reads the boxes again.
 */
#include <cairo.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "blink/renderer/core/layout/grid_layout.h"
#include "blink/renderer/core/layout/layout_document.h"
#include "blink/renderer/core/layout/layout_tag.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// A border box in whole pixels, in document coordinates. It has no default values, so code that
// might read it after a failed lookup fills it with -1 first.
struct Box {
  int x, y, w, h;
};

// A page of 800x600 with no body margin, laid out and painted by the
// engine.
class GridPage {
 public:
  // `body` is pasted into the body element as it stands, so a test can put its own style element
  // in front of its markup. The default width of 800 is also what a block container without a
  // width comes out as, for instance the 800 wide `g` of the column flow case.
  explicit GridPage(const std::string& body, int width = 800,
                    int height = 600) {
    // The size has to be known before Layout, which resolves widths against it. With the body
    // margin at zero, the first box of a page starts at 0,0 and the expected numbers need no
    // offset.
    doc_.SetViewportSize(width, height);
    doc_.LoadHtml(
        "<!DOCTYPE html><html><head><style>body{margin:0}</style></head>"
        "<body>" + body + "</body></html>");
    doc_.Layout();
  }

  // Returns false and leaves `out` alone when no element has the id. The box is asked from the
  // document on each call and not stored, so a call after SetScroll sees sticky boxes at their new
  // place without another Layout.
  bool Find(const std::string& id, Box* out) const {
    auto el = doc_.root()->select_one("#" + id);
    if (!el) return false;
    litehtml::position p = doc_.BorderBox(*el);
    *out = {p.x, p.y, p.width, p.height};
    return true;
  }

  // The viewport painted on white, 0xRRGGBB per pixel.
  std::vector<uint32_t> Paint() {
    int w = doc_.viewport_width(), h = doc_.viewport_height();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(s);
    // A new cairo image surface starts out as zeros, which would show as black wherever the page
    // paints no background. White stands in for the canvas of a browser window.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    doc_.Paint(cr, litehtml::position(0, 0, w, h));
    cairo_destroy(cr);
    // Drawing has to be finished before the memory is read directly; cairo asks for a flush
    // between the two.
    cairo_surface_flush(s);
    // Row by row without padding: the pixel at column 5 of row 20 in an 800 wide viewport is at 20
    // * 800 + 5 = 16005.
    std::vector<uint32_t> pixels(w * h);
    const unsigned char* data = cairo_image_surface_get_data(s);
    // The stride is in bytes and may be larger than w * 4, so each row is found through it and not
    // by counting pixels.
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
      // RGB24 keeps a pixel in 32 bits and leaves the top byte unused. Masking it off lets tests
      // compare with plain values such as 0xcc0000.
      for (int x = 0; x < w; ++x) pixels[y * w + x] = row[x] & 0xffffff;
    }
    // The surface owns the memory behind `data`, so it can go only after the copy is complete.
    cairo_surface_destroy(s);
    return pixels;
  }

  // For tests that scroll the page or reach into its element tree after layout.
  LayoutDocument& doc() { return doc_; }

 private:
  LayoutDocument doc_;
};

// Whether two paintings differ in at most `tolerance` pixels (anti-aliased
// edges), and by how many.
int DifferingPixels(const std::vector<uint32_t>& a,
                    const std::vector<uint32_t>& b) {
  int n = 0;
  // Stops at the end of the shorter painting, so a count says something about whole pictures only
  // when both pages have the same viewport size, as the caller arranges.
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    uint32_t p = a[i], q = b[i];
    // The channels are cast to int before subtracting, since an unsigned difference would wrap
    // round whenever the second value is the larger one.
    int d = std::abs(int(p >> 16 & 0xff) - int(q >> 16 & 0xff)) +
            std::abs(int(p >> 8 & 0xff) - int(q >> 8 & 0xff)) +
            std::abs(int(p & 0xff) - int(q & 0xff));
    // The three channel differences are added up, so a shift of 8 in each, 24 in all, still counts
    // as equal and 25 does not. Faint rounding in blended edges drops out this way, while a box of
    // another colour is counted.
    if (d > 24) ++n;
  }
  return n;
}

// One element to look up and the box it should have. The id is written without the "#", which Find
// adds.
struct Expected {
  const char* id;
  Box box;
};

// One row of a geometry table: a container, its children and the boxes to check. Only the elements
// listed in `expected` are compared; children without an id merely take up their cells.
struct GeometryCase {
  const char* name;
  // Ends up inside a style attribute in single quotes, so strings in it, such as the names of grid
  // areas, have to use double quotes.
  const char* container_style;
  const char* items;
  std::vector<Expected> expected;
};

// Border boxes of the container `g` and its items, as a browser lays them
// out (rounded to whole pixels).
const GeometryCase kGridGeometry[] = {
    {"fixed, fr and gap",
     "display:grid;width:420px;grid-template-columns:100px 1fr 2fr;gap:10px",
     "<div id=a style='height:20px'></div><div id=b></div><div id=c></div><div id=d style='grid-column:span 2;height:5px'></div>",
     {{"a", {0, 0, 100, 20}}, {"b", {110, 0, 100, 20}}, {"c", {220, 0, 200, 20}}, {"d", {0, 30, 210, 5}}, {"g", {0, 0, 420, 35}}}},
    {"percent columns and rows",
     "display:grid;width:400px;height:200px;grid-template-columns:25% 75%;grid-template-rows:10% 1fr",
     "<div id=a></div><div id=b></div><div id=c></div>",
     {{"a", {0, 0, 100, 20}}, {"b", {100, 0, 300, 20}}, {"c", {0, 20, 100, 180}}, {"g", {0, 0, 400, 200}}}},
    {"auto-fill with minmax",
     "display:grid;width:450px;grid-template-columns:repeat(auto-fill,minmax(100px,1fr));gap:10px;grid-auto-rows:20px",
     "<div id=a></div><div></div><div></div><div id=d></div><div id=e></div>",
     {{"a", {0, 0, 105, 20}}, {"d", {345, 0, 105, 20}}, {"e", {0, 30, 105, 20}}, {"g", {0, 0, 450, 50}}}},
    {"auto-fit collapses empty tracks",
     "display:grid;width:450px;grid-template-columns:repeat(auto-fit,minmax(100px,1fr));gap:10px;grid-auto-rows:20px",
     "<div id=a></div><div id=b></div>",
     {{"a", {0, 0, 220, 20}}, {"b", {230, 0, 220, 20}}, {"g", {0, 0, 450, 20}}}},
    {"repeat with a count and line names",
     "display:grid;width:300px;grid-template-columns:[s] repeat(2,[c] 50px) [e] 1fr;grid-auto-rows:10px",
     "<div id=a style='grid-column:c 2'></div><div id=b style='grid-column:e'></div><div id=c style='grid-column:s / e'></div>",
     {{"a", {50, 0, 50, 10}}, {"b", {100, 0, 200, 10}}, {"c", {0, 10, 100, 10}}, {"g", {0, 0, 300, 20}}}},
    {"named areas",
     "display:grid;width:500px;grid-template-columns:100px 1fr;grid-template-rows:50px 200px 30px;grid-template-areas:\"head head\" \"side main\" \"foot foot\"",
     "<div id=f style='grid-area:foot'></div><div id=m style='grid-area:main'></div><div id=h style='grid-area:head'></div><div id=s style='grid-area:side'></div>",
     {{"f", {0, 250, 500, 30}}, {"m", {100, 50, 400, 200}}, {"h", {0, 0, 500, 50}}, {"s", {0, 50, 100, 200}}, {"g", {0, 0, 500, 280}}}},
    {"named lines of areas",
     "display:grid;width:300px;grid-template-columns:100px 100px 100px;grid-auto-rows:10px;grid-template-areas:\". mid .\"",
     "<div id=a style='grid-column:mid-start / mid-end'></div><div id=b style='grid-column:mid-end / span 1'></div>",
     {{"a", {100, 0, 100, 10}}, {"b", {200, 0, 100, 10}}, {"g", {0, 0, 300, 10}}}},
    {"negative lines and spans",
     "display:grid;width:300px;grid-template-columns:repeat(3,100px);grid-template-rows:20px 20px",
     "<div id=a style='grid-column:1 / -1'></div><div id=b style='grid-column:-2;grid-row:2'></div><div id=c style='grid-column:span 2 / -2;grid-row:2'></div>",
     {{"a", {0, 0, 300, 20}}, {"b", {200, 20, 100, 20}}, {"c", {0, 20, 200, 20}}, {"g", {0, 0, 300, 40}}}},
    {"implicit tracks before the grid",
     "display:grid;width:300px;grid-template-columns:100px;grid-auto-columns:50px;grid-auto-rows:10px",
     "<div id=a style='grid-column:-3'></div><div id=b style='grid-column:1'></div>",
     {{"a", {0, 0, 50, 10}}, {"b", {50, 0, 100, 10}}, {"g", {0, 0, 300, 10}}}},
    {"auto placement around placed items",
     "display:grid;width:300px;grid-template-columns:repeat(3,100px);grid-auto-rows:10px",
     "<div id=a style='grid-column:2;grid-row:1'></div><div id=b></div><div id=c></div><div id=d style='grid-column:span 2'></div><div id=e></div>",
     {{"a", {100, 0, 100, 10}}, {"b", {0, 0, 100, 10}}, {"c", {200, 0, 100, 10}}, {"d", {0, 10, 200, 10}}, {"e", {200, 10, 100, 10}}, {"g", {0, 0, 300, 20}}}},
    {"column flow",
     "display:grid;grid-template-rows:30px 30px;grid-auto-flow:column;grid-auto-columns:80px",
     "<div id=a></div><div id=b></div><div id=c></div>",
     {{"a", {0, 0, 80, 30}}, {"b", {0, 30, 80, 30}}, {"c", {80, 0, 80, 30}}, {"g", {0, 0, 800, 60}}}},
    {"dense packing",
     "display:grid;width:300px;grid-template-columns:repeat(3,100px);grid-auto-rows:10px;grid-auto-flow:row dense",
     "<div id=a style='grid-column:span 2'></div><div id=b style='grid-column:span 2'></div><div id=c></div>",
     {{"a", {0, 0, 200, 10}}, {"b", {0, 10, 200, 10}}, {"c", {200, 0, 100, 10}}, {"g", {0, 0, 300, 20}}}},
    {"sparse packing leaves the hole",
     "display:grid;width:300px;grid-template-columns:repeat(3,100px);grid-auto-rows:10px",
     "<div id=a style='grid-column:span 2'></div><div id=b style='grid-column:span 2'></div><div id=c></div>",
     {{"a", {0, 0, 200, 10}}, {"b", {0, 10, 200, 10}}, {"c", {200, 10, 100, 10}}, {"g", {0, 0, 300, 20}}}},
    {"order",
     "display:grid;width:300px;grid-template-columns:repeat(3,100px);grid-auto-rows:10px",
     "<div id=a style='order:2'></div><div id=b></div><div id=c style='order:-1'></div>",
     {{"a", {200, 0, 100, 10}}, {"b", {100, 0, 100, 10}}, {"c", {0, 0, 100, 10}}, {"g", {0, 0, 300, 10}}}},
    {"item alignment",
     "display:grid;width:300px;grid-template-columns:100px 100px 100px;grid-template-rows:60px;justify-items:center;align-items:end",
     "<div id=a style='width:40px;height:20px'></div><div id=b style='width:40px;height:20px;justify-self:end;align-self:start'></div><div id=c style='height:20px;place-self:center stretch'></div>",
     {{"a", {30, 40, 40, 20}}, {"b", {160, 0, 40, 20}}, {"c", {200, 20, 100, 20}}, {"g", {0, 0, 300, 60}}}},
    {"stretch by default and auto margins",
     "display:grid;width:300px;grid-template-columns:100px 100px 100px;grid-template-rows:60px",
     "<div id=a></div><div id=b style='width:40px;height:20px;margin:auto'></div><div id=c style='width:40px;height:20px;margin-left:auto'></div>",
     {{"a", {0, 0, 100, 60}}, {"b", {130, 20, 40, 20}}, {"c", {260, 0, 40, 20}}, {"g", {0, 0, 300, 60}}}},
    {"content distribution",
     "display:grid;width:400px;height:100px;grid-template-columns:50px 50px 50px;grid-template-rows:20px 20px;justify-content:space-between;align-content:center",
     "<div id=a></div><div id=b></div><div id=c></div><div id=d></div>",
     {{"a", {0, 30, 50, 20}}, {"b", {175, 30, 50, 20}}, {"c", {350, 30, 50, 20}}, {"d", {0, 50, 50, 20}}, {"g", {0, 0, 400, 100}}}},
    {"place-content and space-evenly",
     "display:grid;width:400px;height:100px;grid-template-columns:100px 100px;grid-template-rows:20px;place-content:end space-evenly",
     "<div id=a></div><div id=b></div>",
     {{"a", {67, 80, 100, 20}}, {"b", {233, 80, 100, 20}}, {"g", {0, 0, 400, 100}}}},
    {"auto tracks stretch",
     "display:grid;width:400px;grid-template-columns:auto auto;grid-auto-rows:10px",
     "<div id=a style='width:50px'></div><div id=b><div style='width:150px'></div></div>",
     {{"a", {0, 0, 50, 10}}, {"b", {150, 0, 250, 10}}, {"g", {0, 0, 400, 10}}}},
    {"intrinsic tracks",
     "display:grid;width:400px;grid-template-columns:min-content max-content fit-content(60px) 1fr;grid-auto-rows:10px",
     "<div id=a><i style='display:inline-block;width:40px;height:10px'></i><i style='display:inline-block;width:40px;height:10px'></i></div><div id=b><i style='display:inline-block;width:40px;height:10px'></i><i style='display:inline-block;width:40px;height:10px'></i></div><div id=c><i style='display:inline-block;width:40px;height:10px'></i><i style='display:inline-block;width:40px;height:10px'></i></div><div id=d></div>",
     {{"a", {0, 0, 40, 10}}, {"b", {40, 0, 80, 10}}, {"c", {120, 0, 60, 10}}, {"d", {180, 0, 220, 10}}, {"g", {0, 0, 400, 10}}}},
    {"fr never below the content",
     "display:grid;width:400px;grid-template-columns:1fr 1fr;grid-auto-rows:10px",
     "<div id=a><div style='width:300px'></div></div><div id=b></div>",
     {{"a", {0, 0, 300, 10}}, {"b", {300, 0, 100, 10}}, {"g", {0, 0, 400, 10}}}},
    {"zero minimum fr shares all",
     "display:grid;width:400px;grid-template-columns:minmax(0,1fr) minmax(0,1fr);grid-auto-rows:10px",
     "<div id=a><div style='width:300px'></div></div><div id=b></div>",
     {{"a", {0, 0, 200, 10}}, {"b", {200, 0, 200, 10}}, {"g", {0, 0, 400, 10}}}},
    {"spanning item grows auto tracks",
     "display:grid;width:400px;grid-template-columns:auto auto 1fr;grid-auto-rows:10px;justify-content:start",
     "<div id=a style='grid-column:span 2'><div style='width:200px'></div></div><div id=b style='grid-row:2'><div style='width:40px'></div></div>",
     {{"a", {0, 0, 200, 10}}, {"b", {0, 10, 40, 10}}, {"g", {0, 0, 400, 20}}}},
    {"rows from content",
     "display:grid;width:300px;grid-template-columns:100px 100px;row-gap:5px",
     "<div id=a><div style='height:30px'></div></div><div id=b><div style='height:50px'></div></div><div id=c style='height:10px'></div>",
     {{"a", {0, 0, 100, 50}}, {"b", {100, 0, 100, 50}}, {"c", {0, 55, 100, 10}}, {"g", {0, 0, 300, 65}}}},
    {"fr rows in a fixed height",
     "display:grid;width:300px;height:300px;grid-template-rows:100px 1fr 2fr;grid-template-columns:100px;row-gap:10px",
     "<div id=a></div><div id=b></div><div id=c></div>",
     {{"a", {0, 0, 100, 100}}, {"b", {0, 110, 100, 60}}, {"c", {0, 180, 100, 120}}, {"g", {0, 0, 300, 300}}}},
    {"margins and percentages against the area",
     "display:grid;width:400px;grid-template-columns:200px 200px;grid-auto-rows:50px",
     "<div id=a style='margin:10px'></div><div id=b style='width:50%;height:20px;margin-left:10%'></div>",
     {{"a", {10, 10, 180, 30}}, {"b", {220, 0, 100, 20}}, {"g", {0, 0, 400, 50}}}},
    {"grid-template shorthand",
     "display:grid;width:300px;grid-template:\"a b\" 40px \"c c\" 20px / 100px 1fr",
     "<div id=a style='grid-area:b'></div><div id=b style='grid-area:c'></div>",
     {{"a", {100, 0, 200, 40}}, {"b", {0, 40, 300, 20}}, {"g", {0, 0, 300, 60}}}},
    {"grid shorthand with auto-flow",
     "display:grid;width:300px;grid:auto-flow 25px / 1fr 2fr",
     "<div id=a></div><div id=b></div><div id=c></div>",
     {{"a", {0, 0, 100, 25}}, {"b", {100, 0, 200, 25}}, {"c", {0, 25, 100, 25}}, {"g", {0, 0, 300, 50}}}},
    {"legacy grid-gap",
     "display:grid;width:300px;grid-template-columns:1fr 1fr;grid-auto-rows:10px;grid-gap:6px 20px",
     "<div id=a></div><div id=b></div><div id=c></div>",
     {{"a", {0, 0, 140, 10}}, {"b", {160, 0, 140, 10}}, {"c", {0, 16, 140, 10}}, {"g", {0, 0, 300, 26}}}},
    {"container padding and border",
     "display:grid;width:300px;padding:10px;border:5px solid;grid-template-columns:1fr 1fr;grid-auto-rows:10px",
     "<div id=a></div><div id=b></div>",
     {{"a", {15, 15, 150, 10}}, {"b", {165, 15, 150, 10}}, {"g", {0, 0, 330, 40}}}},
};

// The border box of `e.id`, to the pixel.
void ExpectBox(const GridPage& page, const Expected& e) {
  Box b{-1, -1, -1, -1};
  // A fatal check leaves only this helper when the element is missing; the caller's loop goes on
  // with its next box. The comparisons below have no tolerance, so pages checked here need
  // expected boxes that come out at whole pixels and do not hang on font metrics.
  ASSERT_TRUE(page.Find(e.id, &b)) << e.id;
  EXPECT_EQ(b.x, e.box.x) << e.id;
  EXPECT_EQ(b.y, e.box.y) << e.id;
  EXPECT_EQ(b.w, e.box.w) << e.id;
  EXPECT_EQ(b.h, e.box.h) << e.id;
}

// Lays the case out in a container `g` and compares the boxes.
void ExpectGeometry(const GeometryCase& c) {
  // The container is the first and only child of the body, so its border box starts at 0,0 and the
  // boxes of its items can be read as offsets from its corner.
  GridPage page(std::string("<div id=g style='") + c.container_style + "'>" +
                c.items + "</div>");
  for (const Expected& e : c.expected) {
    Box b{-1, -1, -1, -1};
    // A missing element is reported under the name of its case and the loop goes on, so one run
    // shows all the boxes of a case that are wrong.
    EXPECT_TRUE(page.Find(e.id, &b)) << c.name << " #" << e.id;
    // A pixel off for thirds and other fractions browsers keep, and for
    // font metrics.
    EXPECT_NEAR(b.x, e.box.x, 1) << c.name << " #" << e.id;
    EXPECT_NEAR(b.y, e.box.y, 1) << c.name << " #" << e.id;
    EXPECT_NEAR(b.w, e.box.w, 1) << c.name << " #" << e.id;
    EXPECT_NEAR(b.h, e.box.h, 1) << c.name << " #" << e.id;
  }
}

// In the first case, 420px less the 100px column and two 10px gaps leaves 300px for 3fr, so the
// columns are 100, 100 and 200 wide and start at 0, 110 and 220. With auto-fill at 450px, four
// 100px tracks and three gaps take 430px and a fifth would not fit; sharing 420px among four gives
// 105 each. With auto-fit the two empty tracks and their gaps vanish, and the two that remain get
// (450 - 10) / 2 = 220.
TEST(GridLayoutTest, BoxesAsBrowsersPlaceThem) {
  // Space-evenly shows why a pixel of tolerance is needed: 200px of free space in three parts is
  // 66.67 each, so the columns start at 66.67 and 233.33, and the table says 67 and 233.
  for (const GeometryCase& c : kGridGeometry) ExpectGeometry(c);
}

// The same for flex containers: lines, gaps, order, align-content,
// baselines, bases and minimum sizes.
const GeometryCase kFlexGeometry[] = {
    {"wrap with gaps",
     "display:flex;flex-wrap:wrap;width:250px;gap:10px 20px",
     "<div id=a style='width:100px;height:20px;'></div><div id=b style='width:100px;height:30px;'></div><div id=c style='width:100px;height:20px;'></div>",
     {{"a", {0, 0, 100, 20}}, {"b", {120, 0, 100, 30}}, {"c", {0, 40, 100, 20}}, {"g", {0, 0, 250, 60}}}},
    {"wrap-reverse",
     "display:flex;flex-wrap:wrap-reverse;width:250px;align-items:flex-start",
     "<div id=a style='width:100px;height:20px;'></div><div id=b style='width:100px;height:30px;'></div><div id=c style='width:100px;height:20px;'></div>",
     {{"a", {0, 30, 100, 20}}, {"b", {100, 20, 100, 30}}, {"c", {0, 0, 100, 20}}, {"g", {0, 0, 250, 50}}}},
    {"align-content center",
     "display:flex;flex-wrap:wrap;width:250px;height:200px;align-content:center",
     "<div id=a style='width:100px;height:20px;'></div><div id=b style='width:100px;height:30px;'></div><div id=c style='width:100px;height:20px;'></div>",
     {{"a", {0, 75, 100, 20}}, {"b", {100, 75, 100, 30}}, {"c", {0, 105, 100, 20}}, {"g", {0, 0, 250, 200}}}},
    {"align-content space-between",
     "display:flex;flex-wrap:wrap;width:250px;height:200px;align-content:space-between",
     "<div id=a style='width:100px;height:20px;'></div><div id=b style='width:100px;height:30px;'></div><div id=c style='width:100px;height:20px;'></div>",
     {{"a", {0, 0, 100, 20}}, {"b", {100, 0, 100, 30}}, {"c", {0, 180, 100, 20}}, {"g", {0, 0, 250, 200}}}},
    {"align-content stretch",
     "display:flex;flex-wrap:wrap;width:250px;height:200px",
     "<div id=a style='width:100px'></div><div id=b style='width:100px;height:30px;'></div><div id=c style='width:100px'></div>",
     {{"a", {0, 0, 100, 115}}, {"b", {100, 0, 100, 30}}, {"c", {0, 115, 100, 85}}, {"g", {0, 0, 250, 200}}}},
    {"order across lines",
     "display:flex;flex-wrap:wrap;width:250px",
     "<div id=a style='width:100px;height:10px;order:3'></div><div id=b style='width:100px;height:10px;'></div><div id=c style='width:100px;height:10px;order:-1'></div>",
     {{"a", {0, 10, 100, 10}}, {"b", {100, 0, 100, 10}}, {"c", {0, 0, 100, 10}}, {"g", {0, 0, 250, 20}}}},
    {"column wrap",
     "display:flex;flex-direction:column;flex-wrap:wrap;height:100px;width:300px;align-content:flex-start",
     "<div id=a style='width:50px;height:40px;'></div><div id=b style='width:60px;height:40px;'></div><div id=c style='width:70px;height:40px;'></div>",
     {{"a", {0, 0, 50, 40}}, {"b", {0, 40, 60, 40}}, {"c", {60, 0, 70, 40}}, {"g", {0, 0, 300, 100}}}},
    {"baseline alignment",
     "display:flex;align-items:baseline;width:400px;font-family:DejaVu Sans",
     "<div id=a style='width:50px;font-size:20px;line-height:30px'>Big</div><div id=b style='width:50px;font-size:10px;line-height:10px;padding-top:15px'>small</div><div id=c style='height:20px;width:20px'></div><div id=d style='width:50px;align-self:flex-start;font-size:10px;line-height:11px'>top</div>",
     {{"a", {0, 1, 50, 30}}, {"b", {50, 0, 50, 25}}, {"c", {100, 3, 20, 20}}, {"d", {120, 0, 50, 11}}, {"g", {0, 0, 400, 31}}}},
    {"flex-basis content",
     "display:flex;width:400px",
     "<div id=a style='flex-basis:content;width:300px;height:10px'><div style='width:50px'></div></div><div id=b style='flex:1;height:10px'></div>",
     {{"a", {0, 0, 50, 10}}, {"b", {50, 0, 350, 10}}, {"g", {0, 0, 400, 10}}}},
    {"auto margins in a column",
     "display:flex;flex-direction:column;height:200px;width:300px",
     "<div id=a style='width:50px;height:20px;margin-top:auto'></div><div id=b style='width:50px;height:20px;margin-left:auto'></div>",
     {{"a", {0, 160, 50, 20}}, {"b", {250, 180, 50, 20}}, {"g", {0, 0, 300, 200}}}},
    {"min-width auto keeps the content",
     "display:flex;width:100px",
     "<div id=a style='flex-shrink:1'><div style='width:80px;height:10px'></div></div><div id=b style='width:80px;height:10px'></div>",
     {{"a", {0, 0, 80, 10}}, {"b", {80, 0, 20, 10}}, {"g", {0, 0, 100, 10}}}},
    {"min-width zero lets it shrink",
     "display:flex;width:100px",
     "<div id=a style='min-width:0;width:80px;height:10px'></div><div id=b style='width:80px;height:10px'></div>",
     {{"a", {0, 0, 50, 10}}, {"b", {50, 0, 50, 10}}, {"g", {0, 0, 100, 10}}}},
    {"column between top and bottom insets grows into them",
     "position:relative;width:300px;height:200px",
     "<div id=a style='position:absolute;top:10px;bottom:20px;left:0;right:0;display:flex;flex-direction:column'><div id=b style='flex:auto'></div><div id=c style='height:30px'></div></div>",
     {{"a", {0, 10, 300, 170}}, {"b", {0, 10, 300, 140}}, {"c", {0, 150, 300, 30}}, {"g", {0, 0, 300, 200}}}},
    {"grid rows between top and bottom insets",
     "position:relative;width:300px;height:200px",
     "<div id=a style='position:absolute;top:0;bottom:0;left:0;width:100px;display:grid;grid-template-rows:1fr 40px'><div id=b></div><div id=c></div></div>",
     {{"a", {0, 0, 100, 200}}, {"b", {0, 0, 100, 160}}, {"c", {0, 160, 100, 40}}, {"g", {0, 0, 300, 200}}}},
    {"floats of one item stay out of the others",
     "display:flex;flex-direction:column;width:400px;height:50px;position:relative",
     "<div id=h style='display:flex;flex:0 0 20px'><div id=a style='flex:none'>x</div><div id=b style='flex:auto'><div style='float:left;display:flex;width:100px;height:10px'></div><div style='float:left;display:flex;width:120px;height:10px'></div></div><div id=c style='flex:none'><div style='width:40px;height:10px'></div></div></div>",
     {{"b", {9, 0, 351, 20}}, {"c", {360, 0, 40, 20}}, {"h", {0, 0, 400, 20}}}},
    {"vertical-align does not apply",
     "display:flex;width:300px;align-items:flex-start",
     "<span id=a style='vertical-align:bottom;width:50px;height:10px'></span><span id=b style='vertical-align:-20px;display:inline-block;width:50px;height:40px'></span>",
     {{"a", {0, 0, 50, 10}}, {"b", {50, 0, 50, 40}}, {"g", {0, 0, 300, 40}}}},
};

// In the first case two 100px items and a 20px gap take 220 of 250px, so the third wraps and
// starts at 30 + 10 = 40. When lines stretch in a height of 200, the natural heights of 30 and 0
// leave 170px, 85 for each line, which makes them 115 and 85. The min-width cases both have 160px
// of items in 100px: an item whose content is 80px wide keeps it and the other drops to 20, while
// two items that may shrink freely get 50 each.
TEST(FlexLayoutTest, BoxesAsBrowsersPlaceThem) {
  // Two of these cases contain text whose size shows in the boxes, the baseline one and the one
  // with floats, where `b` starts after the width of a letter. They rely on the tolerance of
  // ExpectGeometry.
  for (const GeometryCase& c : kFlexGeometry) ExpectGeometry(c);
}

TEST(GridLayoutTest, InlineGridShrinksToItsTracks) {
  GridPage page(
      "<span id=g style='display:inline-grid;grid-template-columns:auto 30px;"
      "column-gap:5px'><div id=a style='width:50px;height:10px'></div>"
      "<div id=b style='height:20px'></div></span>");
  Box g, a, b;
  // The boxes have no initial values, so the test has to stop here if one of the three is missing.
  ASSERT_TRUE(page.Find("g", &g) && page.Find("a", &a) && page.Find("b", &b));
  // The auto column takes the 50px of `a`, then come the 5px gap and the 30px column: 85 in all,
  // with `b` at 50 + 5 = 55. An ordinary grid would have filled the 800px of the page instead.
  EXPECT_EQ(g.w, 85);
  // The taller item, `b` with 20px, sets the height of the only row. It has no width of its own
  // and so stretches to its 30px column.
  EXPECT_EQ(g.h, 20);
  EXPECT_EQ(b.x, 55);
  EXPECT_EQ(b.w, 30);
}

// Absolutely positioned children of a grid take the area between their
// lines as containing block (an auto line is the padding edge) and take
// no cell from the items.
TEST(GridLayoutTest, AbsoluteChildrenAreLaidOutAgainstTheirArea) {
  // With 10px of padding the column lines are at 10, 110, 210 and 310 and the row lines at 10, 60
  // and 110, inside a padding box of 320 by 120. The ids x to v each use another mix of named
  // areas, line numbers and automatic lines, and `i` is the one child in normal flow.
  GridPage page(
      "<div id=g style='display:grid;position:relative;width:300px;"
      "padding:10px;grid-template-columns:100px 100px 100px;"
      "grid-template-rows:50px 50px;grid-template-areas:\"a a b\" \"c d d\"'>"
      "<div id=x style='position:absolute;grid-area:d;left:0;right:0;"
      "top:5px;bottom:5px'></div>"
      "<div id=y style='position:absolute;grid-column:2;grid-row:1;"
      "width:20px;height:20px;right:0;bottom:0'></div>"
      "<div id=z style='position:absolute;grid-column:2 / span 2;top:0;"
      "left:0;width:10px;height:10px'></div>"
      "<div id=w style='position:absolute;right:0;bottom:0;width:10px;"
      "height:10px'></div>"
      "<div id=v style='position:absolute;grid-area:a;left:0;right:0;top:0;"
      "bottom:0;margin:5px'></div><div id=i></div></div>");
  // Area `d` runs from 110 to 310 and from 60 to 110, so 5px insets at top and bottom give `x` its
  // 65 and 40. `y` names only its start lines; its end lines are automatic and reach the padding
  // edge, which puts it at 320 - 20 = 300 and 120 - 20 = 100. `z` has no row and starts at the top
  // padding edge, 0. The item `i` still gets the first cell, at 10,10.
  const Expected kExpected[] = {
      {"g", {0, 0, 320, 120}},  {"x", {110, 65, 200, 40}},
      {"y", {300, 100, 20, 20}}, {"z", {110, 0, 10, 10}},
      {"w", {310, 110, 10, 10}}, {"v", {15, 15, 190, 40}},
      {"i", {10, 10, 100, 50}},
  };
  for (const Expected& e : kExpected) ExpectBox(page, e);
}

// What flex and grid containers share: a border-box height holds the
// padding, and a reset of `*, ::before, ::after` adds no items.
TEST(GridLayoutTest, ContainerSizingSharedWithFlex) {
  // The same page runs under both display values and has to give the same numbers. The column
  // template matters only to the grid; in the flex run the 50px widths of the items do the same
  // job.
  for (const char* display : {"flex", "grid"}) {
    GridPage page(
        std::string("<style>*,::before,::after{box-sizing:border-box}</style>"
                    "<div id=g style='display:") + display +
        ";height:100px;padding:10px;width:300px;"
        "justify-content:space-between;grid-template-columns:50px 50px'>"
        "<div id=a style='width:50px'></div><div id=b style='width:50px'>"
        "</div></div>");
    Box g, a, b;
    ASSERT_TRUE(page.Find("g", &g) && page.Find("a", &a) && page.Find("b", &b));
    // The 100px include the padding, so 80px are left for the items, and both stretch to that.
    EXPECT_EQ(g.h, 100) << display;
    EXPECT_EQ(a.h, 80) << display;
    // The content box runs from 10 to 290, so space-between puts `a` at 10 and `b` at 290 - 50 =
    // 240. Were the two pseudo-elements items as well, the flex row would have four of them and
    // 60px between neighbours, and `a` would start at 70.
    EXPECT_EQ(a.x, 10) << display;
    EXPECT_EQ(b.x, 240) << display;
    EXPECT_EQ(b.y, 10) << display;
  }
}

// Templates and placements far past what pages use are cut at the track
// limit instead of taking the renderer's time and memory.
TEST(GridLayoutTest, HugeGridsAreCappedAtTheTrackLimit) {
  {
    // Columns of 1px without gaps make the x of an item equal to the number of tracks before it.
    // Line -2 starts the last track, so the position of `a` tells how many tracks were kept.
    GridPage page(
        "<div id=g style='display:grid;grid-template-columns:repeat(100000,"
        "1px);grid-auto-rows:5px'><div id=a style='grid-column:-2'></div>"
        "</div>");
    Box a;
    ASSERT_TRUE(page.Find("a", &a));
    EXPECT_EQ(a.x, kMaxGridTracks - 1);
  }
  {
    // Here the explicit grid is empty and the limit has to hold for implicit tracks, for a start
    // line as well as for spans in both directions. Rows are 1px high, so pixels count tracks
    // again.
    GridPage page(
        "<div id=g style='display:grid;width:100px;grid-auto-rows:1px'>"
        "<div id=a style='grid-row:100000 / span 100000;"
        "grid-column:span 100000'></div><div id=b></div></div>");
    Box g, a, b;
    ASSERT_TRUE(page.Find("g", &g) && page.Find("a", &a) && page.Find("b", &b));
    // The start line is pulled back to the last row that exists and the span is cut to it, so the
    // container is exactly as many pixels high as there are rows.
    EXPECT_EQ(a.y, kMaxGridTracks - 1);
    EXPECT_EQ(g.h, kMaxGridTracks);
  }
  {
    std::string items;
    // With the one added below there are 100001 items for four columns, which would take 25001
    // rows. This reaches the limit through automatic placement alone, without any large number in
    // the style.
    for (int i = 0; i < 100000; ++i) items += "<b></b>";
    GridPage page(
        "<div id=g style='display:grid;grid-template-columns:repeat(4,10px);"
        "grid-auto-rows:2px'>" + items + "<b id=last></b></div>");
    Box last;
    ASSERT_TRUE(page.Find("last", &last));
    // Rows run out at the limit; the rest overlap in the last one.
    EXPECT_EQ(last.y, 2 * (kMaxGridTracks - 1));
  }
  {
    // Items locked to one full row overlap at its start.
    std::string items;
    // These items may not leave the first row, so there is no further row to move on to once its
    // columns are used up. The search for a free cell has to end all the same, and cheaply, for
    // each of the many items that come after.
    for (int i = 0; i < 30000; ++i) items += "<b style='grid-row:1'></b>";
    GridPage page(
        "<div style='display:grid;grid-template-columns:repeat(10000,1px);"
        "grid-auto-rows:2px'>" + items +
        "<b id=last style='grid-row:1;width:1px'></b></div>");
    Box last;
    ASSERT_TRUE(page.Find("last", &last));
    // The start of the row is the fallback cell for an item that finds no room.
    EXPECT_EQ(last.x, 0);
    EXPECT_EQ(last.y, 0);
  }
}

// Heights (and widths) from aspect-ratio, as a browser sizes the boxes.
TEST(AspectRatioTest, SizesAsBrowsersDo) {
  // The blocks are stacked in normal flow, so each y also checks the heights of the boxes above
  // it. The float `d` is the exception: it takes no room in the flow, and `e` starts at the same y
  // of 300. A change to one box therefore shifts the expected y of the later ones.
  GridPage page(
      "<div id=a style='width:200px;aspect-ratio:2'></div>"
      "<div id=b style='width:160px;aspect-ratio:16 / 9;padding:10px'></div>"
      "<div id=c style='width:160px;aspect-ratio:16/9;padding:10px;"
      "box-sizing:border-box'></div>"
      "<div id=d style='height:50px;aspect-ratio:3;float:left'></div>"
      "<div id=e style='width:100px;aspect-ratio:1;max-height:40px'></div>"
      "<div id=f style='width:100px;aspect-ratio:4;min-height:40px'></div>"
      "<div id=g style='width:100px;aspect-ratio:4'>"
      "<div style='height:60px'></div></div>"
      "<div id=h style='width:100px;aspect-ratio:0/1'></div>"
      "<div style='display:flex;width:300px'>"
      "<div id=i style='width:90px;aspect-ratio:3/1'></div></div>"
      "<div id=j style='width:120px;aspect-ratio:auto 2/1'></div>"
      "<div style='width:400px'><div id=k style='aspect-ratio:4'></div></div>");
  // The ratio works on the box that box-sizing names: `b` gets 160 * 9 / 16 = 90px of content and
  // with padding is 180 by 110, while `c` is 160 by 90 with the padding inside. Limits win over
  // the ratio, so `e` is cut from 100 to 40 and `f` raised from 25 to 40. The content of `g`
  // pushes it from 25 to 60. The ratio 0/1 of `h` counts as none and leaves an empty box of height
  // 0.
  const Expected kExpected[] = {
      {"a", {0, 0, 200, 100}},   {"b", {0, 100, 180, 110}},
      {"c", {0, 210, 160, 90}},  {"d", {0, 300, 150, 50}},
      {"e", {0, 300, 100, 40}},  {"f", {0, 340, 100, 40}},
      {"g", {0, 380, 100, 60}},  {"h", {0, 440, 100, 0}},
      {"i", {0, 440, 90, 30}},   {"j", {0, 470, 120, 60}},
      {"k", {0, 530, 400, 100}},
  };
  for (const Expected& e : kExpected) ExpectBox(page, e);
}

// Sticky boxes in document coordinates after scrolling, as a browser
// places them; they paint over the content that scrolls under them.
TEST(StickyTest, StickToTheirScrollportWithinTheirContainingBlock) {
  // In normal flow the section covers 50 to 550, the scroller `sc` 550 to 650, and `bt` starts at
  // 650. The last block makes the page long enough to be scrolled by 600 in a viewport of 600.
  GridPage page(
      "<div style='height:50px'></div>"
      "<div id=sec style='height:500px'><div id=h style='position:sticky;"
      "top:10px;height:40px;background:#cc0000'></div>"
      "<div style='height:460px;background:#0000cc'></div></div>"
      "<div id=sc style='overflow:auto;height:100px;width:200px'>"
      "<div style='height:30px'></div><div id=s2 style='position:sticky;"
      "top:0;height:20px'></div><div style='height:400px'></div></div>"
      "<div id=bt style='position:sticky;bottom:5px;height:20px;width:50px'>"
      "</div><div style='height:2000px'></div>");
  auto y_of = [&](const char* id) {
    Box b{-1, -1, -1, -1};
    // A lambda that returns a value cannot use the fatal ASSERT macros, which return without one.
    // The -1 set above makes the comparison at the call fail too when the element is missing.
    EXPECT_TRUE(page.Find(id, &b)) << id;
    return b.y;
  };
  // Not scrolled: the top-sticky box stays, the bottom-sticky one is
  // lifted into the viewport.
  EXPECT_EQ(y_of("h"), 50);
  // The viewport ends at 600, and 5px of inset and 20px of height above that give 575, although
  // the box belongs at 650.
  EXPECT_EQ(y_of("bt"), 575);
  page.doc().SetScroll(0, 300);
  auto scroller = page.doc().root()->select_one("#sc");
  // The next line dereferences this pointer, so the test has to stop here if the element has no
  // layout box.
  ASSERT_TRUE(LayoutBox::From(scroller.get()));
  // Scrolls the inner box, separately from the page. `s2` lies 30px down in its content and would
  // be 30px above the visible part after a scroll of 60.
  LayoutBox::From(scroller.get())->SetScroll(0, 60);
  // The viewport now begins at 300, and `h` keeps 10px from its top edge: 310. It started out at
  // 50 and still has room in its section.
  EXPECT_EQ(y_of("h"), 310);
  // `s2` sticks to the box that scrolls it and not to the viewport, so it sits at the top edge of
  // `sc`, 550.
  EXPECT_EQ(y_of("s2"), 550);
  // The viewport ends at 900 by now, and the natural place of `bt`, 650 to 670, is well inside it.
  // Nothing has to be lifted any more.
  EXPECT_EQ(y_of("bt"), 650);
  // Painted above the later content of its section.
  std::vector<uint32_t> pixels = page.Paint();
  // Paint works in viewport coordinates: row 20 is document row 320, inside `h` at 310 to 350. The
  // blue block covers the same row and comes later in the source, so red here shows that the
  // sticky box was painted on top. Row 100 is document row 400, below `h`, and has to be blue.
  EXPECT_EQ(pixels[20 * 800 + 5], 0xcc0000u);
  EXPECT_EQ(pixels[100 * 800 + 5], 0x0000ccu);
  // Its section ends: it goes with it.
  page.doc().SetScroll(0, 600);
  // To keep its 10px the box would have to be at 610, but the section ends at 550, so it stops at
  // 550 - 40 = 510 and scrolls out of view with the section.
  EXPECT_EQ(y_of("h"), 510);
}

// Two page bodies that should give the same picture. The reference uses absolute positions and
// fixed sizes only, so it does not go through the grid code under test.
struct ReferencePair {
  const char* name;
  const char* page;
  // Sizes here are content sizes, so borders have to be taken off. In the first pair the middle
  // row gets 400 - 60 - 40 - 2 * 10 = 280px, and the nav area with its 4px borders is written as
  // 142 by 272. In the second, four columns share 490 - 30 = 460px, 115 each, written as 111 plus
  // 2px of border on either side.
  const char* reference;
};

// Pages laid out with grid, and the same pictures made of absolutely
// placed boxes.
const ReferencePair kGridReferences[] = {
    {"page regions by named areas",
     "<style>.g{display:grid;width:600px;height:400px;gap:10px;"
     "grid-template:'head head' 60px 'nav main' 1fr 'foot foot' 40px"
     " / 150px 1fr}</style><div class=g>"
     "<div style='grid-area:main;background:#27ae60'></div>"
     "<div style='grid-area:head;background:#2980b9'></div>"
     "<div style='grid-area:nav;background:#e74c3c;border:4px solid #222'></div>"
     "<div style='grid-area:foot;background:#8e44ad'></div></div>",
     "<style>div{position:absolute}</style>"
     "<div style='left:0;top:0;width:600px;height:60px;background:#2980b9'></div>"
     "<div style='left:0;top:70px;width:142px;height:272px;background:#e74c3c;"
     "border:4px solid #222'></div>"
     "<div style='left:160px;top:70px;width:440px;height:280px;"
     "background:#27ae60'></div>"
     "<div style='left:0;top:360px;width:600px;height:40px;"
     "background:#8e44ad'></div>"},
    {"cards by auto-fill",
     "<style>.g{display:grid;width:490px;gap:20px 10px;padding:10px;"
     "grid-template-columns:repeat(auto-fill,minmax(110px,1fr));"
     "grid-auto-rows:50px}.g div{background:#f39c12;border:2px solid #333}"
     "</style><div class=g><div></div><div></div><div></div><div></div>"
     "<div></div><div></div></div>",
     "<style>div{position:absolute;background:#f39c12;border:2px solid #333;"
     "width:111px;height:46px}</style>"
     "<div style='left:10px;top:10px'></div>"
     "<div style='left:135px;top:10px'></div>"
     "<div style='left:260px;top:10px'></div>"
     "<div style='left:385px;top:10px'></div>"
     "<div style='left:10px;top:80px'></div>"
     "<div style='left:135px;top:80px'></div>"},
    {"items aligned in their areas",
     "<div style='display:grid;width:300px;grid-template-columns:repeat(3,"
     "100px);grid-template-rows:100px 50px;place-items:center'>"
     "<div style='width:20px;height:20px;background:#c0392b'></div>"
     "<div style='width:20px;height:20px;background:#16a085;"
     "place-self:end start'></div>"
     "<div style='height:10px;background:#2c3e50;justify-self:stretch'></div>"
     "<div style='grid-column:2 / 4;background:#d35400;align-self:stretch;"
     "justify-self:stretch'></div></div>",
     "<style>div{position:absolute}</style>"
     "<div style='left:40px;top:40px;width:20px;height:20px;"
     "background:#c0392b'></div>"
     "<div style='left:100px;top:80px;width:20px;height:20px;"
     "background:#16a085'></div>"
     "<div style='left:200px;top:45px;width:100px;height:10px;"
     "background:#2c3e50'></div>"
     "<div style='left:100px;top:100px;width:200px;height:50px;"
     "background:#d35400'></div>"},
};

TEST(GridLayoutTest, PaintsAsItsReference) {
  for (const ReferencePair& pair : kGridReferences) {
    // Both pages get the same viewport, so their pixel vectors have the same length and the same
    // index means the same place.
    GridPage page(pair.page, 640, 480);
    GridPage reference(pair.reference, 640, 480);
    // Paint goes through the engine for both, so anything they have in common, such as the way
    // borders are drawn, cancels out and only the placement is compared.
    std::vector<uint32_t> a = page.Paint(), b = reference.Paint();
    // Forty pixels out of 640 * 480 leave room for edges that round differently. A misplaced box
    // goes beyond that quickly: moving one of the 20 by 20 squares sideways by two pixels changes
    // 2 * 20 on each side, 80 in all.
    EXPECT_LE(DifferingPixels(a, b), 40) << pair.name;
  }
}

}  // namespace
}  // namespace blink
