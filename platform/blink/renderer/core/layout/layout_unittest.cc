/*
 * Loads small HTML fixtures into a LayoutDocument, lays them out in a fixed viewport and checks
 * border boxes, painted pixels, hit tests, scrolling and computed styles against expected values.
 * One helper parses a whole page from markup; another grows the same kind of tree node by node, so
 * that the two ways of building a document can be compared. Geometry comes from the last layout
 * and pixels from the last paint, so a test that changes styles or the tree has to lay out again
 * before reading boxes, and one that changes scrolling or control state has to paint again before
 * reading pixels. Table-driven tests label their failures with the case name.
 */
#include <cairo.h>

#include <memory>
#include <string>

#include "blink/renderer/core/layout/layout_document.h"
#include "blink/renderer/core/layout/layout_tag.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// A border box as position and size, compared as a whole so that one failed expectation shows x,
// y, width and height together.
struct Rect {
  int x, y, w, h;
  bool operator==(const Rect& o) const {
    return x == o.x && y == o.y && w == o.w && h == o.h;
  }
};

// googletest finds this operator when an EXPECT_EQ on two boxes fails; {10, 10, 780, 20} prints as
// "(10,10 780x20)" instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "(" << r.x << "," << r.y << " " << r.w << "x" << r.h << ")";
}

// A parsed page that is already laid out when the constructor returns, so Box, Layout and HitId
// can be used at once. Pixels need a Paint first. Document scrolling shifts paint and hit-test
// coordinates but not the document coordinates that Box reports.
class Page {
 public:
  // The body markup is inserted as it stands, so a fixture may carry its own style element. The
  // default viewport is 800x600, which is where the 800-wide blocks and the 600-high scroll
  // viewport in the expectations come from.
  explicit Page(const std::string& body, int width = 800, int height = 600) {
    // The size is set before loading because styles can depend on it: a fixture's media query for
    // a maximum width of 100px has to see 800.
    layout_.SetViewportSize(width, height);
    // A zero body margin makes the first box start at (0, 0), so expected positions can be added
    // up from the fixture's own styles.
    layout_.LoadHtml("<!DOCTYPE html><html><head><style>body{margin:0}"
                     "</style></head><body>" +
                     body + "</body></html>");
    layout_.Layout();
  }

  // Looks the element up by its current id attribute on each call, so after a test changes an id
  // the new one must be used. The result tests false when nothing matches.
  litehtml::element::ptr Find(const std::string& id) const {
    return layout_.root()->select_one("#" + id);
  }

  Rect Box(const std::string& id) const {
    auto el = Find(id);
    // A missing element gives a box no fixture expects, so the comparison fails with a readable
    // value instead of dereferencing null.
    if (!el) return {-1, -1, -1, -1};
    litehtml::position p = layout_.BorderBox(*el);
    return {p.x, p.y, p.width, p.height};
  }

  // The returned pointer owns nothing: the handle from Find ends with this statement, and the
  // document's tree is what keeps the element alive.
  LayoutBox* Layout(const std::string& id) const {
    return LayoutBox::From(Find(id).get());
  }

  // Names what lies at a viewport point: the element's id, else its tag name when it has no id,
  // else "(none)" when nothing was hit. The fallbacks make a wrong hit recognisable in a failure
  // message.
  std::string HitId(int x, int y) const {
    auto el = layout_.HitTest(x, y);
    const char* id = el ? el->get_attr("id") : nullptr;
    return id ? id : (el ? el->get_tagName() : "(none)");
  }

  // Paints the viewport and returns the pixel at (x, y) as 0xRRGGBB.
  uint32_t Pixel(int x, int y) {
    Paint();
    return PixelOfLastPaint(x, y);
  }

  // Paints into a fresh surface of the viewport's size, so nothing from an earlier paint can show
  // through in a later check. The document is painted at its current scroll offset.
  void Paint() {
    int w = layout_.viewport_width(), h = layout_.viewport_height();
    // reset destroys the surface of the previous Paint through the deleter before the member takes
    // on the new one's lifetime.
    surface_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    cairo_t* cr = cairo_create(surface_.get());
    layout_.Paint(cr, litehtml::position(0, 0, w, h));
    cairo_destroy(cr);
    // Cairo requires a flush before a surface's memory is read directly, as PixelOfLastPaint does.
    cairo_surface_flush(surface_.get());
  }

  // Needs an earlier Paint, and x and y inside the viewport, since the address is computed without
  // a range check. Use it for further pixels of the same frame, because Pixel repaints the whole
  // page on each call.
  uint32_t PixelOfLastPaint(int x, int y) const {
    auto* data = cairo_image_surface_get_data(surface_.get());
    // Rows are stepped by the stride cairo reports, in bytes, which may be larger than four times
    // the width.
    int stride = cairo_image_surface_get_stride(surface_.get());
    // ARGB32 stores one native-endian 32-bit word per pixel, so reading a whole word gives alpha
    // in the top byte on any byte order; the mask below then drops it.
    uint32_t argb = *reinterpret_cast<uint32_t*>(data + y * stride + x * 4);
    return argb & 0xffffff;
  }

  // How many pixels of the rectangle are darker than mid grey.
  int DarkPixels(const Rect& r) const {
    // The range is half-open, so a rectangle of width 0 or height 0 counts nothing. Coordinates
    // are those of the surface, which match Box only while the document is not scrolled.
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y) {
      for (int x = r.x; x < r.x + r.w; ++x) {
        uint32_t p = PixelOfLastPaint(x, y);
        // This is the plain sum of the channels, not a weighted luminance. Grey 0x7f gives 381 and
        // counts as dark, 0x80 gives 384 and does not; pure red or blue gives 255 and does count,
        // so saturated colours register as well as black text.
        int lum = ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff);
        if (lum < 3 * 128) ++n;
      }
    }
    return n;
  }

  // Gives tests the document itself for steps the helper does not wrap, such as scrolling,
  // restyling and repeating the layout.
  LayoutDocument& layout() { return layout_; }

 private:
  // Lets unique_ptr release a cairo surface by dropping its reference rather than with delete.
  struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
  };
  LayoutDocument layout_;
  // Null until the first Paint, then the surface of the most recent one.
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface_;
};

