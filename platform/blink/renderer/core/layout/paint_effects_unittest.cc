/*
 * Checks layout and painting end to end by rendering small HTML bodies and reading back pixels,
 * hit results, bounds and transform strings. A fixture loads a body into its own document and lays
 * it out, after which a test can paint it to a fresh cairo surface or query elements by id. Most
 * effects are checked by painting a page that uses the effect beside a plainer page that should
 * look the same, then counting the pixels that differ. Hit testing, bounds and computed matrices
 * are compared with tables of expected values instead. Surfaces returned by painting belong to the
 * caller, which must destroy them.
 */
#include "blink/renderer/core/layout/paint_effects.h"

#include <cairo.h>
#include <glib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "blink/renderer/core/layout/layout_document.h"
#include "blink/renderer/core/layout/layout_tag.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// A 300x200 page with no body margin, laid out by the engine.
class EffectsPage {
 public:
  // The viewport is set before loading and layout, so the page is laid out at the same 300x200
  // that Paint() draws and Differing() scans. The injected style removes the body margin, so
  // coordinates in the tests count from the corner of the viewport, and border-box sizing makes a
  // div's stated width its border box.
  explicit EffectsPage(const std::string& body) {
    doc_.SetViewportSize(300, 200);
    doc_.LoadHtml(
        "<!DOCTYPE html><html><head><style>body{margin:0}"
        "div{box-sizing:border-box}</style></head><body>" +
        body + "</body></html>");
    doc_.Layout();
  }

  // The viewport painted on white.
  cairo_surface_t* Paint() {
    // A new cairo image surface starts zeroed, which reads as black in RGB24, so the white that
    // tests expect around their boxes has to come from the document's own painting. The caller
    // owns the returned surface.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 300, 200);
    cairo_t* cr = cairo_create(s);
    doc_.Paint(cr, litehtml::position(0, 0, 300, 200));
    cairo_destroy(cr);
    // Pixel() reads the image memory directly, so pending cairo drawing must be finished first.
    cairo_surface_flush(s);
    return s;
  }

  // The id is pasted into a selector, so it has to be usable as a CSS identifier. Bounds() checks
  // the result for null before using it, while the computed transform test dereferences it
  // directly and relies on its markup containing the id.
  litehtml::element::ptr Find(const std::string& id) const {
    return doc_.root()->select_one("#" + id);
  }
  // Gives an empty string both when nothing is hit and when the element hit has no id attribute.
  // An expected "" therefore means that none of the elements with ids was found there, not that
  // the point is outside the page's content.
  std::string IdAt(int x, int y) const {
    litehtml::element::ptr hit = doc_.HitTest(x, y);
    const char* id = hit ? hit->get_attr("id") : nullptr;
    return id ? id : "";
  }
  // Reports the first fragment only, which is enough for the unbroken block boxes used here. A
  // missing element records a test failure and yields an empty rectangle, because a function that
  // returns a value can use EXPECT but not gtest's fatal ASSERT.
  litehtml::position Bounds(const std::string& id) const {
    auto el = Find(id);
    EXPECT_TRUE(el) << id;
    if (!el) return {};
    std::vector<litehtml::position> f = doc_.Fragments(*el);
    return f.empty() ? litehtml::position() : f[0];
  }

 private:
  LayoutDocument doc_;
};

// The stride is in bytes, so the row offset is added to the byte pointer before the cast, and x
// then steps in 32-bit pixels. RGB24 leaves the top byte of a pixel unused, hence the mask; the
// result reads as 0xRRGGBB. Nothing checks the range, so x and y must lie within the surface.
uint32_t Pixel(cairo_surface_t* s, int x, int y) {
  const unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  return reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xffffff;
}

// Shift 16 selects red, 8 green and 0 blue, giving a value from 0 to 255.
int Channel(uint32_t p, int shift) { return (p >> shift) & 0xff; }

