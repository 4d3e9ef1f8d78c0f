/*
 * Paints small pages into an in-memory image and checks the pixels that inline SVG leaves there.
 * Shot() loads a page and hands over to Repaint(), which lays it out and paints it on white; a
 * test that changes the page by script calls Repaint() alone to keep the document. Results are
 * judged against a reference page built from plain boxes, by the colour at chosen points, or by
 * counting pixels. The icon test also needs the installed icon package, and the hostile-input test
 * writes files to a temporary directory and removes them at its end.
 */
#include "blink/renderer/core/layout/inline_svg.h"

#include <cairo.h>
#include <glib/gstdio.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "blink/renderer/core/test_support/pixels.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// Shared by the viewport, the surface and the counting loops, which must agree. The largest
// reference box, 300x150 at 10,20, has to fit inside.
constexpr int kWidth = 400;
constexpr int kHeight = 300;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

class InlineSvgTest : public PageTest {
 protected:
  LocalFrameView& view() { return *frame().View(); }
  Document& document() { return *frame().GetDocument(); }

  // The page painted on white.
  Surface Shot(const std::string& html) {
    // Without the body margin, page coordinates and pixel coordinates are the same, which the
    // fixed points in the tests rely on.
    Load("<style>body{margin:0}</style>" + html);
    view().SetViewportSize(kWidth, kHeight);
    return Repaint();
  }

  Surface Repaint() {
    // Layout has to be current before painting, since a script may just have changed the document.
    view().UpdateLayout();
    Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight));
    cairo_t* cr = cairo_create(s.get());
    // The white ground is what lets the counters below treat anything other than 0xffffff as
    // painted.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    view().Paint(cr, litehtml::position(0, 0, kWidth, kHeight));
    cairo_destroy(cr);
    // Completes pending drawing, so that the pixels can be read straight from the surface's
    // memory.
    cairo_surface_flush(s.get());
    return s;
  }

  static uint32_t PixelOf(cairo_surface_t* s, int x, int y) {
    return PixelAt(s, x, y);
  }

  // Pixels of `s` other than white within the top left w x h.
  static int PaintedPixelsIn(cairo_surface_t* s, int w, int h) {
    // Covers a corner instead of the whole image, so comparing it with PaintedPixels() shows
    // whether anything was painted outside that corner.
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        n += PixelOf(s, x, y) != 0xffffff;
    return n;
  }

  // Pixels of `s` other than white.
  static int PaintedPixels(cairo_surface_t* s) {
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        n += PixelOf(s, x, y) != 0xffffff;
    return n;
  }
};

