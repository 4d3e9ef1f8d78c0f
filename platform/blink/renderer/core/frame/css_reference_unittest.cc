/*
 * Checks the engine's styling, layout and painting by rendering pairs of pages into memory and
 * comparing them pixel by pixel, and by asking some pages for geometry and computed style through
 * script. Each table of pairs goes to ExpectPairs, which renders both sides with Render and counts
 * unlike pixels with DifferingPixels. Both sides pass through the same engine, so a reference page
 * must reach its picture without the feature under test, or one fault could show on both sides and
 * go unseen.
 */
#include <cairo.h>
#include <glib.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// Reference pairs: a page using a feature and a page reaching the same
// pixels with simpler means must paint alike, through the page's real
// styling, layout and painting.
struct ReferencePair {
  // Shown when the pair fails, and also part of the file names of kept pictures, so it must not
  // contain a slash.
  const char* name;
  const char* test;
  const char* reference;
};

// The expected positions in the tables below are worked out for this width; a body without margin
// is 400px wide.
constexpr int kWidth = 400;
constexpr int kHeight = 300;
// Anti-aliased edges and text may differ a little.
constexpr int kChannelTolerance = 24;
// Out of 400 * 300 = 120000 pixels. A full-width box one pixel too tall differs in 400 of them,
// and an edge 50px long that is off by one in 50, so both still fail if their colours are far
// enough apart.
constexpr int kAllowedPixels = 40;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// Every page is drawn by a real frame view on a cairo image surface, so no window or screen is
// needed.
class CssReferenceTest : public PageTest {
 protected:
  // Loads the page and paints it once. The font family is set on the body so that both sides of a
  // pair use the same one unless a page asks for another.
  Surface Render(const std::string& html) {
    Load("<!DOCTYPE html><html><head><style>body{font-family:'DejaVu Sans'}"
         "</style></head>" + html + "</html>");
    LocalFrameView& view = *frame().View();
    // The size comes before layout because percentages and automatic widths are resolved against
    // it.
    view.SetViewportSize(kWidth, kHeight);
    view.UpdateLayout();
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight));
    cairo_t* cr = cairo_create(surface.get());
    view.Paint(cr, litehtml::position(0, 0, kWidth, kHeight));
    cairo_destroy(cr);
    // Cairo requires a flush before the surface's memory is read directly, as PixelOf does.
    cairo_surface_flush(surface.get());
    return surface;
  }

  static uint32_t PixelOf(cairo_surface_t* s, int x, int y) {
    const unsigned char* data = cairo_image_surface_get_data(s);
    // The stride is counted in bytes and may be larger than 4 * width, so rows must be stepped by
    // it.
    int stride = cairo_image_surface_get_stride(s);
    // RGB24 keeps a pixel in a 32-bit word whose top byte is unused; the mask drops it, leaving
    // 0xRRGGBB.
    return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) &
           0xffffff;
  }

  // How many pixels differ by more than the tolerance in some channel.
  static int DifferingPixels(cairo_surface_t* a, cairo_surface_t* b) {
    int n = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        uint32_t p = PixelOf(a, x, y), q = PixelOf(b, x, y);
        // Shifts of 0, 8 and 16 select blue, green and red.
        for (int shift = 0; shift <= 16; shift += 8) {
          // Both channels are made int before subtracting, since an unsigned difference below zero
          // would wrap to a huge number. A difference of exactly 24 still passes; 25 counts.
          if (std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)) >
              kChannelTolerance) {
            ++n;
            // One channel is enough: leaving the loop here counts the pixel once even if all three
            // differ.
            break;
          }
        }
      }
    }
    return n;
  }

  // Runs through the whole table even after a failure, since EXPECT_LE does not stop the test; the
  // trace tells which pair a failure belongs to.
  void ExpectPairs(const ReferencePair* pairs, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      SCOPED_TRACE(pairs[i].name);
      Surface test = Render(pairs[i].test);
      Surface reference = Render(pairs[i].reference);
      int differing = DifferingPixels(test.get(), reference.get());
      EXPECT_LE(differing, kAllowedPixels);
      // The pictures are written only for a failing pair, and only when the variable is set,
      // whatever its value.
      if (differing > kAllowedPixels && getenv("KESTRUNE_KEEP_RENDERINGS")) {
        // For a person to look at what differs.
        std::string base = std::string(g_get_tmp_dir()) + "/" + pairs[i].name;
        cairo_surface_write_to_png(test.get(), (base + "-test.png").c_str());
        cairo_surface_write_to_png(reference.get(), (base + "-ref.png").c_str());
      }
    }
  }
};

