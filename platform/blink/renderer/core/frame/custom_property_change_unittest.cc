// A change of custom properties restyles only the elements that read
// them, and lays out only when one reads them for layout: the page must
// still paint as the same page styled from scratch with the new values.

#include <cairo.h>
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "blink/renderer/core/test_support/pixels.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// Each page is laid out in a viewport of this size and painted on a surface of the same size.
// Content below 200 pixels is neither painted nor compared, so a case has to show its effect above
// that.
constexpr int kWidth = 300;
constexpr int kHeight = 200;
// Used in both directions, out of 300 x 200 = 60000 pixels: the unchanged page must differ from
// its reference by more than this, the changed one by no more. One recoloured strip 40 pixels high
// is already 12000 pixels.
constexpr int kAllowedPixels = 30;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// The tables fill this by position, so the order of the fields matters.
struct ChangeCase {
  // Also the stem of the file names of kept renderings, so it must not contain a slash.
  const char* name;
  // The page (its style and body), the script that changes it once it
  // was painted, and what only painting redoes.
  const char* page;
  // Must evaluate to 'done'; any other result of the script fails the case.
  const char* change;
  // Compared with paint_only_update() after the first layout update that follows the change. False
  // is expected in some paint cases too, not only in the layout cases.
  bool paint_only;
  // The page written with the new values from the start.
  const char* reference;
};

class CustomPropertyChangeTest : public PageTest {
 protected:
  LocalFrameView& view() { return *frame().View(); }

  // Lays out first, so the picture shows the current style. The surface returned owns its pixels
  // and stays valid when another page is loaded, which lets the reference be kept for comparison.
  Surface Paint() {
    view().UpdateLayout();
    Surface surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight));
    // The context holds a reference of its own to the surface; destroying it below leaves the
    // returned pointer as the only owner.
    cairo_t* cr = cairo_create(surface.get());
    view().Paint(cr, litehtml::position(0, 0, kWidth, kHeight));
    cairo_destroy(cr);
    // Cairo may hold back drawing until a flush, and the pixels are read directly afterwards.
    cairo_surface_flush(surface.get());
    return surface;
  }

  // `page` begins with its own style element and leaves the html element to this wrapper. The
  // margin of 0 puts the first box at (0, 0), and the fixed font family gives test and reference
  // pages the same glyphs.
  void LoadPage(const std::string& page) {
    Load("<!DOCTYPE html><html><head><style>body{margin:0;font-family:"
         "'DejaVu Sans'}</style>" + page + "</html>");
    view().SetViewportSize(kWidth, kHeight);
  }

  // The reference is painted before the page under test because both use the same frame: the page
  // loaded last is the one the script changes. A failed expectation does not end the loop, so the
  // remaining cases still run.
  void ExpectCases(const ChangeCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      SCOPED_TRACE(cases[i].name);
      LoadPage(cases[i].reference);
      Surface reference = Paint();
      LoadPage(cases[i].page);
      Surface before = Paint();
      // The change must show: a page that ignored it would pass otherwise.
      EXPECT_GT(DifferingPixels(before.get(), reference.get()), kAllowedPixels);
      EXPECT_EQ(Run(cases[i].change), "done");
      // Laid out here so that the flag read next belongs to the update the change caused, and not
      // to the second update that Paint() makes.
      view().UpdateLayout();
      EXPECT_EQ(view().mirror().paint_only_update(), cases[i].paint_only);
      Surface after = Paint();
      const int differing = DifferingPixels(after.get(), reference.get());
      EXPECT_LE(differing, kAllowedPixels);
      // Pictures are written only for a mismatch, and only when the environment variable is set.
      if (differing > kAllowedPixels && getenv("KESTRUNE_KEEP_RENDERINGS")) {
        std::string base = std::string(g_get_tmp_dir()) + "/" + cases[i].name;
        cairo_surface_write_to_png(after.get(), (base + "-test.png").c_str());
        cairo_surface_write_to_png(reference.get(),
                                   (base + "-ref.png").c_str());
      }
    }
  }
};

// Joins adjacent literals, so both arguments must be string literals without single quotes. The
// trailing 'done' is the script's result that ExpectCases() checks. Changes of several properties
// are written out instead.
#define SET_ROOT(name, value)                                           \
  "document.documentElement.style.setProperty('" name "', '" value "');" \
  " 'done'"