// One fixture: the markup to load, the element to measure and its border box. For example, an
// absolute box at left 5, top 7 inside a relative parent offset by margins of 20 and 30 lands at
// (25, 37), and a fixed 30x40 box at right 0, bottom 0 lands at 800 - 30 = 770, 600 - 40 = 560.
struct GeometryCase {
  const char* name;
  const char* body;
  // Must match an id inside the body markup; a mismatch shows up as a box of -1 values.
  const char* id;
  Rect expected;
};

// Border boxes in document coordinates, body margin 0, 800x600 viewport.
const GeometryCase kGeometry[] = {
    {"block margins", "<div id=a style='height:20px;margin:10px'></div>", "a",
     {10, 10, 780, 20}},
    {"collapsed margins",
     "<div style='height:20px;margin:10px'></div>"
     "<div id=b style='height:30px;padding:5px;border:2px solid'></div>",
     "b", {0, 40, 800, 44}},
    {"width and auto margins",
     "<div id=c style='width:200px;height:10px;margin:0 auto'></div>", "c",
     {300, 0, 200, 10}},
    {"border-box sizing",
     "<div id=d style='box-sizing:border-box;width:100px;height:50px;"
     "padding:10px;border:5px solid'></div>",
     "d", {0, 0, 100, 50}},
    {"left float", "<div id=f style='float:left;width:100px;height:50px'></div>",
     "f", {0, 0, 100, 50}},
    {"right float",
     "<div style='float:left;width:100px;height:50px'></div>"
     "<div id=g style='float:right;width:60px;height:20px'></div>",
     "g", {740, 0, 60, 20}},
    {"inline blocks side by side",
     "<span style='display:inline-block;width:40px;height:10px;"
     "vertical-align:top'></span>"
     "<span id=t style='display:inline-block;width:30px;height:10px;"
     "vertical-align:top'></span>",
     "t", {40, 0, 30, 10}},
    {"table cell",
     "<table style='border-spacing:0'><tr><td style='width:50px;height:20px;"
     "padding:0'></td><td id=c2 style='width:70px;height:20px;padding:0'></td>"
     "</tr></table>",
     "c2", {50, 0, 70, 20}},
    {"absolute in relative",
     "<div style='position:relative;margin:30px 0 0 20px;height:10px'>"
     "<div id=abs style='position:absolute;left:5px;top:7px;width:100px;"
     "height:50px'></div></div>",
     "abs", {25, 37, 100, 50}},
    {"absolute from the right and bottom",
     "<div style='position:relative;width:300px;height:200px'>"
     "<div id=rb style='position:absolute;right:10px;bottom:20px;width:50px;"
     "height:40px'></div></div>",
     "rb", {240, 140, 50, 40}},
    {"fixed", "<div id=fx style='position:fixed;right:0;bottom:0;width:30px;"
              "height:40px'></div>",
     "fx", {770, 560, 30, 40}},
};

// Each case gets a page of its own, so styles and ids cannot leak from one to the next. EXPECT
// lets the remaining cases run after a failure.
TEST(LayoutGeometryTest, FixedFixtures) {
  for (const GeometryCase& c : kGeometry) {
    Page page(c.body);
    EXPECT_EQ(page.Box(c.id), c.expected) << c.name;
  }
}

// Three items of equal width and heights 20, 40 and 60: the equal widths keep main-axis sums
// simple, and the different heights make cross-axis alignment visible.
const char kBoxes[] =
    "<div id=a style='width:100px;height:20px'></div>"
    "<div id=b style='width:100px;height:40px'></div>"
    "<div id=c style='width:100px;height:60px'></div>";

// One flex container with three items, which must have the ids a, b and c because the test looks
// up exactly those.
struct FlexCase {
  const char* name;
  // Appended after "display:flex;", so a case can add or override declarations on the container.
  std::string container_style;
  std::string items;
  // Expected border boxes in document coordinates. The container sits at the origin without
  // padding, so they are also offsets inside it.
  Rect a, b, c;
};