// Each inline SVG must paint what its reference paints with plain boxes.
TEST_F(InlineSvgTest, PaintsAsItsReference) {
  // Takes the SVG and its reference out of the flow at the same spot, so inline layout and
  // baselines cannot shift one against the other.
  const std::string kAt = "position:absolute;left:10px;top:20px;";
  // The reference boxes are worked out by hand. A viewBox of 4x2 at width 80 scales by 20, so the
  // height is 40 and a rectangle at x=2, 2 wide, starts 40px in and is 40px wide. The symbol's
  // 10x10 viewBox shown at 40x40 scales by 4, so its 5x10 rectangle covers 20x40.
  struct Case {
    const char* what;
    std::string svg;
    std::string reference;
  } cases[] = {
      {"a rectangle at its size",
       "<svg width=40 height=30 style='" + kAt +
           "'><rect width=40 height=30 fill='#e00000'/></svg>",
       "<div style='" + kAt +
           "width:40px;height:30px;background:#e00000'></div>"},
      {"the viewBox scaled into the size, the height from its ratio",
       "<svg viewBox='0 0 4 2' width=80 style='" + kAt +
           "'><rect x=2 width=2 height=2 fill='#0000e0'/></svg>",
       "<div style='" + kAt +
           "margin-left:40px;width:40px;height:40px;background:#0000e0'></"
           "div>"},
      {"a size in em of the element's font",
       "<svg width='1em' height='1.5em' viewBox='0 0 2 3' "
       "preserveAspectRatio='none' "
       "style='" +
           kAt +
           "font-size:32px'><rect width=2 height=3 fill='#00a000'/></svg>",
       "<div style='" + kAt +
           "width:32px;height:48px;background:#00a000'></div>"},
      {"currentColor from the colour of a coloured button's text",
       "<div style='color:#1060f0'><svg fill='currentColor' width=24 height=24 "
       "viewBox='0 0 12 12' style='" +
           kAt + "'><rect width=12 height=12 /></svg></div>",
       "<div style='" + kAt +
           "width:24px;height:24px;background:#1060f0'></div>"},
      {"the page's CSS fill over the svg's own attribute",
       "<style>.icon{fill:#f0a000}</style><svg class=icon fill='#000' width=30 "
       "height=30 style='" +
           kAt + "'><rect width=30 height=30 /></svg>",
       "<div style='" + kAt +
           "width:30px;height:30px;background:#f0a000'></div>"},
      {"a <use> of a symbol in a hidden sprite elsewhere",
       "<svg style='display:none'><symbol id=sq viewBox='0 0 10 10'>"
       "<rect width=5 height=10 fill='#a000a0'/></symbol></svg>"
       "<svg width=40 height=40 style='" +
           kAt +
           "'><use href='#sq' width=40 "
           "height=40 /></svg>",
       "<div style='" + kAt +
           "width:20px;height:40px;background:#a000a0'></div>"},
      {"the default size of 300x150",
       "<svg style='" + kAt + "background:#303030'></svg>",
       "<div style='" + kAt +
           "width:300px;height:150px;background:#303030'></div>"},
      {"a viewBox alone filling the containing block's width",
       "<div style='" + kAt +
           "width:120px'><svg viewBox='0 0 3 1' "
           "style='display:block'><rect width=3 height=1 "
           "fill='#008080'/></svg></div>",
       "<div style='" + kAt +
           "width:120px;height:40px;background:#008080'></div>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Surface svg = Shot(c.svg);
    Surface reference = Shot(c.reference);
    // Two blank pages would match perfectly, so the reference must show something first. The
    // smallest one, 24x24, paints 576 pixels.
    ASSERT_GT(PaintedPixels(reference.get()), 100);
    // Leaves room for blended edges but not for a misplaced shape: moving the 24x24 square
    // sideways by one pixel would already change 48 pixels.
    EXPECT_LE(DifferingPixels(svg.get(), reference.get()), 40);
  }
}

TEST_F(InlineSvgTest, ScriptChangesInTheSubtreeRepaint) {
  // The rectangle sits inside a group, so the changes below happen to a grandchild of the svg and
  // not to a direct child.
  Surface s = Shot(
      "<svg width=20 height=20><g><rect id=r width=20 height=20 "
      "fill='#ff0000'/></g></svg>");
  EXPECT_EQ(PixelOf(s.get(), 10, 10), 0xff0000u);
  // Twice: the second change must mark the svg dirty again.
  for (uint32_t color : {0x00ff00u, 0x0000ffu}) {
    // Exactly enough for '#', six digits and the terminator. The zero padding keeps 0x0000ff as
    // "#0000ff".
    char hex[8];
    snprintf(hex, sizeof(hex), "#%06x", color);
    Run(std::string("document.getElementById('r').setAttribute('fill', '") +
        hex + "')");
    s = Repaint();
    EXPECT_EQ(PixelOf(s.get(), 10, 10), color);
  }
  // A geometry change this time: the rectangle now ends at x=5, so the pixel at 10,10 must go back
  // to the white ground.
  Run("document.getElementById('r').setAttribute('width', '5')");
  s = Repaint();
  EXPECT_EQ(PixelOf(s.get(), 10, 10), 0xffffffu);
}

TEST_F(InlineSvgTest, ElementsInsideHaveNoBoxesOfTheirOwn) {
  Surface s = Shot(
      "<svg id=s width=60 height=40><text id=t x=0 y=30 font-size=30>"
      "<tspan>Hi</tspan></text><foreignObject><div id=d "
      "style='width:50px;height:50px;background:red'></div></foreignObject>"
      "</svg><p id=after>x</p>");
  // The svg itself has a box, while the SVG text and the HTML div inside it must have none.
  ASSERT_NE(view().mirror().BoxOf(*document().getElementById("s")), nullptr);
  EXPECT_EQ(view().mirror().BoxOf(*document().getElementById("t")), nullptr);
  EXPECT_EQ(view().mirror().BoxOf(*document().getElementById("d")), nullptr);
  // The text is drawn by the SVG, the HTML inside foreignObject not at all.
  EXPECT_GT(PaintedPixels(s.get()), 0);
  // The 60x60 window takes in the whole 60x40 svg and some room below it, so a red div that
  // escaped the picture there would be counted too.
  int red = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x)
      red += PixelOf(s.get(), x, y) == 0xff0000;
  EXPECT_EQ(red, 0);

  // One made in the HTML namespace is no picture and takes no room.
  Run("const html = document.createElement('svg');"
      "html.id = 'html'; html.setAttribute('width', '50');"
      "html.setAttribute('height', '50'); document.body.append(html);");
  // Layout alone is enough here, as the check is on the box's size and not on pixels.
  view().UpdateLayout();
  auto html_box = view().mirror().BoxOf(*document().getElementById("html"));
  // The element still gets a box, being an ordinary unknown HTML element, but its width attribute
  // has no effect and it has no content, so it is 0 wide.
  ASSERT_NE(html_box, nullptr);
  EXPECT_EQ(view().layout().BorderBox(*html_box).width, 0);
}

