/*
 * Renders small HTML pages into cairo image surfaces and compares them pixel by pixel. Each test
 * hands a table of page pairs to ExpectPairs, which renders both pages by the same steps, counts
 * the pixels that differ noticeably and fails a pair that has too many. The expected result is
 * itself a page, written with real elements and physical properties, so no stored images are
 * needed.
 */
#include <cairo.h>
#include <glib.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/loader/test_support/loader_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// Reference pairs for what large web applications lean on: generated
// content in the line, logical box properties, icons painted through
// masks. Each page must paint as its plain counterpart.
struct ReferencePair {
  // Shown in the failure trace and used as the start of a PNG file name, so it must not contain a
  // slash.
  const char* name;
  const char* test;
  const char* reference;
};

constexpr int kWidth = 400;
constexpr int kHeight = 200;
// The largest difference in one 8-bit channel that still counts as equal: 100 against 124 matches,
// 100 against 125 does not.
constexpr int kChannelTolerance = 24;
// Out of 400 * 200 = 80000 pixels. A solid 20px square on a contrasting ground that moves sideways
// by 1px already changes 20 + 20 = 40.
constexpr int kAllowedPixels = 30;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

class GeneratedContentTest : public LoaderTest {
 protected:
  // Every page gets the same zero margin and font, so that a difference within a pair comes from
  // its own markup. The caller owns the returned surface.
  Surface Render(const std::string& html) {
    Open("<!DOCTYPE html><html><head><style>body{margin:0;font:16px "
         "'DejaVu Sans'}</style></head><body>" + html + "</body></html>");
    EXPECT_TRUE(RunUntilLoaded());
    RunUntilIdle();
    LocalFrameView& view = *frame().View();
    view.SetViewportSize(kWidth, kHeight);
    view.UpdateLayout();
    Surface surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight));
    cairo_t* cr = cairo_create(surface.get());
    view.Paint(cr, litehtml::position(0, 0, kWidth, kHeight));
    cairo_destroy(cr);
    // Completes pending drawing, which cairo requires before the pixel memory is read directly, as
    // PixelOf does.
    cairo_surface_flush(surface.get());
    return surface;
  }

  // RGB24 keeps a pixel in a 32-bit word whose top byte is unused, hence the 4 bytes per x and the
  // mask. Rows lie stride bytes apart, which may exceed width * 4. The coordinates are not
  // checked.
  static uint32_t PixelOf(cairo_surface_t* s, int x, int y) {
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) &
           0xffffff;
  }

  static int DifferingPixels(cairo_surface_t* a, cairo_surface_t* b) {
    int n = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        uint32_t p = PixelOf(a, x, y), q = PixelOf(b, x, y);
        // Shifts 0, 8 and 16 select blue, green and red. The break counts a pixel once even when
        // several channels are off.
        for (int shift = 0; shift <= 16; shift += 8) {
          // The channels become int before the subtraction, because 10 - 20 in unsigned arithmetic
          // would wrap round to a huge value.
          if (std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)) >
              kChannelTolerance) {
            ++n;
            break;
          }
        }
      }
    }
    return n;
  }

  void ExpectPairs(const ReferencePair* pairs, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      SCOPED_TRACE(pairs[i].name);
      Surface test = Render(pairs[i].test);
      Surface reference = Render(pairs[i].reference);
      int differing = DifferingPixels(test.get(), reference.get());
      // A failed EXPECT does not return, so the remaining pairs still run.
      EXPECT_LE(differing, kAllowedPixels);
      // Setting the variable to any value keeps both renderings of a failing pair in the temporary
      // directory for comparison by eye.
      if (differing > kAllowedPixels && getenv("KESTRUNE_KEEP_RENDERINGS")) {
        std::string base = std::string(g_get_tmp_dir()) + "/" + pairs[i].name;
        cairo_surface_write_to_png(test.get(), (base + "-test.png").c_str());
        cairo_surface_write_to_png(reference.get(),
                                   (base + "-ref.png").c_str());
      }
    }
  }
};

// The strings pass through C++ escaping first and CSS escaping second. The space in '\\41 B' ends
// the hex escape and is swallowed, so the text is AB, not A B.
const ReferencePair kInlinePseudoPairs[] = {
    {"text before and after",
     "<style>.a::before{content:'XY';background:#f88}"
     ".a::after{content:'Z';color:#00c}</style><div class=a>text</div>",
     "<div><span style='background:#f88'>XY</span>text<span "
     "style='color:#00c'>Z</span></div>"},
    {"escaped spaces with a negative margin",
     "<style>.a::before{content:'\\00a0\\00a0';background:#727272;"
     "margin-right:-3px}</style><div class=a>text</div>",
     "<div><span style='background:#727272;margin-right:-3px'>&nbsp;&nbsp;"
     "</span>text</div>"},
    {"quotes and escapes inside the string",
     "<style>.a::before{content:'it\\'s \\\"q\\\" \\41 B';color:#c00}</style>"
     "<div class=a>!</div>",
     "<div><span style='color:#c00'>it's \"q\" AB</span>!</div>"},
    {"on several elements",
     "<style>li::before{content:'-';color:#c00}</style><ul><li>one</li>"
     "<li>two</li></ul>",
     "<ul><li><span style='color:#c00'>-</span>one</li><li><span "
     "style='color:#c00'>-</span>two</li></ul>"},
};