// Joined to the neighbouring string literals by the compiler. Reference boxes are mostly placed
// absolutely, so their positions do not rest on the flow rules being tested.
#define PLACED "position:absolute;"

// Adjoining margins give the largest one plus the most negative one. Body 8 and child 30 give 30;
// siblings 30 and 20 put the second box at 10 + 30 = 40, with or without comments and scripts
// between. Margins 10, 40 and -15 give 20 + 40 - 15 = 45. An empty block's 25 and 15 join its
// neighbours' 10 and 5, giving 10 + 25 = 35. Padding or a block formatting context keeps the
// child's margin inside: the parents are 1 + 20 + 10 = 31 and 20 + 10 = 30 high.
const ReferencePair kMarginPairs[] = {
    {"body and first child",
     "<body style='margin:8px'><div style='margin-top:30px;height:20px;"
     "background:#c00'></div></body>",
     "<body style='margin:0'><div style='" PLACED "left:8px;top:30px;width:384px;"
     "height:20px;background:#c00'></div></body>"},
    {"siblings with padding",
     "<body style='margin:0'><div style='margin-bottom:30px;padding:5px;"
     "background:#00c'></div><div style='margin-top:20px;padding:5px;"
     "background:#0a0'></div></body>",
     "<body style='margin:0'><div style='" PLACED "left:0;top:0;width:400px;"
     "height:10px;background:#00c'></div><div style='" PLACED "left:0;top:40px;"
     "width:400px;height:10px;background:#0a0'></div></body>"},
    {"last child and parent, negative margin",
     "<body style='margin:0'><div style='margin-bottom:10px'><div style="
     "'height:20px;margin-bottom:40px;background:#c00'></div></div>"
     "<div style='margin-top:-15px;height:10px;background:#00c'></div></body>",
     "<body style='margin:0'><div style='" PLACED "left:0;top:0;width:400px;"
     "height:20px;background:#c00'></div><div style='" PLACED "left:0;top:45px;"
     "width:400px;height:10px;background:#00c'></div></body>"},
    {"comments and scripts between siblings",
     "<body style='margin:0'><div style='margin-bottom:30px;padding:5px;"
     "background:#00c'></div>\n<!-- a comment -->\n<script>var x;</script>"
     "\n<div style='margin-top:20px;padding:5px;background:#0a0'></div>"
     "</body>",
     "<body style='margin:0'><div style='" PLACED "left:0;top:0;width:400px;"
     "height:10px;background:#00c'></div><div style='" PLACED "left:0;top:40px;"
     "width:400px;height:10px;background:#0a0'></div></body>"},
    {"empty block between siblings",
     "<body style='margin:0'><div style='height:10px;margin-bottom:10px;"
     "background:#c00'></div><div style='margin:25px 0 15px'></div><div "
     "style='height:10px;margin-top:5px;background:#00c'></div></body>",
     "<body style='margin:0'><div style='" PLACED "left:0;top:0;width:400px;"
     "height:10px;background:#c00'></div><div style='" PLACED "left:0;top:35px;"
     "width:400px;height:10px;background:#00c'></div></body>"},
    {"not through the parent's padding",
     "<body style='margin:0'><div style='padding-top:1px;background:#0a0'>"
     "<div style='margin-top:20px;height:10px;background:#c00'></div></div>"
     "</body>",
     "<body style='margin:0'><div style='" PLACED "left:0;top:0;width:400px;"
     "height:31px;background:#0a0'></div><div style='" PLACED "left:0;top:21px;"
     "width:400px;height:10px;background:#c00'></div></body>"},
    {"not into a block formatting context",
     "<body style='margin:0'><div style='overflow:hidden;background:#0a0'>"
     "<div style='margin-top:20px;height:10px;background:#c00'></div></div>"
     "</body>",
     "<body style='margin:0'><div style='" PLACED "left:0;top:0;width:400px;"
     "height:30px;background:#0a0'></div><div style='" PLACED "left:0;top:20px;"
     "width:400px;height:10px;background:#c00'></div></body>"},
};