// How some expectations come about. Growing: 600 - 100 leaves 500, split 1:2 into about 167 and
// 333. Centring with gaps: 300 of items plus 20 of gaps leaves 280, so the row starts at 140.
// Space around: 300 free gives 100 per item, half on either side, hence 50, 250, 450. Minimum
// width: an even shrink would give 200 each, but the first stops at 250 and the others share 350
// as 175. Wrapping: 250 holds two items, and the second line starts at 40, the tallest of the
// first.
const FlexCase kFlex[] = {
    {"grow shares free space by factor", "width:600px",
     "<div id=a style='width:100px;height:10px'></div>"
     "<div id=b style='flex-grow:1;height:10px'></div>"
     "<div id=c style='flex:2;height:10px'></div>",
     {0, 0, 100, 10}, {100, 0, 167, 10}, {267, 0, 333, 10}},
    {"items start, stretch to the line", "width:600px", kBoxes,
     {0, 0, 100, 20}, {100, 0, 100, 40}, {200, 0, 100, 60}},
    {"stretch without a height",
     "width:600px;height:80px",
     "<div id=a style='width:100px'></div>"
     "<div id=b style='width:100px;height:40px'></div>"
     "<div id=c style='width:100px;align-self:flex-end;height:30px'></div>",
     {0, 0, 100, 80}, {100, 0, 100, 40}, {200, 50, 100, 30}},
    {"justify center with gap", "width:600px;justify-content:center;gap:10px",
     kBoxes, {140, 0, 100, 20}, {250, 0, 100, 40}, {360, 0, 100, 60}},
    {"space between", "width:600px;justify-content:space-between;"
                      "align-items:flex-start",
     kBoxes, {0, 0, 100, 20}, {250, 0, 100, 40}, {500, 0, 100, 60}},
    {"space around", "width:600px;justify-content:space-around;"
                     "align-items:flex-start",
     kBoxes, {50, 0, 100, 20}, {250, 0, 100, 40}, {450, 0, 100, 60}},
    {"flex-end and align center",
     "width:600px;height:100px;justify-content:flex-end;align-items:center",
     kBoxes, {300, 40, 100, 20}, {400, 30, 100, 40}, {500, 20, 100, 60}},
    {"shrink evenly", "width:600px",
     "<div id=a style='width:300px;height:10px'></div>"
     "<div id=b style='width:300px;height:10px'></div>"
     "<div id=c style='width:300px;height:10px'></div>",
     {0, 0, 200, 10}, {200, 0, 200, 10}, {400, 0, 200, 10}},
    {"shrink stops at min-width", "width:600px",
     "<div id=a style='width:300px;min-width:250px;height:10px'></div>"
     "<div id=b style='width:300px;height:10px'></div>"
     "<div id=c style='width:300px;height:10px'></div>",
     {0, 0, 250, 10}, {250, 0, 175, 10}, {425, 0, 175, 10}},
    {"grow stops at max-width", "width:600px",
     "<div id=a style='flex:1;max-width:100px;height:10px'></div>"
     "<div id=b style='flex:1;height:10px'></div>"
     "<div id=c style='flex:1;height:10px'></div>",
     {0, 0, 100, 10}, {100, 0, 250, 10}, {350, 0, 250, 10}},
    {"auto margin pushes to the end", "width:600px;align-items:flex-start",
     "<div id=a style='width:100px;height:20px'></div>"
     "<div id=b style='width:100px;height:40px'></div>"
     "<div id=c style='width:100px;height:60px;margin-left:auto'></div>",
     {0, 0, 100, 20}, {100, 0, 100, 40}, {500, 0, 100, 60}},
    {"wrap onto a second line",
     "width:250px;flex-wrap:wrap;align-items:flex-start", kBoxes,
     {0, 0, 100, 20}, {100, 0, 100, 40}, {0, 40, 100, 60}},
    {"order moves an item first", "width:600px;align-items:flex-start",
     "<div id=a style='width:100px;height:20px'></div>"
     "<div id=b style='width:100px;height:40px'></div>"
     "<div id=c style='width:100px;height:60px;order:-1'></div>",
     {100, 0, 100, 20}, {200, 0, 100, 40}, {0, 0, 100, 60}},
    {"row-reverse", "width:600px;flex-direction:row-reverse;"
                    "align-items:flex-start",
     kBoxes, {500, 0, 100, 20}, {400, 0, 100, 40}, {300, 0, 100, 60}},
    {"column with grow", "flex-direction:column;height:300px;width:200px",
     "<div id=a style='height:50px'></div>"
     "<div id=b style='flex:1'></div>"
     "<div id=c style='height:30px'></div>",
     {0, 0, 200, 50}, {0, 50, 200, 220}, {0, 270, 200, 30}},
    {"column centred across",
     "flex-direction:column;width:400px;align-items:center;"
     "justify-content:flex-end;height:200px",
     kBoxes, {150, 80, 100, 20}, {150, 100, 100, 40}, {150, 140, 100, 60}},
    {"column of auto height", "flex-direction:column;width:300px;row-gap:5px",
     kBoxes, {0, 0, 100, 20}, {0, 25, 100, 40}, {0, 70, 100, 60}},
};

// Three expectations per case rather than one, so a failure tells which item moved.
TEST(FlexLayoutTest, ItemGeometry) {
  for (const FlexCase& c : kFlex) {
    Page page("<div id=box style='display:flex;" + c.container_style + "'>" +
              c.items + "</div>");
    EXPECT_EQ(page.Box("a"), c.a) << c.name;
    EXPECT_EQ(page.Box("b"), c.b) << c.name;
    EXPECT_EQ(page.Box("c"), c.c) << c.name;
  }
}

TEST(FlexLayoutTest, ContainerTakesItsContentHeightAndPadding) {
  Page page("<div id=box style='display:flex;padding:10px;width:300px'>" +
            std::string(kBoxes) + "</div><div id=after style='height:5px'></div>");
  // The width applies to the content box, so 300 + 2 * 10 = 320; the height is the tallest item,
  // 60, plus 20 of padding. The next block must start exactly at 80.
  EXPECT_EQ(page.Box("box"), (Rect{0, 0, 320, 80}));
  EXPECT_EQ(page.Box("a"), (Rect{10, 10, 100, 20}));
  EXPECT_EQ(page.Box("after"), (Rect{0, 80, 800, 5}));
}

// The side column has no height of its own: it gets 400 by being stretched in the row. Its growing
// child can reach 400 - 50 = 350 only if that stretched height counts as definite when the column
// is laid out.
TEST(FlexLayoutTest, StretchedColumnDistributesItsHeight) {
  // The usual application shell: a full-height row whose sidebar is a
  // column with a growing middle.
  Page page(
      "<div style='display:flex;height:400px'>"
      "<div id=side style='display:flex;flex-direction:column;width:100px'>"
      "<div id=top style='height:50px'></div><div id=mid style='flex:1'></div>"
      "</div><div id=main style='flex:1'></div></div>");
  EXPECT_EQ(page.Box("side"), (Rect{0, 0, 100, 400}));
  EXPECT_EQ(page.Box("mid"), (Rect{0, 50, 100, 350}));
  // The growing pane takes what the sidebar leaves: 800 - 100 = 700.
  EXPECT_EQ(page.Box("main"), (Rect{100, 0, 700, 400}));
}

TEST(FlexLayoutTest, TextAndInlineChildrenBecomeItems) {
  Page page(
      "<div id=box style='display:flex;align-items:flex-start'>Label"
      "<span id=s style='width:50px;height:10px'></span></div>");
  Rect s = page.Box("s");
  // Only a lower bound, because the text's width depends on the installed font.
  EXPECT_GT(s.x, 10);  // after the text's anonymous item
  EXPECT_EQ(s.w, 50);  // blockified: its width applies
  EXPECT_EQ(s.h, 10);
  EXPECT_EQ(s.y, 0);
}