// Pixels that differ by more than anti-aliasing and rounding do.
int Differing(cairo_surface_t* a, cairo_surface_t* b, int tolerance) {
  // The loop bounds are the surface size used by EffectsPage::Paint() and must change together
  // with it.
  int n = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) {
      uint32_t p = Pixel(a, x, y), q = Pixel(b, x, y);
      for (int shift : {0, 8, 16}) {
        // The comparison is strict: with a tolerance of 6, channels of 54 and 60 still match,
        // while 54 and 61 do not.
        if (std::abs(Channel(p, shift) - Channel(q, shift)) > tolerance) {
          ++n;
          // Leaves the channel loop so that a pixel counts once, however many of its channels
          // differ. The total can then be compared with a number of allowed pixels.
          break;
        }
      }
    }
  }
  return n;
}

// Both strings are body contents that EffectsPage wraps in the same document shell. The last two
// fields can be left out of an entry, in which case no pixel may differ by more than 6 in a
// channel.
struct ReferencePair {
  const char* name;
  const char* page;
  const char* reference;
  // Edge pixels anti-aliasing may colour differently.
  int allowed = 0;
  // Largest difference per channel that still counts as equal. Entries with opacity 0.99 narrow it
  // to 4, since blending with 1% of the backdrop moves a channel by at most about 2.55.
  int tolerance = 6;
};

// A string literal, so the compiler joins it with the neighbouring literals of a style attribute.
// It carries its own semicolon, so the next declaration can follow directly.
#define POS_ABS "position:absolute;"