// References use literal values and no custom properties, so they do not depend on what is tested.
// Expected colours can be worked out: rgba(255,0,255,0.5) over white keeps red and blue at 255 and
// gives green 127.5, hence #ff80ff. The cases that read through another custom property or in a
// ::before box expect paint_only to be false.
const ChangeCase kPaintCases[] = {
    {"colour and background of readers",
     "<style>:root{--accent:#1060d0} .a{height:40px;background:var(--accent)}"
     " .b{height:40px;background:#ccc;color:var(--accent);font-size:30px}"
     " .c{height:40px;background:#0a0}</style>"
     "<body><div class=a></div><div class=b>Text</div><div class=c></div>",
     SET_ROOT("--accent", "#d01010"), true,
     "<body><div style='height:40px;background:#d01010'></div>"
     "<div style='height:40px;background:#ccc;color:#d01010;font-size:30px'>"
     "Text</div><div style='height:40px;background:#0a0'></div>"},
    {"through another custom property and a fallback",
     "<style>:root{--a:#1060d0} .box{--b:var(--a)}"
     " .in{height:50px;background:var(--b)}"
     " .fb{height:50px;background:var(--none, var(--a))}</style>"
     "<body><div class=box><div class=in></div></div><div class=fb></div>",
     SET_ROOT("--a", "#e0a000"), false,
     "<body><div style='height:50px;background:#e0a000'></div>"
     "<div style='height:50px;background:#e0a000'></div>"},
    {"in a gradient and in rgba()",
     "<style>:root{--from:#ff0000;--rgb:0,0,255;--alpha:1}"
     " .g{display:flex;height:30px;padding:15px;"
     "background:linear-gradient(90deg,var(--from),#ffffff)}"
     " .r{height:60px;background-color:rgba(var(--rgb),var(--alpha))}</style>"
     "<body><div class=g></div><div class=r></div>",
     "document.documentElement.style.setProperty('--from', '#00a000');"
     " document.documentElement.style.setProperty('--rgb', '255,0,255');"
     " document.documentElement.style.setProperty('--alpha', '0.5'); 'done'",
     true,
     "<body><div style='display:flex;height:30px;padding:15px;"
     "background:linear-gradient(90deg,#00a000,#ffffff)'></div>"
     "<div style='height:60px;background:#ff80ff'></div>"},
    {"in a style attribute and a ::before box",
     "<style>:root{--c:#1060d0} .p::before{content:'';display:block;"
     "height:40px;background:var(--c)}</style>"
     "<body><div style='height:40px;background:var(--c)'></div>"
     "<div class=p></div>",
     SET_ROOT("--c", "#10a0a0"), false,
     "<body><div style='height:40px;background:#10a0a0'></div>"
     "<div style='height:40px;background:#10a0a0'></div>"},
    {"readers inside an element whose ::before reads it",
     "<style>:root{--c:#1060d0} .o::before{content:'';display:block;"
     "height:30px;background:var(--c)} .i{height:30px;background:var(--c)}"
     " .t{color:var(--c);font-size:30px}</style>"
     "<body><div class=o><div class=i></div><div class=t>Text</div></div>"
     "<div class=i></div>",
     SET_ROOT("--c", "#10a010"), false,
     "<body><div style='height:30px;background:#10a010'></div>"
     "<div style='height:30px;background:#10a010'></div>"
     "<div style='color:#10a010;font-size:30px'>Text</div>"
     "<div style='height:30px;background:#10a010'></div>"},
    {"removed: the declared value comes back",
     "<style>:root{--c:#1060d0} .a{height:60px;background:var(--c)}</style>"
     "<body style='--c:#c000c0'><div class=a></div>",
     "document.body.style.removeProperty('--c'); 'done'", true,
     "<body><div style='height:60px;background:#1060d0'></div>"},
    {"set below the root: only that subtree",
     "<style>.a{height:40px;background:var(--c,#888)}</style>"
     "<body><div id=box><div class=a></div></div><div class=a></div>",
     "document.getElementById('box').style.setProperty('--c', '#00c000');"
     " 'done'",
     true,
     "<body><div style='height:40px;background:#00c000'></div>"
     "<div style='height:40px;background:#888'></div>"},
};

TEST_F(CustomPropertyChangeTest, PaintAsThePageStyledAfresh) {
  ExpectCases(kPaintCases, std::size(kPaintCases));
}

