// The document's selection painted: a highlight behind the selected words
// and parts of words, nowhere else, and gone when the selection goes.
#include <cairo.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

constexpr uint32_t kHighlight = 0xb4d5fe;

// Three 200px inline blocks with no space between them put the words at x = 10, 210 and 410.
// Paint() has to run before Highlighted() or WritePng(), since both read the surface it leaves
// behind.
class SelectionPaintingTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    Load(R"(<!DOCTYPE html><style>
      body { margin: 10px; font: 20px 'DejaVu Sans'; background: white; }
      span { display: inline-block; width: 200px; }
    </style>
    <p id=p><span id=a>alpha</span><span id=b>bravo</span><span id=c>charlie</span></p>
    <p id=q>second line</p>)");
    frame().View()->SetViewportSize(800, 200);
  }

  void Paint() {
    LocalFrameView& view = *frame().View();
    view.UpdateLayout();
    // A new surface for each paint starts out transparent, so no highlight of an earlier case can
    // be counted in a later one.
    surface_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 200));
    cairo_t* cr = cairo_create(surface_.get());
    view.Paint(cr, litehtml::position(0, 0, 800, 200));
    cairo_destroy(cr);
    // Cairo requires a flush before the pixels are read directly from memory.
    cairo_surface_flush(surface_.get());
  }

  // Highlighted pixels inside the box of the element `id`, between the
  // fractions `from` and `to` of its text's width.
  int Highlighted(const std::string& id, double from = 0, double to = 1) {
    // The script gives four rounded integers joined by spaces, which the stream splits again;
    // whole numbers are needed because they serve as pixel indexes.
    std::istringstream box(Run(
        "(() => { const r = document.getElementById('" + id + "').firstChild;"
        " const range = document.createRange(); range.selectNodeContents(r);"
        " const e = document.getElementById('" + id + "').getBoundingClientRect();"
        " return [e.left, e.top, e.width, e.height].map(Math.round).join(' '); })()"));
    int x = 0, y = 0, w = 0, h = 0;
    box >> x >> y >> w >> h;
    // The text's width in its 200px box.
    int text_width = std::stoi(Run(
        "(() => { const c = document.createElement('canvas').getContext('2d');"
        " c.font = \"20px 'DejaVu Sans'\";"
        " return Math.round(c.measureText(document.getElementById('" + id +
        "').textContent).width); })()"));
    const unsigned char* data = cairo_image_surface_get_data(surface_.get());
    int stride = cairo_image_surface_get_stride(surface_.get());
    int n = 0;
    // For text 80px wide at x = 410, the fractions 0.05 and 0.5 give the columns from 414 up to,
    // but not including, 450.
    int x0 = x + static_cast<int>(text_width * from);
    int x1 = x + static_cast<int>(text_width * to);
    for (int py = y; py < y + h; ++py) {
      for (int px = x0; px < x1; ++px) {
        // An ARGB32 pixel is a native-endian 32-bit value with alpha in its top byte; the mask
        // drops alpha so that the rest compares with kHighlight. Rows are found by the stride,
        // which may be larger than 800 * 4.
        uint32_t p =
            *reinterpret_cast<const uint32_t*>(data + py * stride + px * 4) &
            0xffffff;
        // Only the exact colour counts. Glyph pixels drawn over the highlight, and their blended
        // edges, are left out, so the count stays below the area of the box.
        if (p == kHighlight) ++n;
      }
    }
    return n;
  }

  // Does nothing unless the environment variable names a directory, so ordinary runs write no
  // files.
  void WritePng(const char* name) {
    if (const char* dir = getenv("KESTRUNE_TEST_SHOTS"))
      cairo_surface_write_to_png(surface_.get(),
                                 (std::string(dir) + "/" + name).c_str());
  }

 private:
  struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
  };
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface_;
};