TEST_F(CssReferenceTest, MarginsCollapse) {
  ExpectPairs(kMarginPairs, std::size(kMarginPairs));
}

// The same collapsing as seen by script, where a wrong position could not hide within the pixel
// tolerance. The paragraph's height depends on the font, so what follows it is checked relative to
// its bottom instead of against a fixed number: margins 16, 12, 12 and 30 meet there, and 30 wins.
TEST_F(CssReferenceTest, CollapsedMarginsPlaceBoxesForScripts) {
  Load(
      "<!DOCTYPE html><body style='margin:8px'><h1 id=h style='margin:21px 0;"
      "height:30px'></h1><p id=p style='margin:16px 0;padding:4px'>x</p>"
      "<div id=e style='margin:12px 0'></div><div id=after style="
      "'margin-top:30px;height:5px'></div></body>");
  frame().View()->SetViewportSize(kWidth, kHeight);
  // Answers the top edge as text, since Run's result is compared with strings here.
  auto top = [&](const char* id) {
    return Run(std::string("document.getElementById('") + id +
               "').getBoundingClientRect().top");
  };
  EXPECT_EQ("21", top("h"));
  EXPECT_EQ("72", top("p"));  // 21 + 30 + max(21, 16)
  // The body's margin and its first child's are one, above the body.
  EXPECT_EQ("21", Run("document.body.getBoundingClientRect().top"));
  // Its style keeps its own margins.
  EXPECT_EQ("8px 16px", Run("const s = getComputedStyle(document.body);"
                            "s.marginTop + ' ' + getComputedStyle("
                            "document.getElementById('p')).marginBottom"));
  // The empty block's margins and its neighbours' are one: 30px below p.
  EXPECT_EQ(Run("String(document.getElementById('p').getBoundingClientRect()"
                ".bottom + 30)"),
            top("after"));
}

// Two 50px items spread over 400px stand at 0 and 350. If the pseudo-elements became flex items of
// zero width, the 300px left over would be split into three gaps and the boxes would move to 100
// and 250. In the second pair, either pseudo-element making a box would add 20px to the 10px blue
// block.
const ReferencePair kPseudoPairs[] = {
    {"reset rule adds no flex items",
     "<style>*, ::before, ::after { box-sizing: border-box; margin: 0 }"
     ".row { display:flex; justify-content:space-between }"
     ".row > div { width:50px; height:20px; background:#c00 }</style>"
     "<body style='margin:0'><div class=row><div></div><div></div></div>"
     "</body>",
     "<body style='margin:0'><div style='" PLACED "left:0;top:0;width:50px;"
     "height:20px;background:#c00'></div><div style='" PLACED "left:350px;top:0;"
     "width:50px;height:20px;background:#c00'></div></body>"},
    {"content none and normal make no box",
     "<style>.b::before { content: none; display:block; height:20px }"
     ".b::after { content: normal; display:block; height:20px }</style>"
     "<body style='margin:0'><div class=b style='background:#00c'>"
     "<div style='height:10px'></div></div></body>",
     "<body style='margin:0'><div style='" PLACED "left:0;top:0;width:400px;"
     "height:10px;background:#00c'></div></body>"},
};