// The bootstrap-icons package, as tools/setup installs it.
std::string IconSetFile(const std::string& name) {
  // Finds the source root by cutting this file's own path before "platform/":
  // "/src/platform/blink/renderer/core/layout/x.cc" gives "/src/". The tests therefore need the
  // source tree at the path it was compiled from.
  std::string here = __FILE__;
  std::string root =
      here.substr(0, here.rfind("platform/blink/renderer/core/layout/"));
  std::string path = root +
                     "tests/fixtures/web/node_modules/"
                     "bootstrap-icons/" +
                     name;
  gchar* text = nullptr;
  if (!g_file_get_contents(path.c_str(), &text, nullptr, nullptr)) {
    // Marks the test as failed but does not leave it, so the caller gets an empty string and has
    // to check for that itself.
    ADD_FAILURE() << "no " << path << " (tools/setup installs it)";
    return std::string();
  }
  // Copied before g_free(), because GLib allocated the buffer and the caller gets a std::string.
  std::string out = text;
  g_free(text);
  return out;
}

// Real icons, unmodified, sized and coloured by the page as icon sets are
// used, show their shapes; the same icon from the set's sprite by <use>
// paints the same.
TEST_F(InlineSvgTest, IconSetShowsItsShapes) {
  // The div is left open on purpose; each page built from this closes it after the icon.
  const std::string kPage =
      "<style>.bi{position:absolute;left:0;top:0;width:64px;height:64px}"
      "</style><div style='color:#c01060'>";
  // The same value as the div's colour above, reached through currentColor. Pixels blended at an
  // edge differ from it, so they do not count as ink.
  constexpr uint32_t kInk = 0xc01060;
  struct Point {
    int x, y;
    bool inked;
  };
  // The points show that the shape is in the right place, and the ink range shows that it has the
  // right amount of filling; either check alone could pass on a wrong shape.
  struct Case {
    const char* icon;
    std::vector<Point> points;
    int min_ink, max_ink;
  } cases[] = {
      // A disc of radius 32: about 3217 pixels.
      {"circle-fill",
       {{32, 32, true}, {2, 2, false}, {61, 61, false}},
       3000,
       3330},
      // The dip between the lobes, the point at the bottom, the corners.
      {"heart-fill",
       {{32, 32, true},
        {16, 16, true},
        {48, 16, true},
        {32, 3, false},
        {32, 62, false},
        {1, 1, false},
        {62, 1, false},
        {4, 58, false}},
       1500,
       3000},
      // Arms from corner to corner, open between them.
      {"x-lg", {{32, 32, true}, {32, 6, false}, {6, 32, false}}, 200, 1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.icon);
    std::string icon = IconSetFile(std::string("icons/") + c.icon + ".svg");
    ASSERT_FALSE(icon.empty());
    Surface shot = Shot(kPage + icon + "</div>");
    for (const Point& p : c.points) {
      // Compares two booleans, so a point marked false fails when it is inked just as a point
      // marked true fails when it is not.
      EXPECT_EQ(PixelOf(shot.get(), p.x, p.y) == kInk, p.inked)
          << "at " << p.x << "," << p.y;
    }
    int ink = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        ink += PixelOf(shot.get(), x, y) == kInk;
    EXPECT_GE(ink, c.min_ink);
    EXPECT_LE(ink, c.max_ink);
    // Equal counts mean that nothing was painted outside the icon's 64x64 box.
    EXPECT_EQ(PaintedPixels(shot.get()), PaintedPixelsIn(shot.get(), 64, 64));

    // The sprite is not displayed, so its symbol can reach the picture just through the id lookup
    // made while serializing. The 16x16 viewBox at 64px scales by 4, like the icon on its own.
    Surface from_sprite = Shot(kPage + "<div style='display:none'>" +
                               IconSetFile("bootstrap-icons.svg") +
                               "</div><svg class=bi fill=currentColor "
                               "viewBox='0 0 16 16'><use href='#" +
                               c.icon + "'/></svg></div>");
    EXPECT_LE(DifferingPixels(shot.get(), from_sprite.get()), 20);
  }
}