// The widths add up to 30 + 4 + 20 = 54. The markup has no white space between the spans, since a
// space before the last one would push it past 54.
TEST(FlexLayoutTest, InlineFlexShrinksToItsItems) {
  Page page(
      "<span id=box style='display:inline-flex;gap:4px'>"
      "<span id=a style='width:30px;height:10px'></span>"
      "<span id=b style='width:20px;height:10px'></span></span>"
      "<span id=next style='display:inline-block;width:5px;height:5px'></span>");
  EXPECT_EQ(page.Box("box").w, 54);
  EXPECT_EQ(page.Box("b").x, 34);
  EXPECT_EQ(page.Box("next").x, 54);
}

// The content is 50 + 250 = 300 high in a box of 100, so it can scroll by 200. The scroll calls
// are followed directly by paints and hit tests, with no layout in between, so the offset has to
// take effect without one.
TEST(ScrollTest, OffsetsClipShiftAndHitTest) {
  Page page(
      "<div id=sc style='overflow:auto;width:100px;height:100px'>"
      "<div id=red style='height:50px;background:#ff0000'></div>"
      "<div id=blue style='height:250px;background:#0000ff'></div></div>"
      "<div id=under style='height:50px'></div>");
  LayoutBox* box = page.Layout("sc");
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->IsScrollContainer());
  EXPECT_EQ(box->scroll_height(), 300);
  EXPECT_EQ(box->client_height(), 100);
  EXPECT_EQ(box->MaxScrollTop(), 200);
  // Pixel paints; the check below then reads the same frame. Unclipped, the blue block would reach
  // down to 300 and cover y 150.
  EXPECT_EQ(page.Pixel(20, 10), 0xff0000u);
  // Below the container, its content is clipped away.
  EXPECT_EQ(page.PixelOfLastPaint(20, 150), 0xffffffu);
  EXPECT_EQ(page.HitId(20, 10), "red");

  // True reports that the offset changed. At 60, the red block spans -60 to -10 and blue covers
  // the top, so paint and hit test must both switch to blue.
  EXPECT_TRUE(box->SetScroll(0, 60));
  EXPECT_EQ(page.Pixel(20, 10), 0x0000ffu);
  EXPECT_EQ(page.PixelOfLastPaint(20, 150), 0xffffffu);
  EXPECT_EQ(page.HitId(20, 10), "blue");
  EXPECT_EQ(page.Box("blue").y, 50 - 60);
  // The blue block would extend over this point too, but the part outside the container must not
  // take the hit.
  EXPECT_EQ(page.HitId(20, 120), "under");

  // Clamped to the extents.
  box->SetScroll(0, 10000);
  EXPECT_EQ(box->scroll_top(), 200);
  // Both values clamp to where the box already is, left 0 and top 200, so nothing changes and the
  // call returns false.
  EXPECT_FALSE(box->SetScroll(-5, 200));
  EXPECT_EQ(box->scroll_left(), 0);

  // A box that does not clip does not scroll.
  LayoutBox* plain = page.Layout("red");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->SetScroll(0, 10));
}

// A fixed box keeps its place in the viewport, so in document coordinates it moves with the
// scroll: at offset 500 its box is at y 500, while painting and hit testing still find it at
// viewport (10, 10).
TEST(DocumentScrollTest, FixedBoxesStayInTheViewport) {
  Page page(
      "<div style='height:2000px'></div>"
      "<div id=fx style='position:fixed;left:0;top:0;width:30px;height:30px;"
      "background:#00ff00'></div>");
  EXPECT_EQ(page.layout().document_height(), 2000);
  EXPECT_TRUE(page.layout().SetScroll(0, 500));
  EXPECT_EQ(page.Box("fx"), (Rect{0, 500, 30, 30}));
  EXPECT_EQ(page.layout().scroll_y(), 500);
  EXPECT_EQ(page.Pixel(10, 10), 0x00ff00u);
  EXPECT_EQ(page.HitId(10, 10), "fx");
  page.layout().SetScroll(0, 100000);
  // Clamped to the document height less the viewport: 2000 - 600 = 1400.
  EXPECT_EQ(page.layout().scroll_y(), 1400);
}