// The pairs alone would also pass if pseudo-elements never made boxes, so a page with content: ''
// is checked as well.
TEST_F(CssReferenceTest, PseudoElementsWithoutContentMakeNoBox) {
  ExpectPairs(kPseudoPairs, std::size(kPseudoPairs));
  // With content they still do.
  Surface with = Render(
      "<style>.b::before { content: ''; display:block; height:20px;"
      " background:#0a0 }</style><body style='margin:0'><div class=b></div>"
      "</body>");
  // The element itself is empty, so green at this point can come only from the 20px high
  // pseudo-element. The point lies well inside the box, which allows an exact comparison.
  EXPECT_EQ(0x00aa00u, PixelOf(with.get(), 10, 10));
}

// Weights 600 and 700 must pick the same face as bold, and bolder and lighter must step from the
// inherited weight. Monospace text without a set size is drawn at 13px, which the references spell
// out. Where the paragraph sets 20px, the code element must inherit that, so its reference names
// the family and no size.
const ReferencePair kFontPairs[] = {
    {"600 is bold", "<p style='font-weight:600'>Weighty words</p>",
     "<p style='font-weight:bold'>Weighty words</p>"},
    {"700 is bold", "<p style='font-weight:700'>Weighty words</p>",
     "<p><b>Weighty words</b></p>"},
    {"bolder than normal",
     "<p style='font-weight:400'><span style='font-weight:bolder'>Weighty "
     "words</span></p>",
     "<p><b>Weighty words</b></p>"},
    {"lighter than bold",
     "<p style='font-weight:bold'><span style='font-weight:lighter'>Weighty "
     "words</span></p>",
     "<p>Weighty words</p>"},
    {"monospace elements at the default size",
     "<p><code>code</code> <kbd>kbd</kbd> <samp>samp</samp> <tt>tt</tt></p>"
     "<pre>pre</pre><p style='font-family:monospace'>family</p>",
     "<p><span style='font:13px monospace'>code</span> <span style="
     "'font:13px monospace'>kbd</span> <span style='font:13px monospace'>"
     "samp</span> <span style='font:13px monospace'>tt</span></p>"
     "<pre style='font-size:13px'>pre</pre><p style='font:13px monospace'>"
     "family</p>"},
    {"a set size wins over the monospace default",
     "<p style='font-size:20px'><code>code</code></p>",
     "<p style='font-size:20px'><span style='font-family:monospace'>code"
     "</span></p>"},
};

// Both sides draw real glyphs, so a wrong weight or size shows as many differing pixels along the
// letters, beyond the few allowed.
TEST_F(CssReferenceTest, FontWeightsAndMonospaceSize) {
  ExpectPairs(kFontPairs, std::size(kFontPairs));
}