// Here geometry changes, so every case expects paint_only to be false. With the gap at 60px the
// second box starts at 40 + 60 = 100, the left offset its reference states; calc(20px * 2) gives
// the 40px padding.
const ChangeCase kLayoutCases[] = {
    {"a length read for layout",
     "<style>:root{--gap:5px} .row{display:flex;gap:var(--gap)}"
     " .row div{width:40px;height:40px;background:#1060d0}</style>"
     "<body><div class=row><div></div><div></div></div>",
     SET_ROOT("--gap", "60px"), false,
     "<body><div style='position:absolute;left:0;top:0;width:40px;height:40px;"
     "background:#1060d0'></div><div style='position:absolute;left:100px;"
     "top:0;width:40px;height:40px;background:#1060d0'></div>"},
    {"a colour and a length at once",
     "<style>:root{--c:#1060d0;--h:20px}"
     " .a{height:var(--h);background:var(--c)} .b{height:20px;background:#0a0}"
     "</style><body><div class=a></div><div class=b></div>",
     "document.documentElement.style.setProperty('--c', '#c00000');"
     " document.documentElement.style.setProperty('--h', '70px'); 'done'",
     false,
     "<body><div style='height:70px;background:#c00000'></div>"
     "<div style='height:20px;background:#0a0'></div>"},
    {"a shorthand of calc() of a custom property",
     "<style>:root{--gap:5px} .h{display:flex;padding:calc(var(--gap) * 2);"
     "background:#1060d0} .h div{height:20px;width:50px;background:#fff}"
     "</style>"
     "<body><div class=h><div></div></div>",
     SET_ROOT("--gap", "20px"), false,
     "<body><div style='display:flex;padding:40px;background:#1060d0'>"
     "<div style='height:20px;width:50px;background:#fff'></div></div>"},
    {"the font of a reader's text",
     "<style>:root{--size:12px} p{margin:0;font-size:var(--size)}"
     " .after{height:30px;background:#c00}</style>"
     "<body><p>Words</p><div class=after></div>",
     SET_ROOT("--size", "40px"), false,
     "<body><p style='margin:0;font-size:40px'>Words</p>"
     "<div style='height:30px;background:#c00'></div>"},
};

TEST_F(CustomPropertyChangeTest, LayOutWhenAReaderNeedsIt) {
  ExpectCases(kLayoutCases, std::size(kLayoutCases));
}

// Bootstrap's components take their colours from custom properties of
// their own (`--bs-btn-bg`) and from channel triples of the root
// (`rgba(var(--bs-info-rgb), var(--bs-bg-opacity))`).
TEST_F(CustomPropertyChangeTest, BootstrapComponentsPaintTheirBackgrounds) {
  // The source path up to this directory is the root of the tree:
  // "/src/platform/blink/renderer/core/frame/x.cc" leaves "/src/". A relative __FILE__ gives a
  // path relative to the working directory.
  std::string here = __FILE__;
  std::string path =
      here.substr(0, here.rfind("platform/blink/renderer/core/frame/")) +
      "tests/fixtures/web/node_modules/bootstrap/dist/css/bootstrap.min.css";
  gchar* text = nullptr;
  // Fatal, because `text` stays null on failure and is used below.
  ASSERT_TRUE(g_file_get_contents(path.c_str(), &text, nullptr, nullptr))
      << "no " << path << " (tools/setup installs it)";
  const std::string sheet = std::string("<style>") + text + "</style>";
  // The sheet holds a copy by now, so the GLib buffer can go.
  g_free(text);
  LoadPage(sheet +
           "<body style='padding:10px'>"
           "<button class='btn btn-primary'>Primary</button> "
           "<button class='btn btn-success'>Success</button>"
           "<div class='alert alert-info'>Info</div>"
           "<div class='p-3 bg-warning'></div></body>");
  Surface shot = Paint();
  // Unlike in ExpectCases(), the picture is kept whether or not the test passes.
  if (getenv("KESTRUNE_KEEP_RENDERINGS")) {
    cairo_surface_write_to_png(
        shot.get(),
        (std::string(g_get_tmp_dir()) + "/bootstrap-components.png").c_str());
  }
  struct {
    const char* what;
    // Carries its own quotes because it is pasted into the script unchanged.
    const char* selector;  // as a string of the script
    uint32_t colour;
  } cases[] = {
      {"btn-primary", "'.btn-primary'", 0x0d6efd},
      {"btn-success", "'.btn-success'", 0x198754},
      {"alert-info", "'.alert-info'", 0xcff4fc},
      {"bg-warning", "'.bg-warning'", 0xffc107},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Samples 3 pixels in from the left edge at half height, to hit the background ahead of the
    // label. A box at left 10, top 10 and 38 high gives "13,29".
    std::string at =
        Run(std::string("(() => { const r = document.querySelector(") +
            c.selector +
            ").getBoundingClientRect();"
            " return Math.round(r.left + 3) + ',' +"
            " Math.round(r.top + r.height / 2); })()");
    int x = 0, y = 0;
    // Fatal, since otherwise the pixel at (0, 0) would be judged; `at` shows what the script
    // returned.
    ASSERT_EQ(sscanf(at.c_str(), "%d,%d", &x, &y), 2) << at;
    uint32_t p = PixelAt(shot.get(), x, y);
    // Blue, green and red are compared one by one. As whole numbers, one step of green would
    // already count as 256 and exceed the tolerance of 3.
    for (int shift : {0, 8, 16}) {
      EXPECT_NEAR((p >> shift) & 0xff, (c.colour >> shift) & 0xff, 3)
          << std::hex << p;
    }
  }
}

}  // namespace
}  // namespace blink