TEST(PaintTest, BackgroundsBordersTextAndImages) {
  // A 4x4 green PNG made here, as a data: URL.
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
  cairo_t* icr = cairo_create(img);
  cairo_set_source_rgb(icr, 0, 1, 0);
  cairo_paint(icr);
  cairo_destroy(icr);
  std::string png;
  // Cairo hands over the encoded file in pieces, so the callback appends each one, taking the
  // target string from the closure pointer. The lambda captures nothing, which is what lets it
  // convert to cairo's plain function pointer.
  cairo_surface_write_to_png_stream(
      img,
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(
            reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(img);
  gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(png.data()),
                               png.size());
  std::string url = std::string("data:image/png;base64,") + b64;
  // The encoded text is allocated by GLib and has to be released with g_free, once url holds its
  // own copy.
  g_free(b64);

  Page page(
      "<div style='width:100px;height:40px;background-color:#336699;"
      "border:5px solid #ff0000'></div>"
      "<p id=text style='margin:0;font-size:20px;color:black'>WWWW</p>"
      "<img id=img src='" + url + "' style='width:40px;height:40px'>"
      "<div id=round style='width:50px;height:20px;border-radius:10px;"
      "background:#0000ff'></div>");
  // The first block is 110x50 with its 5px border: (2, 2) falls in the border, (50, 25) in the
  // background, and (200, 25) to the right of the box on the bare canvas.
  EXPECT_EQ(page.Pixel(2, 2), 0xff0000u);       // border
  EXPECT_EQ(page.PixelOfLastPaint(50, 25), 0x336699u);  // background
  EXPECT_EQ(page.PixelOfLastPaint(200, 25), 0xffffffu);  // canvas
  Rect text = page.Box("text");
  // Glyph shapes vary with the font, so this asks for a minimum of dark pixels instead of exact
  // ones.
  EXPECT_GT(page.DarkPixels(text), 30);
  Rect image = page.Box("img");
  EXPECT_EQ(image.w, 40);
  // The 4x4 image is scaled up to 40x40; its centre is sampled to stay clear of edges that scaling
  // may blend with the background.
  EXPECT_EQ(page.PixelOfLastPaint(image.x + 20, image.y + 20), 0x00ff00u);
  // The rounded corner leaves the canvas showing; its middle is filled.
  Rect round = page.Box("round");
  EXPECT_EQ(page.PixelOfLastPaint(round.x, round.y), 0xffffffu);
  EXPECT_EQ(page.PixelOfLastPaint(round.x + 25, round.y + 10), 0x0000ffu);
}

// Stands in for the live state of a form control, with plain fields that the test sets and the
// overrides return. The selected index is fixed at 1, the second option.
class FakeControlState : public FormControlState {
 public:
  std::string value;
  bool checked = false;
  bool focused = false;
  // Equal values mean a caret without a selection.
  size_t start = 0, end = 0;
  std::string ControlValue() const override { return value; }
  bool ControlChecked() const override { return checked; }
  bool ControlFocused() const override { return focused; }
  size_t ControlSelectionStart() const override { return start; }
  size_t ControlSelectionEnd() const override { return end; }
  int ControlSelectedIndex() const override { return 1; }
};

TEST(FormControlPaintTest, ControlsPaintTheirLiveState) {
  Page page(
      "<input id=field value=''>"
      "<input id=box type=checkbox>"
      "<input id=btn type=submit>"
      "<select id=sel><option>a</option><option>Longer label</option></select>"
      "<textarea id=area></textarea>");
  // ASSERT stops the test here if a control has no box, since the lines below dereference these
  // pointers.
  for (const char* id : {"field", "box", "btn", "sel", "area"}) {
    ASSERT_TRUE(page.Layout(id)) << id;
  }
  EXPECT_EQ(page.Layout("field")->control_kind(), ControlKind::kTextField);
  EXPECT_EQ(page.Layout("box")->control_kind(), ControlKind::kCheckbox);
  Rect field = page.Box("field");
  EXPECT_EQ(field.w, 150);
  EXPECT_GT(field.h, 10);
  // Buttons and selects size to their labels.
  EXPECT_GT(page.Box("btn").w, 30);
  // The select has to fit "Longer label", so it must come out wider than the button.
  EXPECT_GT(page.Box("sel").w, page.Box("btn").w);

  page.Paint();
  // Leaves out 3px on every side so that the field's border does not count as dark; the 150px
  // field leaves 144. The same area is counted empty first and with text later.
  Rect inner{field.x + 3, field.y + 3, field.w - 6, field.h - 6};
  EXPECT_EQ(page.DarkPixels(inner), 0);
  Rect check = page.Box("box");
  uint32_t unchecked = page.PixelOfLastPaint(check.x + check.w / 2,
                                             check.y + check.h / 2);
  EXPECT_EQ(unchecked, 0xffffffu);

  // The states are passed by address below and stay in scope through the paint and the checks that
  // follow.
  FakeControlState text, box, area;
  text.value = "WWWWW";
  text.focused = true;
  // Five is the length of the value, so the caret stands after the last letter.
  text.start = text.end = 5;
  box.checked = true;
  area.value = "line one\nline two";
  // Nothing is laid out between setting the states and painting, so values, focus and the check
  // mark must be picked up at paint time.
  page.Layout("field")->set_control_state(&text);
  page.Layout("box")->set_control_state(&box);
  page.Layout("area")->set_control_state(&area);
  page.Paint();
  EXPECT_GT(page.DarkPixels(inner), 20);
  // The checked box is filled with the accent colour (blue in the
  // desktop's theme and in ours).
  const uint32_t checked = page.PixelOfLastPaint(check.x + 3, check.y + 3);
  EXPECT_GT(checked & 0xff, 0xd0u) << std::hex << checked;
  // The alpha byte is already masked off, so the shift leaves red alone. A range is used because
  // the exact accent colour depends on the theme.
  EXPECT_LT(checked >> 16, 0x60u) << std::hex << checked;
  Rect a = page.Box("area");
  EXPECT_GT(page.DarkPixels({a.x + 2, a.y + 2, a.w - 4, a.h - 4}), 20);
}

// Uses the container's counter to show that a repeated text and font pair is answered from memory:
// the second "hello world" leaves the count alone, while the new string raises it by exactly one.
TEST(PageContainerTest, TextWidthsAreMeasuredOnce) {
  PageContainer container;
  litehtml::font_metrics fm;
  // The first family does not exist, so usable metrics here show that the list falls back to the
  // generic family.
  litehtml::uint_ptr font = container.create_font(
      "'Some Missing Font', sans-serif", 16, 400, litehtml::fontStyleNormal, 0,
      &fm);
  EXPECT_GT(fm.height, 10);
  EXPECT_GT(fm.ascent, fm.descent);
  int w1 = container.text_width("hello world", font);
  size_t measured = container.measured_text_count();
  int w2 = container.text_width("hello world", font);
  EXPECT_EQ(w1, w2);
  EXPECT_EQ(container.measured_text_count(), measured);
  EXPECT_GT(container.text_width("hello world!", font), w1);
  EXPECT_EQ(container.measured_text_count(), measured + 1);
  // A bold font of the same family is wider.
  litehtml::uint_ptr bold = container.create_font(
      "sans-serif", 16, 700, litehtml::fontStyleNormal, 0, &fm);
  EXPECT_GT(container.text_width("hello world", bold), w1);
  EXPECT_EQ(container.OffsetAtX("hello", font, 0), 0u);
  // An x beyond the text gives the offset after its last character, 5 for "hello", and x 0 gives
  // 0.
  EXPECT_EQ(container.OffsetAtX("hello", font, 1000), 5u);
  // Fonts from create_font are handed back explicitly, one call for each handle.
  container.delete_font(font);
  container.delete_font(bold);
}

// Follows one element through changes of style, class and id. Setting an attribute on the element
// directly does not restyle it; Restyle applies the new rules, and the Layout after it turns them
// into geometry.
TEST(RestyleTest, ChangedClassesAndIdsApplyAfterRestyle) {
  Page page(
      "<style>.wide{width:300px} #tall{height:70px} .c{color:red}</style>"
      "<div id=x style='height:10px;width:100px'>"
      "<div id=inner class=c style='color:blue;height:5px'></div></div>");
  EXPECT_EQ(page.Box("x"), (Rect{0, 0, 100, 10}));
  // The style attribute wins over the sheet.
  auto inner = page.Find("inner");
  EXPECT_STREQ(inner->get_style_property("color", true, ""), "blue");

  auto x = page.Find("x");
  x->set_attr("class", "wide");
  // The style attribute's width of 100px would win over the class, so it has to go for the 300px
  // to show.
  x->set_attr("style", "");
  page.layout().Layout();
  // Not matched again on its own: the engine keeps its old styles.
  EXPECT_EQ(page.Box("x").w, 100);
  page.layout().Restyle(x);
  page.layout().Layout();
  EXPECT_EQ(page.Box("x").w, 300);

  x->set_attr("id", "tall");
  page.layout().Restyle(x);
  page.layout().Layout();
  // The element is now found under its new id. Its width still comes from the class and its height
  // from the id rule.
  EXPECT_EQ(page.Box("tall"), (Rect{0, 0, 300, 70}));
  // Descendants keep their own styles through a restyle of their parent.
  EXPECT_STREQ(inner->get_style_property("color", true, ""), "blue");
  EXPECT_EQ(page.Box("inner").h, 5);
  x->set_attr("class", "");
  page.layout().Restyle(x);
  page.layout().Layout();
  // With the class gone no rule sets a width, so the block fills the 800px viewport again.
  EXPECT_EQ(page.Box("tall").w, 800);
}

// Every element of the tree below `el` with the properties styling gave
// it and its border box, one line each.
void DescribeStyles(const LayoutDocument& layout,
                    const litehtml::element::ptr& el, std::string* out) {
  // Both pages are described with this list, so a property missing here is not compared as a
  // style, though its effect on a border box still shows.
  static const char* const kProperties[] = {
      "display", "color", "background-color", "background-image", "width",
      "height", "margin-left", "margin-top", "padding-left", "padding-right",
      "border-left-width", "border-left-style", "border-top-color",
      "font-size", "font-weight", "font-style", "font-family",
      "text-decoration", "list-style-type", "position", "cursor", "content"};
  // An element without a layout box gets no line, but the loop at the end still visits its
  // children.
  if (LayoutBox::From(el.get())) {
    *out += el->get_tagName();
    if (const char* id = el->get_attr("id")) *out += std::string("#") + id;
    for (const char* name : kProperties) {
      // Inheritance is off and the default is null, so just the values set on the element itself
      // are written. A rule that failed to match therefore changes the line even where the
      // inherited value would look the same.
      const char* value = el->get_style_property(name, false, nullptr);
      if (value) *out += std::string(" ") + name + "=" + value;
    }
    litehtml::position p = layout.BorderBox(*el);
    *out += " @" + std::to_string(p.x) + "," + std::to_string(p.y) + " " +
            std::to_string(p.width) + "x" + std::to_string(p.height) + "\n";
  }
  // Children follow their parent in document order, so two equal trees give equal text and a
  // difference points to its element.
  for (size_t i = 0; i < el->get_children_count(); ++i)
    DescribeStyles(layout, el->get_child(static_cast<int>(i)), out);
}

// Restyling (which tries only the selectors that can match each element
// and merges declarations parsed once) styles every element as the
// engine's own styling of the parsed page does.
TEST(RestyleTest, RestyledPageIsStyledAsParsed) {
  // The sheets are compared through two styling paths, not with fixed values, so a case needs no
  // expected numbers. Some still rest on the 800px viewport: the maximum width of 100px does not
  // hold and the minimum does, so .narrow gets 50px.
  const struct {
    const char* name;
    const char* sheet;
    const char* body;
    bool hovers;  // whether hovering the links and .h changes styles
  } kCases[] = {
      {"tags, classes and ids whatever their case",
       ".box{width:120px} #main{height:30px} DIV.pad{padding-left:3px}"
       "span{color:green} .a.b{margin-left:4px} .c.c{margin-top:1px}",
       "<div id=Main class=BOX>x</div><div class=pad>y</div>"
       "<p class='B A c c'><span id=s>z</span></p>", false},
      {"universal, attribute and structural selectors",
       "*{cursor:default} [title]{color:red} input[type=checkbox]{width:20px}"
       "li:first-child{font-weight:bold} ul>li{padding-left:5px}"
       "div p{margin-top:2px} [class|=en]{color:blue}",
       "<div title=t>a<p id=p>b</p></div><ul><li>1</li><li>2</li></ul>"
       "<input type=checkbox id=c><span class=en-us>u</span>", false},
      {"cascade order, importance, shorthands and style attributes",
       "p{color:red !important} #q{color:blue} .w{margin:1px 2px;"
       "margin-left:9px} .w{font:italic bold 12px serif}"
       ".bg{background:#00ff00 url(x.png) no-repeat}"
       ".k{border:2px dashed #123456} .k{border-left-width:5px}",
       "<p id=q class='w bg k'>text</p><div class=k id=k2>k</div>"
       "<p id=st class=w style='color:blue;padding-left:2px'>over</p>"
       "<div class=k style='border-left-width:1px;color:green'>attr</div>",
       false},
      {"custom properties, pseudo-elements and media",
       ":root{--gap:7px} .v{padding-left:var(--gap)}"
       ".m::before{content:'pre';color:red} .m::after{content:'post'}"
       "@media (max-width: 100px){.narrow{width:10px}}"
       "@media (min-width: 100px){.narrow{width:50px}}",
       "<div class=v id=v>v</div><div class='m narrow' id=m>mid</div>", false},
      {"links, pseudo-classes and the default sheet",
       "a:hover{color:red} a:visited{color:purple} .h:hover{height:9px}",
       "<a href=#x id=a>link</a><a id=noref>plain</a><h2 class=h>t</h2>"
       "<table><tr><td id=td>c</td></tr></table><ol><li>i</li></ol>", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string body = std::string("<style>") + c.sheet + "</style>" +
                             c.body;
    // Two pages from the same markup: one keeps the styles of parsing, the other has its whole
    // tree restyled.
    Page parsed(body);
    Page restyled(body);
    // The order matters: new styles first, then InitAfterChange over the same tree, then the
    // layout that gives the boxes DescribeStyles prints.
    restyled.layout().Restyle(restyled.layout().root());
    restyled.layout().InitAfterChange(restyled.layout().root());
    restyled.layout().Layout();
    std::string expected, actual;
    DescribeStyles(parsed.layout(), parsed.layout().root(), &expected);
    DescribeStyles(restyled.layout(), restyled.layout().root(), &actual);
    EXPECT_EQ(actual, expected);
    // A selector tried and not matched for a pseudo-class is found again
    // when that pseudo-class comes.
    bool changed[2];
    Page* pages[2] = {&parsed, &restyled};
    // Both pages go through the same hover steps, so a selector that restyling lost track of shows
    // up as a difference between them.
    for (int i = 0; i < 2; ++i) {
      for (const char* selector : {"a", ".h"}) {
        for (auto& el : pages[i]->layout().root()->select_all(selector))
          el->set_pseudo_class("hover", true);
      }
      // Setting the pseudo-class just marks the elements; this call applies the matching rules and
      // reports whether styles changed, and the layout after it updates the boxes.
      changed[i] = pages[i]->layout().UpdatePseudoClassStyles();
      pages[i]->layout().Layout();
    }
    EXPECT_EQ(changed[1], changed[0]);
    std::string hovered_expected, hovered_actual;
    DescribeStyles(parsed.layout(), parsed.layout().root(), &hovered_expected);
    DescribeStyles(restyled.layout(), restyled.layout().root(),
                   &hovered_actual);
    EXPECT_EQ(hovered_actual, hovered_expected);
    // Guards the comparison above, which would also hold if hovering did nothing on either page.
    // In the last case hovering turns links red and makes the heading 9px high; in the others it
    // must change nothing.
    EXPECT_EQ(hovered_expected != expected, c.hovers);
  }
}

// Builds the same tree as `Page` parses, node by node.
class MirroredPage {
 public:
  // Uses the same viewport and zero body margin as the parsed page, so boxes compare directly.
  // Unlike that page it starts empty and is not laid out, so callers run Layout themselves after
  // adding nodes.
  MirroredPage() {
    layout_.SetViewportSize(800, 600);
    layout_.CreateEmpty();
    layout_.AddStyleSheet("body{margin:0} .x{padding:7px;font-size:20px}", "");
    root_ = layout_.root();
  }
  // A null parent means the root, which is how a test adds the body. The null sibling given to
  // InsertChildren appends at the end. A refused insertion fails the test without stopping it, and
  // the element is still returned.
  litehtml::element::ptr Add(const litehtml::element::ptr& parent,
                             const std::string& tag,
                             litehtml::string_map attrs = {}) {
    auto el = layout_.CreateElement(tag, attrs);
    EXPECT_TRUE(layout_.InsertChildren(parent ? parent : root_, nullptr, {el}));
    return el;
  }
  // CreateText returns a list that InsertChildren takes whole, so one string may become several
  // nodes.
  void Text(const litehtml::element::ptr& parent, const std::string& text) {
    EXPECT_TRUE(layout_.InsertChildren(parent, nullptr, layout_.CreateText(text)));
  }
  LayoutDocument& layout() { return layout_; }

 private:
  LayoutDocument layout_;
  litehtml::element::ptr root_;
};

// The same lookup and -1 convention as Page::Box, for a document that is not wrapped in a Page.
Rect BoxOf(const LayoutDocument& layout, const std::string& id) {
  auto el = layout.root()->select_one("#" + id);
  if (!el) return {-1, -1, -1, -1};
  litehtml::position p = layout.BorderBox(*el);
  return {p.x, p.y, p.width, p.height};
}

// First compares a tree built in steps with its parsed twin, then edits it and checks that boxes
// follow. The tree must have the same ids, styles and text as the markup, and no white space
// between elements, or the boxes would differ.
TEST(MirrorTest, NodeByNodeGivesTheLayoutOfParsing) {
  Page parsed(
      "<style>.x{padding:7px;font-size:20px}</style>"
      "<div id=outer style='width:300px;border:1px solid'>"
      "<p id=p class=x>hello wide world of words that wrap</p>"
      "<span id=s>after</span></div><div id=tail style='height:4px'></div>",
      800, 600);
  MirroredPage m;
  auto body = m.Add(nullptr, "body");
  auto outer = m.Add(body, "div", {{"id", "outer"}, {"style", "width:300px;border:1px solid"}});
  auto p = m.Add(outer, "p", {{"id", "p"}, {"class", "x"}});
  m.Text(p, "hello wide world of words that wrap");
  auto span = m.Add(outer, "span", {{"id", "s"}});
  m.Text(span, "after");
  m.Add(body, "div", {{"id", "tail"}, {"style", "height:4px"}});
  m.layout().Layout();
  for (const char* id : {"outer", "p", "s", "tail"}) {
    EXPECT_EQ(BoxOf(m.layout(), id), parsed.Box(id)) << id;
  }
  // The paragraph wrapped: taller than one line of its font.
  EXPECT_GT(parsed.Box("p").h, 2 * 20);

  // Inserting before a sibling and removing keep the order of the model.
  auto first = m.layout().CreateElement("div", {{"id", "first"}, {"style", "height:9px"}});
  // Passing a sibling inserts before it: the 9px block goes above outer and pushes it down by 9.
  ASSERT_TRUE(m.layout().InsertChildren(body, outer, {first}));
  m.layout().Layout();
  EXPECT_EQ(BoxOf(m.layout(), "first"), (Rect{0, 0, 800, 9}));
  EXPECT_EQ(BoxOf(m.layout(), "outer").y, 9 + parsed.Box("outer").y);
  m.layout().RemoveChild(body, first);
  m.layout().Layout();
  // Removal must bring back the box outer had before, with no trace of the inserted block.
  EXPECT_EQ(BoxOf(m.layout(), "outer"), parsed.Box("outer"));

  // Attribute changes restyle.
  m.layout().SetAttribute(outer, "hidden", "");
  m.layout().Layout();
  // Hidden, outer takes no space and the 4px block after it moves to the top.
  EXPECT_EQ(BoxOf(m.layout(), "tail").y, 0);
  // A null value removes the attribute, whereas the empty string above sets it, and for "hidden"
  // being present is enough.
  m.layout().SetAttribute(outer, "hidden", nullptr);
  m.layout().SetAttribute(outer, "class", "x");
  m.layout().Layout();
  // The content width of 300 plus two 1px borders plus the 7px padding the class adds on either
  // side.
  EXPECT_EQ(BoxOf(m.layout(), "outer").w, 300 + 2 + 14);
}

TEST(MirrorTest, DeepNestingIsCutAtTheDepthLimit) {
  // Deeper than any stack would take through the engine's recursion.
  MirroredPage m;
  auto parent = m.Add(nullptr, "body");
  int inserted = 1;
  // The bound just keeps the loop finite; the refusal of an insertion is what should end it.
  // InsertChildren is called directly because the Add helper would report that refusal as a
  // failure.
  for (int i = 0; i < 100000; ++i) {
    auto child = m.layout().CreateElement("div", {{"style", "padding-left:1px"}});
    if (!m.layout().InsertChildren(parent, nullptr, {child})) break;
    parent = child;
    ++inserted;
  }
  // The count covers body and the divs; the root takes the remaining level. At that depth even a
  // text node is refused.
  EXPECT_EQ(inserted, LayoutDocument::kMaxDepth - 1);
  EXPECT_FALSE(m.layout().InsertChildren(parent, nullptr, m.layout().CreateText("x")));
  // Layout, paint and hit test are each run on the deepest tree allowed, as each has to get
  // through the whole chain.
  m.layout().Layout();
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 600);
  cairo_t* cr = cairo_create(s);
  m.layout().Paint(cr, litehtml::position(0, 0, 800, 600));
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  // Each div shifts its child by 1px. There are inserted - 1 divs, and the last lies inside all
  // but itself: with body and two divs, inserted is 3 and the last div is at x 1.
  EXPECT_EQ(m.layout().BorderBox(*parent).x, inserted - 2);
  EXPECT_TRUE(m.layout().HitTest(700, 0));
}

TEST(MirrorTest, NestedBoxesLaidOutPerLayoutOfTheirParentFinish) {
  // Each level lays its child out several times: exponential in the depth
  // without the pass's budget. What came before is laid out as usual.
  for (const char* open : {"<div style='display:flex'>",
                           "<div style='display:inline-flex'>",
                           "<table><tr><td>"}) {
    std::string markup = "<div id=first style='height:10px'></div>";
    // The tags are left open; the parser closes them at the end of the page, which gives 200
    // nested levels around the "x".
    for (int i = 0; i < 200; ++i) markup += open;
    // The constructor runs the layout, so the test hangs here if the work grows with each level.
    // The boxes deep inside are not checked, just the one before them.
    Page page(markup + "x");
    EXPECT_EQ(page.Box("first"), (Rect{0, 0, 800, 10})) << open;
  }
}

// Inner can scroll by 150 - 100 = 50 and outer by 50 + 100 + 300 - 200 = 250. A step goes to the
// innermost container under the point that can still move that way.
TEST(ScrollTest, WheelScrollsTheInnermostContainerThenTheDocument) {
  Page page(
      "<div id=outer style='overflow:auto;height:200px'>"
      "<div style='height:50px'></div>"
      "<div id=inner style='overflow:auto;height:100px'>"
      "<div style='height:150px'></div></div>"
      "<div style='height:300px'></div></div>"
      "<div style='height:1000px'></div>");
  LayoutBox* inner = page.Layout("inner");
  LayoutBox* outer = page.Layout("outer");
  EXPECT_TRUE(page.layout().ScrollAt(10, 60, 0, 30));
  EXPECT_EQ(inner->scroll_top(), 30);
  EXPECT_EQ(outer->scroll_top(), 0);
  // Inner had 20 left and takes that much; the other 80 are dropped rather than passed on, which
  // is why outer stands at exactly 100 after the next step.
  EXPECT_TRUE(page.layout().ScrollAt(10, 60, 0, 100));
  EXPECT_EQ(inner->scroll_top(), 50);  // its end
  // At its end, the wheel moves the container around it.
  EXPECT_TRUE(page.layout().ScrollAt(10, 60, 0, 100));
  EXPECT_EQ(inner->scroll_top(), 50);
  EXPECT_EQ(outer->scroll_top(), 100);
  EXPECT_EQ(page.layout().scroll_y(), 0);
  // Outer has moved by 100, so inner now ends at viewport y 50 and the point at y 60 lies on
  // outer's own content. The step clamps at 250.
  EXPECT_TRUE(page.layout().ScrollAt(10, 60, 0, 1000));
  EXPECT_EQ(outer->scroll_top(), 250);
  EXPECT_TRUE(page.layout().ScrollAt(10, 60, 0, 100));
  EXPECT_EQ(page.layout().scroll_y(), 100);
  // Outside every container, the document scrolls back.
  EXPECT_TRUE(page.layout().ScrollAt(10, 450, 0, -100));
  EXPECT_EQ(page.layout().scroll_y(), 0);
  // The document is already at the top, so nothing moves and the call returns false.
  EXPECT_FALSE(page.layout().ScrollAt(10, 450, 0, -100));
}

TEST(UserAgentStyleTest, DefaultsOfCommonElements) {
  Page page(
      "<h1 id=h>Title</h1><p id=p>text</p><ul><li id=li>item</li></ul>"
      "<div id=hidden hidden style='height:10px'></div>"
      "<div id=after style='height:10px'></div>");
  auto h1 = page.Find("h");
  EXPECT_EQ(h1->get_display(), litehtml::display_block);
  // Twice the default font size of 16.
  EXPECT_EQ(h1->get_font_size(), 32);
  EXPECT_EQ(page.Find("li")->get_display(), litehtml::display_list_item);
  EXPECT_EQ(page.Find("hidden")->get_display(), litehtml::display_none);
  // The list's default left padding of 40 sets where its item starts, as the body margin is 0.
  EXPECT_EQ(page.Box("li").x, 40);
  // The paragraph sits below the heading and its margins.
  EXPECT_GT(page.Box("p").y, page.Box("h").y + page.Box("h").h);
}

}  // namespace
}  // namespace blink