TEST_F(GeneratedContentTest, InlinePseudoElementsTakeTheirPlaceInTheLine) {
  ExpectPairs(kInlinePseudoPairs, std::size(kInlinePseudoPairs));
}

// With 400px of width, inset-inline:100px 200px leaves a box 100px wide, and inset-block:50px 20px
// in a 100px parent leaves 30px of height. In the last pair the !important 15px must beat the
// style attribute's padding-top:0, which gives a bar 30px high.
const ReferencePair kLogicalPairs[] = {
    {"inline and block sides of padding and margin, after a comment",
     "<style>ol{list-style:none;margin:0;\n/* a note */\n"
     "padding-inline-start:12px}"
     ".b{margin-block-start:10px;margin-block-end:5px;padding-inline:4px 30px;"
     "background:#00c;height:20px}</style>"
     "<ol><li>item</li></ol><div class=b></div><div style='height:10px;"
     "background:#0a0'></div>",
     "<ol style='list-style:none;margin:0;padding-left:12px'><li>item</li></ol>"
     "<div style='margin-top:10px;margin-bottom:5px;padding-left:4px;"
     "padding-right:30px;background:#00c;height:20px'></div><div "
     "style='height:10px;background:#0a0'></div>"},
    {"sizes and insets",
     "<div style='position:relative;height:100px'><div style='position:"
     "absolute;inset-inline-start:20px;inset-block-start:10px;inline-size:"
     "50px;block-size:30px;background:#c00'></div><div style='position:"
     "absolute;inset-inline:100px 200px;inset-block:50px 20px;"
     "background:#0a0'></div></div>",
     "<div style='position:relative;height:100px'><div style='position:"
     "absolute;left:20px;top:10px;width:50px;height:30px;background:#c00'>"
     "</div><div style='position:absolute;left:100px;right:200px;top:50px;"
     "bottom:20px;background:#0a0'></div></div>"},
    {"a one-value shorthand and importance",
     "<style>.p{padding-block:15px !important}</style><div class=p "
     "style='padding-top:0;background:#00c'></div>",
     "<div style='padding:15px 0;background:#00c'></div>"},
};

TEST_F(GeneratedContentTest, FlowRelativeBoxPropertiesActAsPhysicalOnes) {
  ExpectPairs(kLogicalPairs, std::size(kLogicalPairs));
}

// A component's own sheet is read as the document's are.
const ReferencePair kShadowTreePairs[] = {
    {"generated content, flow-relative sides and colour functions",
     "<div id=h></div><script>document.getElementById('h').attachShadow({mode:'open'}).innerHTML = "
     "\"<style>p{margin:0;padding-inline-start:20px;color:hsl(120,100%,25%)}"
     "p::before{content:'XY';color:#c00}</style><p>text</p>\";</script>",
     "<p style='margin:0;padding-left:20px;color:#008000'><span "
     "style='color:#c00'>XY</span>text</p>"},
    {"beside the sheets of other trees",
     "<div id=h></div><span id=a></span><span id=b></span><span id=c></span><script>"
     "for (const id of ['a', 'b', 'c']) document.getElementById(id)"
     ".attachShadow({mode:'open'}).innerHTML = '<style>:host{display:block;"
     "height:' + (id === 'a' ? 1 : id === 'b' ? 2 : 3) + 'px}</style>';"
     "document.getElementById('h').attachShadow({mode:'open'}).innerHTML = "
     "\"<style>p{margin:0}p::before{content:'XY';color:#c00}</style>"
     "<p>text</p>\";</script>",
     "<p style='margin:0'><span style='color:#c00'>XY</span>text</p>"
     "<div style='height:6px'></div>"},
    {"var()s of the style attribute's custom properties",
     "<div id=h></div><script>document.getElementById('h').attachShadow("
     "{mode:'open'}).innerHTML = \"<style>.i{width:20px;height:20px;"
     "background:#c00;margin-left:var(--x)}</style><div class=i "
     "style='--x:30px'></div><div class=i style='--x:60px'></div>\";"
     "</script>",
     "<div style='width:20px;height:20px;background:#c00;margin-left:30px'>"
     "</div><div style='width:20px;height:20px;background:#c00;"
     "margin-left:60px'></div>"},
};

// In the first pair hsl(120,100%,25%) is half-strength green, #008000. In the second, three more
// hosts get sheets of their own and stack to 1 + 2 + 3 = 6px, so a rule leaking between trees
// would show. In the third, two elements share one rule but need margins of 30px and 60px, so
// var() has to be resolved per element.
TEST_F(GeneratedContentTest, ShadowTreeSheetsTakeTheSameForms) {
  ExpectPairs(kShadowTreePairs, std::size(kShadowTreePairs));
}

}  // namespace
}  // namespace blink