const ReferencePair kPairs[] = {
    // Stacking order.
    {"z-index orders siblings against document order",
     "<div style='" POS_ABS "left:0;top:0;width:100px;height:100px;background:green;z-index:2'></div>"
     "<div style='" POS_ABS "left:50px;top:50px;width:100px;height:100px;background:red;z-index:1'></div>",
     "<div style='" POS_ABS "left:50px;top:50px;width:100px;height:100px;background:red'></div>"
     "<div style='" POS_ABS "left:0;top:0;width:100px;height:100px;background:green'></div>"},
    {"a positioned box with z-index auto does not trap its children",
     "<div style='position:relative;height:10px'>"
     "<div style='" POS_ABS "left:0;top:0;width:100px;height:100px;background:green;z-index:10'></div></div>"
     "<div style='position:relative;z-index:1;width:150px;height:150px;background:red;margin-top:-10px'></div>",
     "<div style='" POS_ABS "left:0;top:0;width:150px;height:150px;background:red'></div>"
     "<div style='" POS_ABS "left:0;top:0;width:100px;height:100px;background:green'></div>"},
    {"a stacking context keeps high z-indexes inside it",
     "<div style='position:relative;z-index:1;height:10px'>"
     "<div style='" POS_ABS "left:0;top:0;width:100px;height:100px;background:red;z-index:100'></div></div>"
     "<div style='position:relative;z-index:2;width:150px;height:150px;background:green;margin-top:-10px'></div>",
     "<div style='width:150px;height:150px;background:green'></div>"},
    {"negative z-index paints under the blocks of the flow",
     "<div style='" POS_ABS "left:0;top:0;width:100px;height:100px;background:red;z-index:-1'></div>"
     "<div style='width:120px;height:120px;background:green'></div>",
     "<div style='width:120px;height:120px;background:green'></div>"},
    {"opacity paints like a positioned layer over later blocks",
     "<div style='width:100px;height:100px;background:rgb(0,0,255);opacity:0.99'></div>"
     "<div style='width:100px;height:100px;background:red;margin-top:-50px'></div>",
     "<div style='width:100px;height:50px;background:red;margin-top:100px'></div>"
     "<div style='" POS_ABS "left:0;top:0;width:100px;height:100px;background:rgb(0,0,255)'></div>",
     0, 4},
    // Opacity.
    {"opacity of a box is its colour's alpha",
     "<div style='width:100px;height:100px;background:red;opacity:0.5'></div>",
     "<div style='width:100px;height:100px;background:rgba(255,0,0,0.5)'></div>"},
    {"opacity applies to the group, not to each child",
     "<div style='opacity:0.5;position:relative;height:100px'>"
     "<div style='" POS_ABS "left:0;top:0;width:100px;height:100px;background:red'></div>"
     "<div style='" POS_ABS "left:50px;top:0;width:100px;height:100px;background:blue'></div></div>",
     "<div style='" POS_ABS "left:0;top:0;width:50px;height:100px;background:rgba(255,0,0,0.5)'></div>"
     "<div style='" POS_ABS "left:50px;top:0;width:100px;height:100px;background:rgba(0,0,255,0.5)'></div>"},
    {"opacity zero paints nothing",
     "<div style='width:100px;height:100px;background:red;opacity:0'><p>text</p></div>",
     ""},
    // Transforms.
    {"rotate(90deg) swaps the box's sides about its centre",
     "<div style='" POS_ABS "left:100px;top:50px;width:100px;height:40px;background:blue;transform:rotate(90deg)'></div>",
     "<div style='" POS_ABS "left:130px;top:20px;width:40px;height:100px;background:blue'></div>"},
    {"translate moves the box and its children",
     "<div style='width:50px;height:50px;background:blue;transform:translate(20px, 30px)'>"
     "<div style='width:10px;height:10px;background:yellow'></div></div>",
     "<div style='" POS_ABS "left:20px;top:30px;width:50px;height:50px;background:blue'>"
     "<div style='width:10px;height:10px;background:yellow'></div></div>"},
    {"percentages are of the border box",
     "<div style='width:80px;height:40px;background:blue;transform:translate(50%, 100%)'></div>",
     "<div style='" POS_ABS "left:40px;top:40px;width:80px;height:40px;background:blue'></div>"},
    {"scale about a transform-origin",
     "<div style='" POS_ABS "left:10px;top:10px;width:30px;height:20px;background:blue;transform:scale(2, 3);transform-origin:0 0'></div>",
     "<div style='" POS_ABS "left:10px;top:10px;width:60px;height:60px;background:blue'></div>"},
    {"transform functions apply right to left",
     "<div style='" POS_ABS "left:0;top:0;width:20px;height:20px;background:blue;transform-origin:top left;transform:translate(100px, 0) scale(2)'></div>",
     "<div style='" POS_ABS "left:100px;top:0;width:40px;height:40px;background:blue'></div>"},
    {"3D rotation is drawn flattened",
     "<div style='" POS_ABS "left:50px;top:0;width:100px;height:100px;background:blue;transform:perspective(500px) rotateY(60deg)'></div>",
     "<div style='" POS_ABS "left:75px;top:0;width:50px;height:100px;background:blue'></div>"},
    {"the clip of a box around a transformed one stays where it is",
     "<div style='position:relative;overflow:hidden;width:100px;height:100px'>"
     "<div style='" POS_ABS "left:-50px;top:0;width:100px;height:100px;background:blue;transform:rotate(180deg)'></div></div>",
     "<div style='width:50px;height:100px;background:blue'></div>"},
    // Filters.
    {"grayscale(1)",
     "<div style='width:100px;height:100px;background:rgb(255,0,0);filter:grayscale(1)'></div>",
     "<div style='width:100px;height:100px;background:rgb(54,54,54)'></div>"},
    {"brightness and invert in turn",
     "<div style='width:100px;height:100px;background:rgb(200,100,0);filter:brightness(0.5) invert(100%)'></div>",
     "<div style='width:100px;height:100px;background:rgb(155,205,255)'></div>"},
    {"opacity() filter",
     "<div style='width:100px;height:100px;background:blue;filter:opacity(50%)'></div>",
     "<div style='width:100px;height:100px;background:rgba(0,0,255,0.5)'></div>"},
    {"sepia(0) and saturate(1) change nothing",
     "<div style='width:100px;height:100px;background:rgb(10,120,200);filter:sepia(0) saturate(1) hue-rotate(0deg)'></div>",
     "<div style='width:100px;height:100px;background:rgb(10,120,200)'></div>"},
    {"an unreadable filter list is dropped",
     "<div style='width:100px;height:100px;background:blue;filter:grayscale(1) wobble(3)'></div>",
     "<div style='width:100px;height:100px;background:blue'></div>"},
    // Clipping.
    {"clip-path inset",
     "<div style='width:100px;height:100px;background:blue;clip-path:inset(10px 20px 30px 40px)'></div>",
     "<div style='" POS_ABS "left:40px;top:10px;width:40px;height:60px;background:blue'></div>"},
    {"clip-path polygon",
     "<div style='width:100px;height:100px;background:blue;clip-path:polygon(0 0, 50% 0, 50% 100%, 0 100%)'></div>",
     "<div style='width:50px;height:100px;background:blue'></div>"},
    {"clip-path circle",
     "<div style='width:100px;height:100px;background:blue;clip-path:circle(50%)'></div>",
     "<div style='width:100px;height:100px;background:blue;border-radius:50%'></div>",
     40, 100},
    {"clip-path ellipse at a position",
     "<div style='width:200px;height:100px;background:blue;clip-path:ellipse(50px 25px at 50px 25px)'></div>",
     "<div style='width:100px;height:50px;background:blue;border-radius:50%'></div>",
     40, 100},
    // Blending.
    {"mix-blend-mode multiply",
     "<div style='width:100px;height:100px;background:rgb(255,255,0)'>"
     "<div style='width:50px;height:50px;background:rgb(0,255,255);mix-blend-mode:multiply'></div></div>",
     "<div style='width:100px;height:100px;background:rgb(255,255,0)'>"
     "<div style='width:50px;height:50px;background:rgb(0,255,0)'></div></div>"},
    {"isolation keeps blending inside the group",
     "<div style='width:100px;height:100px;background:rgb(255,255,0)'>"
     "<div style='isolation:isolate;width:50px;height:50px'>"
     "<div style='width:50px;height:50px;background:rgb(0,255,255);mix-blend-mode:multiply'></div></div></div>",
     "<div style='width:100px;height:100px;background:rgb(255,255,0)'>"
     "<div style='width:50px;height:50px;background:rgb(0,255,255)'></div></div>"},
    // What is behind shows through, filtered.
    {"backdrop-filter",
     "<div style='width:100px;height:100px;background:rgb(255,0,0)'></div>"
     "<div style='" POS_ABS "left:50px;top:0;width:100px;height:100px;backdrop-filter:grayscale(1)'></div>",
     "<div style='width:50px;height:100px;background:rgb(255,0,0)'></div>"
     "<div style='" POS_ABS "left:50px;top:0;width:50px;height:100px;background:rgb(54,54,54)'></div>"},
    {"z-index of a box that is not positioned does not apply",
     "<div style='" POS_ABS "left:0;top:0;width:50px;height:50px;background:red'></div>"
     "<div style='width:100px;height:100px;background:green;opacity:.99;z-index:-5'></div>",
     "<div style='width:100px;height:100px;background:green'></div>", 0, 4},
    // Hostile amounts paint something sensible and leave the rest alone.
    {"a box scaled to nothing, absurd blurs, offsets and scales",
     "<div style='" POS_ABS "left:0;top:0;width:10px;height:10px;background:black;filter:blur(1e12px)'></div>"
     "<div style='" POS_ABS "left:20px;top:0;width:10px;height:10px;background:blue;filter:drop-shadow(1e12px -1e12px 1e12px red)'></div>"
     "<div style='" POS_ABS "left:40px;top:0;width:10px;height:10px;background:red;transform:scale(1e300)'></div>"
     "<div style='" POS_ABS "left:60px;top:0;width:10px;height:10px;background:red;transform:scale(0)'></div>"
     "<div style='" POS_ABS "left:80px;top:0;width:10px;height:10px;background:red;transform:matrix(1, 2, 2, 4, 0, 0)'></div>"
     "<div style='margin-top:50px;width:50px;height:50px;background:blue'></div>",
     "<div style='" POS_ABS "left:20px;top:0;width:10px;height:10px;background:blue'></div>"
     "<div style='" POS_ABS "left:40px;top:0;width:10px;height:10px;background:red'></div>"
     "<div style='margin-top:50px;width:50px;height:50px;background:blue'></div>"},
};