// Hostile documents end without crashing or hanging the renderer, and
// read no file.
TEST_F(InlineSvgTest, HostileDocumentsAreContained) {
  gchar* dir = g_dir_make_tmp("inline-svg-XXXXXX", nullptr);
  ASSERT_NE(dir, nullptr);
  std::string png = std::string(dir) + "/red.png";
  {
    // A real, readable image, so the empty result expected below means that the reference was not
    // followed and not that the file was bad.
    cairo_surface_t* red = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
    cairo_t* cr = cairo_create(red);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(red, png.c_str()),
              CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(red);
  }
  // Red like the PNG, and holding the id that the use names, so loading either file would leave
  // visible pixels.
  std::string svg_file = std::string(dir) + "/red.svg";
  ASSERT_TRUE(g_file_set_contents(
      svg_file.c_str(),
      "<svg xmlns='http://www.w3.org/2000/svg'><rect id='a' width='100' "
      "height='100' fill='red'/></svg>",
      -1, nullptr));

  // Far beyond the serializer's depth limit of 200. The groups are never closed, which leaves it
  // to the HTML parser to end them.
  std::string deep;
  for (int i = 0; i < 5000; ++i)
    deep += "<g>";
  deep += "<rect width=10 height=10 />";
  // Many shapes, each vastly larger than the surface, to load the serializer, the parser and the
  // rasterizer together.
  std::string many;
  for (int i = 0; i < 20000; ++i)
    many += "<rect x='1' y='1' width='1e9' height='1e9'/>";
  struct Case {
    const char* what;
    std::string html;
  } cases[] = {
      {"external references",
       "<svg width=100 height=100><image href='file://" + png +
           "' width=100 height=100 /><use href='file://" + svg_file +
           "#a'/><style>@import url(file://" + svg_file + ");</style></svg>"},
      {"a use of itself and a cycle of uses",
       "<svg id=me width=100 height=100><use href='#me'/>"
       "<g id=a><use href='#b'/></g><g id=b><use href='#a'/></g></svg>"
       "<svg><use href='#me'/></svg>"},
      {"deep nesting", "<svg width=100 height=100>" + deep + "</svg>"},
      {"a huge document with huge shapes",
       "<svg width=30000 height=30000 viewBox='0 0 1e9 1e9'>" + many +
           "</svg>"},
      {"markup XML cannot carry",
       "<svg width=100 height=100 a\"b=1 inkscape:x=2 "
       "xmlns:z='q'><text>\x01&amp;"
       "</text><rect width=10 height=10 fill='red' /></svg>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Surface s = Shot(c.html);
    // Compares pointers, not text, which works because c refers to the array's own elements. The
    // other cases have no expected picture; getting through the paint is the test.
    if (c.what == cases[0].what) {
      EXPECT_EQ(PaintedPixels(s.get()), 0);
    }
  }
  // The last case still drew its rectangle.
  Surface s = Shot(cases[4].html);
  // Shows that the odd attribute names and the control character were dropped one by one: had any
  // of them reached the XML, the parse would have failed and the rectangle would be missing.
  EXPECT_EQ(PixelOf(s.get(), 5, 5), 0xff0000u);
  // The files go first because g_rmdir() removes empty directories only, and dir is freed last
  // because g_rmdir() still reads it.
  g_remove(png.c_str());
  g_remove(svg_file.c_str());
  g_rmdir(dir);
  g_free(dir);
}

}  // namespace
}  // namespace blink