// At 25% lightness and full saturation the green channel is half of 255, or 0x80. The translucent
// colours are blended with a white page: red at one half leaves 0x80 in the other channels, #0f08
// has alpha 0x88 and leaves 255 - 136 = 0x77, and alpha 0x80 leaves 0x7f. The fifth, transparent
// box must show nothing, so its reference has no box there. The hard stop at 50% falls at 200 of
// 400px and lets the background colour show to its right.
const ReferencePair kColourPairs[] = {
    {"hsl", "<body style='margin:0'><div style='height:20px;background:"
            "hsl(120, 100%, 25%)'></div><div style='height:20px;"
            "background-color:hsl(240deg 100% 50%)'></div></body>",
     "<body style='margin:0'><div style='height:20px;background:#008000'>"
     "</div><div style='height:20px;background:#0000ff'></div></body>"},
    {"alpha forms",
     "<body style='margin:0'><div style='height:20px;background:"
     "hsla(0, 100%, 50%, 0.5)'></div><div style='height:20px;background:"
     "rgb(0 0 255 / 50%)'></div><div style='height:20px;background:#0f08'>"
     "</div><div style='height:20px;background:#00ff0080'></div><div "
     "style='height:20px;background:transparent'></div></body>",
     "<body style='margin:0'><div style='height:20px;background:#ff8080'>"
     "</div><div style='height:20px;background:#8080ff'></div><div style="
     "'height:20px;background:#77ff77'></div><div style='height:20px;"
     "background:#7fff7f'></div></body>"},
    {"gradient of one colour in the shorthand",
     "<style>.g{background:linear-gradient(#c00, #c00) no-repeat}</style>"
     "<body style='margin:0'><div class=g style='height:30px'></div></body>",
     "<body style='margin:0'><div style='height:30px;background:#c00'></div>"
     "</body>"},
    {"gradient in background-image over a colour",
     "<body style='margin:0'><div style='height:30px;background-color:#00c;"
     "background-image:linear-gradient(to right, #0a0 50%, transparent 50%)'>"
     "</div></body>",
     "<body style='margin:0'><div style='" PLACED "left:0;top:0;width:200px;"
     "height:30px;background:#0a0'></div><div style='" PLACED "left:200px;top:0;"
     "width:200px;height:30px;background:#00c'></div></body>"},
};

// The gradients in the table have a single colour or a hard stop, so a smooth one is sampled
// separately.
TEST_F(CssReferenceTest, ColoursAndGradients) {
  ExpectPairs(kColourPairs, std::size(kColourPairs));
  // A real ramp, left to right: dark, grey, light.
  Surface ramp = Render(
      "<body style='margin:0'><div style='height:30px;background:"
      "linear-gradient(90deg, black, white)'></div></body>");
  // The low byte is blue, which equals red and green in a grey. Over 400px the ramp should be near
  // 1 at x = 2, near 128 at 200 and near 253 at 397; the bounds are wide enough to allow for
  // rounding and different interpolation.
  EXPECT_LT(PixelOf(ramp.get(), 2, 10) & 0xff, 0x20u);
  uint32_t middle = PixelOf(ramp.get(), 200, 10) & 0xff;
  EXPECT_GT(middle, 0x60u);
  EXPECT_LT(middle, 0xa0u);
  EXPECT_GT(PixelOf(ramp.get(), 397, 10) & 0xff, 0xe0u);
}

// In both pages a rule uses var() before the sheet reaches the definition that must win.
// Substituting while rules are still being read would leave the button without a colour and the
// paragraph 10px high instead of 30px. The paragraph also gets --h by inheritance, as the property
// is set on its parent.
const ReferencePair kCustomPropertyPairs[] = {
    {"defined by a later rule",
     "<style>.btn { height:20px; background: var(--bg) }"
     ".btn-primary { --bg: #00c }</style><body style='margin:0'>"
     "<div class='btn btn-primary'></div></body>",
     "<body style='margin:0'><div style='height:20px;background:#00c'></div>"
     "</body>"},
    {"later definition wins, and inherits",
     "<style>.c { --h: 10px } p { margin:0; height: var(--h);"
     " background:#c00 } .c { --h: 30px }</style><body style='margin:0'>"
     "<div class=c><p></p></div></body>",
     "<body style='margin:0'><div style='height:30px;background:#c00'></div>"
     "</body>"},
};

// The variables may be resolved only after the whole cascade for an element is known.
TEST_F(CssReferenceTest, CustomPropertiesCascadeWhateverTheRuleOrder) {
  ExpectPairs(kCustomPropertyPairs, std::size(kCustomPropertyPairs));
}