// The entries share one test, so the trace names the pair that failed. EXPECT rather than ASSERT
// lets the remaining pairs run and the two surfaces be destroyed after a mismatch.
TEST(PaintEffectsTest, PagesPaintLikeTheirReferences) {
  for (const ReferencePair& c : kPairs) {
    SCOPED_TRACE(c.name);
    EffectsPage page(c.page), reference(c.reference);
    cairo_surface_t* a = page.Paint();
    cairo_surface_t* b = reference.Paint();
    // The two limits work together: the tolerance decides which pixels count, and the allowance
    // how many may. The circle and ellipse pairs use 100 and 40, so soft differences along the
    // curve are ignored and up to 40 strong ones accepted, yet a misplaced or unclipped shape
    // would exceed that.
    EXPECT_LE(Differing(a, b, c.tolerance), c.allowed);
    cairo_surface_destroy(a);
    cairo_surface_destroy(b);
  }
}

// Hit testing goes through transforms and follows the painting order.
TEST(PaintEffectsTest, HitTestingFollowsWhatIsPainted) {
  // The rotated box is laid out over x 100 to 200 and y 50 to 90, but painted over x 130 to 170
  // and y 20 to 120. Its child, 10 pixels wide at the left edge, turns into the strip from y 20 to
  // 30. The low and high boxes overlap from 30 to 60 on both axes, with the later one in the
  // document given the lower z-index. The negative margin puts the last box exactly over the faded
  // one.
  EffectsPage page(
      "<div id=rotated style='" POS_ABS "left:100px;top:50px;width:100px;height:40px;"
      "background:blue;transform:rotate(90deg)'><div id=inner style='width:10px;height:40px'></div></div>"
      "<div id=low style='" POS_ABS "left:0;top:0;width:60px;height:60px;z-index:1'></div>"
      "<div id=high style='" POS_ABS "left:30px;top:30px;width:60px;height:60px;z-index:-1'></div>"
      "<div id=faded style='width:20px;height:20px;margin-top:150px;opacity:.5'></div>"
      "<div id=over style='position:relative;width:20px;height:20px;margin-top:-20px'></div>");
  struct {
    int x, y;
    const char* id;
  } cases[] = {
      {150, 100, "rotated"},  // inside the rotated box, outside the laid-out one
      {110, 70, ""},          // inside the laid-out box only
      {160, 25, "inner"},     // the child turned with it: its left edge is on top
      {50, 50, "low"},        // z-index 1 above z-index -1
      {80, 80, "high"},
      {10, 160, "over"},      // later in the same layer as the opacity box
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // The coordinates are printed as well because the trace is blank for the case that expects no
    // id.
    EXPECT_EQ(page.IdAt(c.x, c.y), c.id) << c.x << "," << c.y;
  }
}