// The page is loaded once for all cases, so the selection carries over from one to the next and
// each script has to replace or clear it. Offsets 7 back to 4 in "charlie" select "lie", which
// lights only the tail; a range ending at offset 2 covers "ch", which lights only the head.
TEST_F(SelectionPaintingTest, SelectedTextIsHighlightedAndNothingElse) {
  struct Case {
    const char* name;
    const char* select;
    // Highlighted: a, b, c, q (whole words); then the first and second
    // half of "charlie".
    bool a, b, c, q, c_head, c_tail;
  };
  static const Case kCases[] = {
      {"nothing selected", "getSelection().removeAllRanges()",
       false, false, false, false, false, false},
      {"one word", "getSelection().selectAllChildren(document.getElementById('b'))",
       false, true, false, false, false, false},
      {"across elements and paragraphs",
       "getSelection().setBaseAndExtent(document.getElementById('b').firstChild, 0,"
       " document.getElementById('q').firstChild, 6)",
       false, true, true, true, true, true},
      {"the end of a word, selected backwards",
       "getSelection().setBaseAndExtent(document.getElementById('c').firstChild, 7,"
       " document.getElementById('c').firstChild, 4)",
       false, false, true, false, false, true},
      {"a range changed after it was selected",
       "const r = document.createRange(); r.selectNodeContents(document.getElementById('a'));"
       "getSelection().removeAllRanges(); getSelection().addRange(r);"
       "r.setEnd(document.getElementById('c').firstChild, 2)",
       true, true, true, false, true, false},
      {"a caret paints no highlight",
       "getSelection().collapse(document.getElementById('a').firstChild, 2)",
       false, false, false, false, false, false},
  };
  for (const Case& c : kCases) {
    // The braces give each script a block of its own, so that several of them can declare a `const
    // r` in the same page.
    Run(std::string("{") + c.select + "}");
    Paint();
    // More than 20 pixels count as highlighted, so a few stray ones at a neighbour's edge do not.
    EXPECT_EQ(c.a, Highlighted("a") > 20) << c.name << ": a";
    EXPECT_EQ(c.b, Highlighted("b") > 20) << c.name << ": b";
    EXPECT_EQ(c.c, Highlighted("c") > 20) << c.name << ": c";
    EXPECT_EQ(c.q, Highlighted("q") > 20) << c.name << ": q";
    // The head stops at 0.5 and the tail starts at 0.6: the gap keeps pixels near the middle of
    // the word from counting for either half.
    EXPECT_EQ(c.c_head, Highlighted("c", 0.05, 0.5) > 20) << c.name << ": head of c";
    EXPECT_EQ(c.c_tail, Highlighted("c", 0.6, 0.95) > 20) << c.name << ": tail of c";
  }
  // Starts inside one word and ends in another paragraph; this selection is only for the picture
  // and nothing is expected of it.
  Run("getSelection().setBaseAndExtent(document.getElementById('b').firstChild, 2,"
      " document.getElementById('q').firstChild, 6)");
  Paint();
  WritePng("selection.png");
}

// Each script ends in an expression whose value Run() hands back as text. Subtracting 210, the
// left edge of "bravo", from the range's left leaves the width of the "b" before it, compared with
// the canvas's measure to within 1.5px.
TEST_F(SelectionPaintingTest, RangesMeasureTheCharactersTheyHold) {
  static const struct {
    const char* name;
    const char* script;
    const char* expected;
  } kCases[] = {
      {"part of a word: its characters' box",
       "const t = document.getElementById('b').firstChild; const r = document.createRange();"
       "r.setStart(t, 1); r.setEnd(t, 3); const b = r.getBoundingClientRect();"
       "const c = document.createElement('canvas').getContext('2d'); c.font = \"20px 'DejaVu Sans'\";"
       "[r.getClientRects().length, Math.abs(b.left - 210 - c.measureText('b').width) < 1.5,"
       " Math.abs(b.width - c.measureText('ra').width) < 1.5, b.height > 15 && b.height < 30].join()",
       "1,true,true,true"},
      {"text over two lines: a box on each",
       "const r = document.createRange(); r.setStart(document.getElementById('c').firstChild, 2);"
       "r.setEnd(document.getElementById('q').firstChild, 3); const rects = [...r.getClientRects()];"
       "const lines = new Set(rects.map((x) => Math.round(x.top))); [lines.size,"
       " Math.round(r.getBoundingClientRect().left) === 10].join()",
       "2,true"},
      {"a collapsed range has no boxes", "document.createRange().getClientRects().length", "0"},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(c.expected, Run(std::string("{") + c.script + "}")) << c.name;
}

// The offset is the character boundary nearest the point. At x = 234 the point is 24px into
// "bravo", about two characters of 12px, so 2; at 213 it is 3px in, less than half a character, so
// 0; at 300 it is past all five letters, so 5.
TEST_F(SelectionPaintingTest, TextPositionsUnderThePointer) {
  struct Case {
    const char* name;
    double x, y;
    // The text found and the offset in it; empty: none.
    const char* text;
    unsigned offset;
  };
  // Words start at x = 10, 210, 410; 20px DejaVu Sans is about 12px a
  // character.
  static const Case kCases[] = {
      {"inside a word, nearer its start", 213, 35, "bravo", 0},
      {"between the second and third characters", 234, 35, "bravo", 2},
      {"past the end of a word on its line", 300, 35, "bravo", 5},
      {"the second paragraph", 22, 80, "second line", 1},
      {"below all text, in the body", 400, 180, nullptr, 0},
      {"outside the viewport", 900, 500, nullptr, 0},
      {"in the margin around the body", 3, 195, nullptr, 0},
  };
  LocalFrameView& view = *frame().View();
  // Nothing is painted in this test, so the layout has to be brought up to date here before points
  // are looked up.
  view.UpdateLayout();
  for (const Case& c : kCases) {
    Node* node = nullptr;
    unsigned offset = 0;
    // A miss may be reported either by returning false or by leaving the node null; both pass
    // below.
    bool found = view.TextPositionAtPoint(c.x, c.y, &node, &offset);
    if (!c.text) {
      EXPECT_FALSE(found && node) << c.name;
      continue;
    }
    // These are assertions, not expectations, because the lines after them dereference the node
    // and cast it to Text.
    ASSERT_TRUE(found) << c.name;
    ASSERT_TRUE(node && node->IsTextNode()) << c.name;
    EXPECT_EQ(c.text, static_cast<Text*>(node)->data()) << c.name;
    EXPECT_EQ(c.offset, offset) << c.name;
  }
}

}  // namespace
}  // namespace blink