// In the first pair the body holds nothing but an absolute box, so it has no height; clipping at
// the body itself would hide the red square. In the second, the root has its own overflow, so the
// body's is not passed on to the viewport and the body cuts its 50px child at 10px.
const ReferencePair kOverflowPairs[] = {
    {"hidden body keeps the viewport's absolute boxes",
     "<body style='margin:0;overflow:hidden'><div style='" PLACED "left:20px;"
     "top:20px;width:50px;height:50px;background:#c00'></div></body>",
     "<body style='margin:0'><div style='" PLACED "left:20px;top:20px;"
     "width:50px;height:50px;background:#c00'></div></body>"},
    {"a hidden root still clips",
     "<style>html{overflow:hidden}</style><body style='margin:0;overflow:"
     "hidden;height:10px'><div style='height:50px;background:#c00'></div>"
     "</body>",
     "<body style='margin:0'><div style='height:10px;background:#c00'></div>"
     "</body>"},
};

// Together the pairs cover both cases: the body's overflow moves to the viewport if the root's is
// visible, and otherwise stays with the body.
TEST_F(CssReferenceTest, BodyOverflowGoesToTheViewport) {
  ExpectPairs(kOverflowPairs, std::size(kOverflowPairs));
}

// The sticky box starts at 20 and the blue one follows at 40. Sticking at 50 moves the red box
// over 50 to 70, hiding the lower half of the blue one. The 100px block at the end gives the body
// room: a sticky box may not leave its container, and a body ending at 60 would hold it at 40.
const ReferencePair kStickyPairs[] = {
    // Its place in the flow stays taken (the blue box follows it there),
    // and at the top of the page it sticks 50px down, over what follows.
    {"sticky keeps its place in the flow and sticks",
     "<body style='margin:0'><div style='height:20px'></div><div style="
     "'position:sticky;top:50px;height:20px;background:#c00'></div><div "
     "style='height:20px;background:#00c'></div><div style='height:100px'>"
     "</div></body>",
     "<body style='margin:0'><div style='" PLACED "left:0;top:40px;"
     "width:400px;height:20px;background:#00c'></div><div style='" PLACED
     "left:0;top:50px;width:400px;height:20px;background:#c00'></div></body>"},
};

TEST_F(CssReferenceTest, StickyBoxesStayInTheFlow) {
  ExpectPairs(kStickyPairs, std::size(kStickyPairs));
}

// Reads properties through getPropertyValue on one element that sets them and on one that does
// not, so both the specified and the initial values are covered.
TEST_F(CssReferenceTest, ComputedStyleOfPropertiesBeyondTheBasics) {
  Load(
      "<!DOCTYPE html><style>#s { position: sticky; top: 0;"
      " border-top-left-radius: 1em; font-size: 10px; object-fit: cover;"
      " text-overflow: ellipsis; aspect-ratio: 16 / 9; pointer-events: none;"
      " transition-duration: 0.5s; box-shadow: 1px 2px 3px red }</style>"
      "<div id=s></div><div id=plain></div>");
  struct Case {
    const char* id;
    const char* property;
    const char* expected;
  };
  // Answers are in computed form, not as written: the 1em radius is 10px at the element's 10px
  // font, and the shadow comes back with its colour first as rgb() and with the omitted spread
  // filled in as 0px. The rows for "plain" expect initial values, such as "fill" for object-fit.
  const Case cases[] = {
      {"s", "position", "sticky"},
      {"s", "border-top-left-radius", "10px"},
      {"s", "object-fit", "cover"},
      {"s", "text-overflow", "ellipsis"},
      {"s", "aspect-ratio", "16 / 9"},
      {"s", "pointer-events", "none"},
      {"s", "transition-duration", "0.5s"},
      {"s", "box-shadow", "rgb(255, 0, 0) 1px 2px 3px 0px"},
      {"plain", "position", "static"},
      {"plain", "border-top-left-radius", "0px"},
      {"plain", "object-fit", "fill"},
      {"plain", "aspect-ratio", "auto"},
      {"plain", "pointer-events", "auto"},
      {"plain", "box-shadow", "none"},
  };
  for (const Case& c : cases) {
    // Names the element and the property, since several rows share each of them.
    SCOPED_TRACE(std::string(c.id) + " " + c.property);
    EXPECT_EQ(c.expected,
              Run(std::string("getComputedStyle(document.getElementById('") +
                  c.id + "')).getPropertyValue('" + c.property + "')"));
  }
}