TEST(PaintEffectsTest, BoundsAreThoseOfTheTransformedBox) {
  // The 45 degree square has a diagonal of about 141.42 around its centre (150, 100), so it spans
  // 79.29 to 220.71 across and 29.29 to 170.71 down. The expected 79, 29, 142, 142 is that span
  // rounded outwards to whole pixels. The child has no transform of its own: its 10x10 box at x 10
  // becomes 20x20 at x 20 through its parent's scale, so bounds must include transforms of
  // ancestors.
  EffectsPage page(
      "<div id=r style='" POS_ABS "left:100px;top:50px;width:100px;height:100px;transform:rotate(45deg)'></div>"
      "<div id=s style='" POS_ABS "left:0;top:0;width:40px;height:20px;transform:scale(2);transform-origin:0 0'>"
      "<div id=child style='margin-left:10px;width:10px;height:10px'></div></div>"
      "<div id=plain style='" POS_ABS "left:5px;top:160px;width:10px;height:10px'></div>");
  struct {
    const char* id;
    int x, y, w, h;
  } cases[] = {
      {"r", 79, 29, 142, 142},
      {"s", 0, 0, 80, 40},
      {"child", 20, 0, 20, 20},
      {"plain", 5, 160, 10, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    litehtml::position b = page.Bounds(c.id);
    EXPECT_EQ(b.x, c.x);
    EXPECT_EQ(b.y, c.y);
    EXPECT_EQ(b.width, c.w);
    EXPECT_EQ(b.height, c.h);
  }
}

TEST(PaintEffectsTest, ComputedTransformIsAMatrix) {
  // The translation parts show how lists combine: after rotate(90deg), a shift of 10 along x
  // points down the page and ends up as the last value, 10. The depth of translate3d is dropped in
  // the 2D result. Lists that cannot be read give the same "none" as no transform at all.
  struct {
    const char* transform;
    const char* expected;
  } cases[] = {
      {"none", "none"},
      {"rotate(90deg)", "matrix(0, 1, -1, 0, 0, 0)"},
      {"translate(10px, 50%)", "matrix(1, 0, 0, 1, 10, 20)"},
      {"scale(2, 3)", "matrix(2, 0, 0, 3, 0, 0)"},
      {"skewX(45deg)", "matrix(1, 0, 1, 1, 0, 0)"},
      {"rotate(90deg) translateX(10px)", "matrix(0, 1, -1, 0, 0, 10)"},
      {"translate3d(1em, 2px, 30px)", "matrix(1, 0, 0, 1, 16, 2)"},
      {"matrix(1, 2, 3, 4, 5, 6)", "matrix(1, 2, 3, 4, 5, 6)"},
      {"rotate(45deg)", "matrix(0.707107, 0.707107, -0.707107, 0.707107, 0, 0)"},
      {"rotate(1turn)", "matrix(1, 0, 0, 1, 0, 0)"},
      {"rotate(90)", "none"},  // an angle needs its unit
      {"translate(10px", "none"},
      {"spin(3deg)", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.transform);
    // The box size matters for percentages: 50% of the 40 pixel height is the expected 20. The
    // expected 16 for 1em rests on the default font size, as the page sets none. For the unclosed
    // translate, the attribute's quote follows at once, so the value ends without its parenthesis.
    EffectsPage page(std::string("<div id=t style='width:100px;height:40px;transform:") +
                     c.transform + "'></div>");
    // The default origin is the box's centre, but it is not folded into the string: rotate(90deg)
    // is expected with a zero translation.
    EXPECT_EQ(ComputedTransform(*page.Find("t")), c.expected);
  }
}

// Blur and drop shadows spread the element's pixels past its edges.
TEST(PaintEffectsTest, BlurAndDropShadowReachPastTheBox) {
  EffectsPage blurred(
      "<div style='" POS_ABS "left:100px;top:50px;width:100px;height:100px;"
      "background:black;filter:blur(4px)'></div>");
  EffectsPage shadowed(
      "<div style='" POS_ABS "left:100px;top:50px;width:100px;height:100px;"
      "background:black;filter:drop-shadow(20px 10px 0 rgb(255,0,0))'></div>");
  cairo_surface_t* b = blurred.Paint();
  cairo_surface_t* s = shadowed.Paint();
  // One channel is enough here, because black blurred over white gives equal red, green and blue.
  // It is not used on the coloured shadow.
  auto gray = [](uint32_t p) { return Channel(p, 8); };
  EXPECT_EQ(Pixel(b, 150, 100), 0u);            // the middle stays black
  // The box's left edge is at x 100, so this samples 2 pixels outside it. The range is wide on
  // purpose: it demands a visible mix of black and white without fixing the exact blur kernel.
  EXPECT_GT(gray(Pixel(b, 98, 100)), 40);       // outside: grey, not white
  EXPECT_LT(gray(Pixel(b, 98, 100)), 215);
  EXPECT_GT(gray(Pixel(b, 102, 100)), 20);      // inside the edge: lighter
  EXPECT_EQ(Pixel(b, 80, 100), 0xffffffu);      // far away: untouched
  EXPECT_EQ(Pixel(s, 150, 100), 0u);            // the box over its shadow
  // The shadow covers x 120 to 220 and y 60 to 160, and the box ends at x 200, so here the shadow
  // shows uncovered. With a zero blur radius its colour can be compared exactly.
  EXPECT_EQ(Pixel(s, 210, 140), 0xff0000u);     // the shadow, moved
  EXPECT_EQ(Pixel(s, 210, 55), 0xffffffu);      // not above its offset
  cairo_surface_destroy(b);
  cairo_surface_destroy(s);
}

// Bootstrap's utilities centre boxes with translate(-50%, -50%) and fade
// them with opacity; its z-index classes order them.
TEST(PaintEffectsTest, BootstrapUtilities) {
  std::string here = __FILE__;
  // The fixture is found from this source's own path: everything before the layout directory is
  // taken as the root of the tree. Moving the test to another directory means changing this marker
  // too.
  std::string path =
      here.substr(0, here.rfind("platform/blink/renderer/core/layout/")) +
      "tests/fixtures/web/node_modules/bootstrap/dist/css/bootstrap.min.css";
  gchar* text = nullptr;
  // ASSERT ends the test when the file cannot be read, so the null text never reaches the string
  // concatenation below. On success GLib allocates the buffer, which is copied into the sheet and
  // then released with g_free.
  ASSERT_TRUE(g_file_get_contents(path.c_str(), &text, nullptr, nullptr))
      << "no " << path << " (tools/setup installs it)";
  const std::string sheet = std::string("<style>") + text + "</style>";
  g_free(text);
  // The utilities put the blue box's corner at half of 200x100, that is (100, 50), and the
  // translation takes back half of its own 40x40, giving (80, 30). It comes first in the markup
  // but has the higher z-index, so it must cover the red box.
  EffectsPage page(
      sheet +
      "<div class='position-relative' style='width:200px;height:100px'>"
      "<div class='position-absolute top-50 start-50 translate-middle opacity-50 z-2'"
      " style='width:40px;height:40px;background:#0000ff'></div>"
      "<div class='position-absolute z-1' style='left:90px;top:40px;width:40px;"
      "height:40px;background:#ff0000'></div></div>");
  // Loads the same stylesheet, so Bootstrap's base rules affect both pages alike and cannot cause
  // a difference. Here document order alone puts the half-transparent blue box on top.
  EffectsPage reference(
      sheet +
      "<div style='position:absolute;left:90px;top:40px;width:40px;height:40px;"
      "background:#ff0000'></div>"
      "<div style='position:absolute;left:80px;top:30px;width:40px;height:40px;"
      "background:rgba(0,0,255,.5)'></div>");
  cairo_surface_t* a = page.Paint();
  cairo_surface_t* b = reference.Paint();
  EXPECT_EQ(Differing(a, b, 6), 0);
  cairo_surface_destroy(a);
  cairo_surface_destroy(b);
}

}  // namespace
}  // namespace blink
