// Elements styled alike share one parsing of their style: a page made of
// many alike elements must paint as the same page whose elements each
// carry a style attribute (which keeps every element to its own parsing),
// before and after a change of custom properties restyles some of them.

#include <cairo.h>
#include <glib.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <string>

#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "blink/renderer/core/test_support/pixels.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// The body repeated `times` times, each copy's elements alike with those
// of the other copies.
std::string Repeat(const std::string& body, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += body;
  return out;
}

// Every element of `body` given an empty style attribute.
std::string Unshared(const std::string& body) {
  return std::regex_replace(body, std::regex("<([a-z][a-z0-9]*)"),
                            "<$1 style=\"\"");
}

class StyleSharingTest : public PageTest {
 protected:
  LocalFrameView& view() { return *frame().View(); }

  Surface Paint() {
    view().UpdateLayout();
    Surface surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight));
    cairo_t* cr = cairo_create(surface.get());
    view().Paint(cr, litehtml::position(0, 0, kWidth, kHeight));
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    return surface;
  }

  void LoadPage(const std::string& style, const std::string& body) {
    Load("<!DOCTYPE html><html><head><style>body{margin:0;font-family:"
         "'DejaVu Sans'}" + style + "</style></head><body>" + body +
         "</body></html>");
    view().SetViewportSize(kWidth, kHeight);
  }

  void ExpectSame(const char* name, cairo_surface_t* test,
                  cairo_surface_t* reference) {
    const int differing = DifferingPixels(test, reference);
    EXPECT_EQ(differing, 0);
    if (differing && getenv("KESTRUNE_KEEP_RENDERINGS")) {
      std::string base = std::string(g_get_tmp_dir()) + "/" + name;
      cairo_surface_write_to_png(test, (base + "-test.png").c_str());
      cairo_surface_write_to_png(reference, (base + "-ref.png").c_str());
    }
  }
};

struct SharingCase {
  const char* name;
  const char* style;
  // Repeated; the page shows its copies one after another.
  const char* body;
  int times;
};

const SharingCase kCases[] = {
    {"inline boxes with padding, borders and margins",
     "span.tag{padding:2px 6px;margin:0 4px;border:2px solid #36c;"
     "border-radius:6px;background:#def}"
     " button{padding:3px 12px;border:0;background:#c33;color:#fff}",
     "<p><span class=tag>one</span>text<span class=tag>two</span>"
     "<button>Open</button></p>",
     8},
    {"font sizes, weights and line heights taken from alike parents",
     "li{font-size:1.25em;line-height:1.5} li li{font-size:.7em}"
     " b{font-weight:900} .big{font-size:20px;line-height:30px}",
     "<ul><li>a <b>bold</b><ul><li>inner <b>b</b></li></ul></li>"
     "<li class=big>big <b>x</b></li></ul>",
     3},
    {"backgrounds, borders, floats and positioned boxes",
     ".row{overflow:hidden;margin:4px;border-bottom:3px dashed #080}"
     " .f{float:left;width:40px;height:20px;background:#f80}"
     " .r{position:relative;left:30px;top:2px;background:#08f;"
     "display:inline-block;width:50px;height:16px}"
     " .t{text-align:right;white-space:pre;visibility:visible}",
     "<div class=row><div class=f></div><span class=r></span>"
     "<div class=t>right  aligned</div></div>",
     6},
    {"flex cards with custom properties",
     ":root{--accent:#3b82f6;--gap:6px;--radius:8px}"
     " .grid{display:grid;grid-template-columns:repeat(3,1fr);gap:var(--gap)}"
     " .card{display:flex;flex-direction:column;gap:4px;padding:var(--gap);"
     "border-radius:var(--radius);box-shadow:0 1px 3px rgba(0,0,0,.3)}"
     " .card h3{margin:0;font-size:14px;color:var(--accent)}"
     " .badge{align-self:flex-start;padding:1px 6px;border-radius:99px;"
     "background:hsl(214 95% 85%);font-size:10px}"
     " .bar{height:5px;background:linear-gradient(90deg,var(--accent) 40%,"
     "#ddd 40%)}",
     "<div class=grid><div class=card><h3>Title</h3><span class=badge>ok"
     "</span><div class=bar></div></div><div class=card><h3>Other</h3>"
     "<span class=badge>no</span><div class=bar></div></div>"
     "<div class=card><h3>Third</h3><span class=badge>x</span>"
     "<div class=bar></div></div></div>",
     3},
};

TEST_F(StyleSharingTest, AlikeElementsPaintAsElementsStyledEachOnItsOwn) {
  for (const SharingCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string body = Repeat(c.body, c.times);
    LoadPage(c.style, Unshared(body));
    Surface reference = Paint();
    LoadPage(c.style, body);
    Surface shared = Paint();
    ExpectSame(c.name, shared.get(), reference.get());
  }
}

// A custom property changed on one of two alike sections, then one on
// the root that elements inside both read: the elements of each section
// keep what their own section gives them.
TEST_F(StyleSharingTest, ChangesBelowOneOfAlikeParentsStayInIt) {
  const std::string style =
      ":root{--edge:#000}"
      " section{--fill:#2a2;padding:4px}"
      " h3{margin:2px;height:24px;font-size:14px;background:var(--fill);"
      "border:4px solid var(--edge)}";
  const std::string section =
      "<section><div><h3>A</h3></div><div><h3>B</h3></div></section>";
  LoadPage(style, section + section);
  Paint();
  EXPECT_EQ(Run("document.querySelector('section').style.setProperty("
                "'--fill', '#c22'); 'done'"),
            "done");
  Paint();
  EXPECT_EQ(Run("document.documentElement.style.setProperty('--edge', "
                "'#22c'); 'done'"),
            "done");
  Surface changed = Paint();
  LoadPage(style + " :root{--edge:#22c}",
           "<section style=\"--fill:#c22\"><div><h3>A</h3></div><div>"
           "<h3>B</h3></div></section>" + section);
  Surface reference = Paint();
  ExpectSame("alike-parents", changed.get(), reference.get());
  // The first section's boxes are red, the second's green.
  EXPECT_NE(PixelAt(changed.get(), 40, 20), PixelAt(changed.get(), 40, 100));
}

}  // namespace
}  // namespace blink