// Automatic columns share the 400px in proportion to their content: 50 and 150 become 100 and 300.
// With 5px paddings, 40 and 140 count as 50 and 150, and the result is the same. Borders lie
// inside the 100% width but add to the height: 20 + 5 + 5 = 30. An empty table grows to its 300px
// min-width. In the fixed layout the first column takes 100px and the second the other 200px; the
// long word is hidden, so it paints nothing, yet it would widen the column if content were
// measured.
const ReferencePair kTablePairs[] = {
    {"width 100%",
     "<body style='margin:0'><table style='width:100%;border-spacing:0;"
     "background:#c00'><tr><td style='padding:0;height:20px'></td></tr>"
     "</table></body>",
     "<body style='margin:0'><div style='height:20px;background:#c00'></div>"
     "</body>"},
    {"width 100% with borders takes the borders in",
     "<body style='margin:0'><table style='width:100%;border-spacing:0;"
     "border:5px solid #00c;background:#c00'><tr><td style='padding:0;"
     "height:20px'></td></tr></table></body>",
     "<body style='margin:0'><div style='box-sizing:border-box;height:30px;"
     "border:5px solid #00c;background:#c00'></div></body>"},
    {"auto columns share the room by their content",
     "<body style='margin:0'><table style='width:100%;border-spacing:0'><tr>"
     "<td style='padding:0;height:20px;background:#c00'><span style="
     "'display:inline-block;width:50px'></span></td><td style='padding:0;"
     "background:#00c'><span style='display:inline-block;width:150px'></span>"
     "</td></tr></table></body>",
     "<body style='margin:0'><div style='" PLACED "left:0;top:0;width:100px;"
     "height:20px;background:#c00'></div><div style='" PLACED "left:100px;"
     "top:0;width:300px;height:20px;background:#00c'></div></body>"},
    {"auto columns with paddings",
     "<body style='margin:0'><table style='width:400px;border-spacing:0'><tr>"
     "<td style='padding:5px;height:10px;background:#c00'><span style="
     "'display:block;width:40px'></span></td><td style='padding:5px;"
     "background:#00c'><span style='display:block;width:140px'></span>"
     "</td></tr></table></body>",
     "<body style='margin:0'><div style='" PLACED "left:0;top:0;width:100px;"
     "height:20px;background:#c00'></div><div style='" PLACED "left:100px;"
     "top:0;width:300px;height:20px;background:#00c'></div></body>"},
    {"min-width",
     "<body style='margin:0'><table style='min-width:300px;border-spacing:0;"
     "background:#c00'><tr><td style='padding:0;height:20px'></td></tr>"
     "</table></body>",
     "<body style='margin:0'><div style='width:300px;height:20px;"
     "background:#c00'></div></body>"},
    {"fixed layout takes the first row's widths",
     "<body style='margin:0'><table style='table-layout:fixed;width:300px;"
     "border-spacing:0'><tr><td style='width:100px;padding:0;height:20px;"
     "background:#c00'></td><td style='padding:0;background:#00c;"
     "font-size:10px'><span style='visibility:hidden'>a_long_word_that_would_"
     "widen_the_table_if_its_layout_were_auto</span></td></tr></table>"
     "</body>",
     "<body style='margin:0'><div style='" PLACED "left:0;top:0;width:100px;"
     "height:20px;background:#c00'></div><div style='" PLACED "left:100px;top:0;"
     "width:200px;height:20px;background:#00c'></div></body>"},
};

// Cell padding and border spacing are set in every test page, as their default values would shift
// the expected edges.
TEST_F(CssReferenceTest, TableWidths) {
  ExpectPairs(kTablePairs, std::size(kTablePairs));
}

}  // namespace
}  // namespace blink
