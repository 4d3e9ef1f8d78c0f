/*
 * Tests where text breaks, first by the strings of the laid-out lines and then by the pixels of
 * painted pages. The first tests build a LayoutDocument directly, and Lines rebuilds one string
 * per line from the positions of its leaves. Those of the fixture load a page through the document
 * model and compare its painting with that of a reference page, whose breaks, hyphens and spaces
 * are mostly written out by hand. At both levels one test changes styles on a page already laid
 * out, so that regrouped text has to be regrouped again. The expected breaks rest on the 12px
 * cells of the monospace font.
 */
#include <cairo.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "blink/renderer/core/test_support/pixels.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/layout/layout_document.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// Monospace cells of 12px: a 100px box holds eight of them a line.
const char kPage[] =
    "<!DOCTYPE html><html><body style=\"margin:0;"
    "font:20px/24px 'DejaVu Sans Mono'\">";

// The lines of #t's text as laid out, with the spaces that take room in
// them (collapsible ones at their ends left out).
std::vector<std::string> Lines(LayoutDocument& layout) {
  struct Line {
    int y;
    std::vector<std::pair<std::string, bool>> pieces;  // text, collapsible
  };
  std::vector<Line> lines;
  std::function<void(const litehtml::element::ptr&)> walk =
      [&](const litehtml::element::ptr& el) {
        // Leaves are visited in the order of the tree, and a new line starts whenever the top of a
        // leaf differs from that of the line before.
        if (!el->get_children_count()) {
          std::string piece;
          el->get_text(piece);
          int y = layout.BorderBox(*el).y;
          if (el->is_white_space()) {
            // A collapsible space joins a line that is already open at its height but never opens
            // one, so a space dropped at a break adds no line of its own.
            if (!lines.empty() && lines.back().y == y)
              lines.back().pieces.emplace_back(piece, true);
          } else if (piece != "\n") {
            // Newline pieces do not get here, so preserved line ends add no text.
            if (lines.empty() || lines.back().y != y) lines.push_back({y, {}});
            lines.back().pieces.emplace_back(piece, false);
          }
        }
        for (size_t i = 0; i < el->get_children_count(); ++i)
          walk(el->get_child(i));
      };
  walk(layout.root()->select_one("#t"));
  std::vector<std::string> out;
  for (Line& line : lines) {
    // Just the collapsible pieces at the end go. The spaces pre-wrap lets hang are not collapsible
    // and stay, which is why its case expects "ab" with ten spaces after it.
    while (!line.pieces.empty() && line.pieces.back().second)
      line.pieces.pop_back();
    std::string text;
    for (const auto& [piece, collapsible] : line.pieces) text += piece;
    out.push_back(text);
  }
  return out;
}

std::vector<std::string> LinesOf(const std::string& style,
                                 const std::string& text) {
  LayoutDocument layout;
  layout.SetViewportSize(400, 400);
  // The style stands in a double-quoted attribute, so a case must not use double quotes in it.
  layout.LoadHtml(kPage + std::string("<div id=t style=\"") + style + "\">" +
                  text + "</div></body></html>");
  layout.Layout();
  return Lines(layout);
}

const std::string kShy = "\u00ad";
const std::string kZh = "\u4e2d\u6587";  // two ideographs
const std::string kStop = "\u3002";      // ideographic full stop

// A width of 1px fits no two pieces on a line, so those cases list each place where a break is
// allowed. At 100px the lines show how they are filled: "ab " takes three of the eight cells, and
// break-all puts five letters of the next word after it.
TEST(TextBreakingTest, LinesBreakWhereTheStyleAllows) {
  struct Case {
    std::string style;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      // break-all fills each line before cutting the word.
      {"width:100px;word-break:break-all", "ab abcdefghijk",
       {"ab abcde", "fghijk"}},
      {"width:100px;word-break:break-all", "abcdefghijklmnopq",
       {"abcdefgh", "ijklmnop", "q"}},
      {"width:100px;word-break:break-all", "ab cd", {"ab cd"}},
      {"width:100px;word-break:break-all;white-space:nowrap", "ab abcdefghijk",
       {"ab abcdefghijk"}},
      // Inherited into inline boxes; an inline box can turn it off.
      {"width:100px;word-break:break-all", "ab <b>abcdefghijk</b>",
       {"ab abcde", "fghijk"}},
      {"width:100px;word-break:break-all",
       "ab <b style='word-break:normal'>abcdefghijk</b>", {"ab", "abcdefghijk"}},
      // Without it the word takes a line of its own first.
      {"width:100px;overflow-wrap:anywhere", "ab abcdefghijk",
       {"ab", "abcdefgh", "ijk"}},
      // keep-all: no breaks between ideographs, still at punctuation,
      // hyphens and spaces.
      {"width:1px;word-break:keep-all", kZh + kStop + kZh + " ab",
       {kZh + kStop, kZh, "ab"}},
      {"width:1px", kZh + kStop + kZh, {"\u4e2d", "\u6587" + kStop, "\u4e2d", "\u6587"}},
      {"width:1px;word-break:keep-all", "well-known", {"well-", "known"}},
      // Soft hyphens break (hyphens: manual, and auto as manual) unless
      // hyphens is none.
      {"width:100px", "hyphen" + kShy + "ation", {"hyphen" + kShy, "ation"}},
      {"width:100px;hyphens:auto", "hyphen" + kShy + "ation",
       {"hyphen" + kShy, "ation"}},
      {"width:100px;hyphens:none", "hyphen" + kShy + "ation",
       {"hyphen" + kShy + "ation"}},
      {"width:200px", "hyphen" + kShy + "ation", {"hyphen" + kShy + "ation"}},
      // break-spaces: spaces take room and wrap; pre-wrap lets them hang.
      {"width:100px;white-space:break-spaces", "ab          cd",
       {"ab      ", "    cd"}},
      {"width:100px;white-space:pre-wrap", "ab          cd",
       {"ab          ", "cd"}},
      {"width:100px;white-space:break-spaces !important", "ab  cd", {"ab  cd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style + " / " + c.text);
    EXPECT_EQ(LinesOf(c.style, c.text), c.lines);
  }
}

// The document is not loaded again between steps, so each step starts from the pieces the one
// before left. Going from keep-all with hyphens none to plain 20px must take joined words apart
// again, and the last step must give the lines of the first layout.
TEST(TextBreakingTest, ChangedStylesRegroupTheTextAgain) {
  LayoutDocument layout;
  layout.SetViewportSize(400, 400);
  layout.LoadHtml(kPage + std::string("<div id=t style='width:100px'>ab "
                                      "abcdefghijk hy") +
                  kShy + "phen " + kZh + kZh + "</div></body></html>");
  layout.Layout();
  auto div = layout.root()->select_one("#t");
  // Kept to compare with the last step, which goes back to the first style.
  const std::vector<std::string> plain = Lines(layout);
  ASSERT_EQ(plain, (std::vector<std::string>{"ab", "abcdefghijk", "hy" + kShy +
                                             "phen", kZh + kZh}));
  struct Step {
    const char* style;
    std::vector<std::string> lines;
  } steps[] = {
      {"width:100px;word-break:break-all",
       {"ab abcde", "fghijk h", "y" + kShy + "phen " + "\u4e2d", "\u6587\u4e2d\u6587"}},
      {"width:100px;word-break:keep-all;hyphens:none",
       {"ab", "abcdefghijk", "hy" + kShy + "phen", kZh + kZh}},
      {"width:20px;word-break:keep-all;hyphens:none",
       {"ab", "abcdefghijk", "hy" + kShy + "phen", kZh + kZh}},
      {"width:20px", {"ab", "abcdefghijk", "hy" + kShy, "phen", "\u4e2d",
                      "\u6587", "\u4e2d", "\u6587"}},
      {"width:100px", plain},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.style);
    // Replaces the whole attribute, so each step states the width again, and a property it leaves
    // out is back to its initial value.
    layout.SetAttribute(div, "style", step.style);
    layout.Layout();
    EXPECT_EQ(Lines(layout), step.lines);
  }
}

// Stops are counted from the start of the tab's own line. With eight cells of 12px they are 96
// apart, so nine letters, 108px, reach 192. In "a\nab\tb" at tab-size 2 the stops are 24 apart;
// the tab stands exactly on one at 24 and goes on to 48. Size 0 gives the tab no width, which
// leaves the word at 12.
TEST(TextBreakingTest, TabsReachTheNextStop) {
  struct Case {
    std::string style;
    std::string text;
    // The left of the word after the last tab.
    int x;
  } cases[] = {
      {"", "a\tb", 96},
      {"", "\tb", 96},
      {"", "abcdefghi\tb", 192},
      {"tab-size:4", "a\tb", 48},
      {"tab-size:4", "abcd\tb", 96},
      {"tab-size:4", "a\t\tb", 96},
      {"tab-size:2", "a\nab\tb", 48},
      {"tab-size:30px", "a\tb", 30},
      {"tab-size:30px", "ab\tb", 30},
      {"-moz-tab-size:3", "a\tb", 36},
      {"tab-size:0", "a\tb", 12},
      {"tab-size:4;white-space:pre-wrap", "a\tb", 48},
      {"tab-size:4;white-space:break-spaces", "a\tb", 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style + " / " + c.text);
    LayoutDocument layout;
    layout.SetViewportSize(400, 400);
    layout.LoadHtml(kPage + std::string("<pre id=t style=\"margin:0;font:20px 'DejaVu Sans Mono';") +
                    c.style + "\">" + c.text + "<b>b</b></pre></body></html>");
    layout.Layout();
    auto b = layout.root()->select_one("b");
    ASSERT_TRUE(b);
    // The word after the tab is the plain "b" of the text, with the bold one right behind it.
    // Taking off one cell of 12px from the bold box gives the left of that word.
    EXPECT_EQ(layout.BorderBox(*b).x - 12, c.x);
  }
}

// Pages through the document model, styled, laid out and painted as a
// renderer does.
class TextBreakingPageTest : public PageTest {
 protected:
  // Loads a new page each time, so what an earlier call painted has to be kept as pixels.
  std::vector<uint32_t> Paint(const std::string& body) {
    Load(kPage + body + "</body></html>");
    frame().View()->SetViewportSize(240, 120);
    return Snapshot();
  }

  // The page as it is now, painted on white.
  std::vector<uint32_t> Snapshot() {
    LocalFrameView& view = *frame().View();
    // Layout comes first, so that changes made by a script since the last painting are in the
    // picture.
    view.UpdateLayout();
    cairo_surface_t* s =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, 240, 120);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    view.Paint(cr, litehtml::position(0, 0, 240, 120));
    cairo_destroy(cr);
    // The pixels are copied out before the surface that holds them is destroyed.
    std::vector<uint32_t> pixels = PixelsOf(s);
    cairo_surface_destroy(s);
    return pixels;
  }

};

// Each reference has the wanted result as ordinary text. In 60px, five cells, "coop" fits but
// "cooper" does not, so the line ends at the second soft hyphen; that one shows, while the one
// inside "coop" stays hidden. In the second pair the soft hyphen stands after the italic box, in
// the text of the div, so its hyphen is upright.
TEST_F(TextBreakingPageTest, PaintsAsItsReference) {
  struct Pair {
    std::string page, reference;
  } pairs[] = {
      // A soft hyphen shows where its line breaks, nowhere else.
      {"<div style='width:100px'>hyphen&shy;ation</div>",
       "<div>hyphen-<br>ation</div>"},
      {"<div style='width:100px'>x <i>hy&shy;phen</i>&shy;ation</div>",
       "<div>x <i>hyphen</i>-<br>ation</div>"},
      {"<div>hyphen&shy;ation</div>", "<div>hyphenation</div>"},
      {"<div style='width:100px;hyphens:none'>hyphen&shy;ation</div>",
       "<div>hyphenation</div>"},
      {"<div style='width:60px'>co&shy;op&shy;er&shy;ate</div>",
       "<div>coop-<br>erate</div>"},
      // Tabs to the stops of their tab-size.
      {"<pre style=\"margin:0;font:20px 'DejaVu Sans Mono';tab-size:4\">"
       "a\tb\n\tc</pre>",
       "<pre style=\"margin:0;font:20px 'DejaVu Sans Mono'\">a   b\n    c</pre>"},
      // Long words: break-all fills the line first, overflow-wrap moves
      // the word to a line of its own first.
      {"<div style='width:100px;word-break:break-all'>ab abcdefghijk</div>",
       "<div>ab abcde<br>fghijk</div>"},
      {"<div style='width:100px;overflow-wrap:anywhere'>ab abcdefghijk</div>",
       "<div>ab<br>abcdefgh<br>ijk</div>"},
      {"<div style='width:50px;word-break:keep-all'>\u4e2d\u6587\u4e2d "
       "\u6587</div>",
       "<div>\u4e2d\u6587\u4e2d<br>\u6587</div>"},
      {"<div style='width:100px;white-space:break-spaces'><u>ab          "
       "cd</u></div>",
       "<div style='white-space:pre'><u>ab      </u>\n<u>    cd</u></div>"},
  };
  const std::vector<uint32_t> blank = Paint("");
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.page);
    std::vector<uint32_t> page = Paint(pair.page);
    // Up to ten pixels may differ.
    EXPECT_LE(DifferingPixels(page, Paint(pair.reference)), 10);
    // Not a blank painting matching a blank one.
    EXPECT_GT(DifferingPixels(page, blank), 50);
  }
}

// Right-to-left runs of a page's text show in their order, as boxes that
// are no text (inline blocks, which keep the order they are in) show them.
TEST_F(TextBreakingPageTest, RightToLeftRunsOfThePageShowInTheirOrder) {
  // In the text `a` comes before `b`. The references with both words put the box of `b` first, as
  // boxes keep their order and the later right-to-left word belongs on the left.
  const std::string a = "\u05d0\u05d1\u05d2", b = "\u05d3\u05d4\u05d5";
  const std::string ib = "<span style='display:inline-block'>";
  // With dir=auto the first strong letter decides the direction: the line starting with Hebrew is
  // set from the right, so its reference is aligned right, while the one starting with "abc" stays
  // at the left.
  struct Pair {
    std::string page, reference;
  } pairs[] = {
      {"<div style='width:200px'>abc " + a + " " + b + "</div>",
       "<div>abc " + ib + b + "</span> " + ib + a + "</span></div>"},
      {"<div dir=auto style='width:200px'>" + a + " " + b + "</div>",
       "<div style='width:200px;text-align:right'>" + ib + b + "</span> " + ib +
           a + "</span></div>"},
      {"<div dir=auto style='width:200px'>abc " + a + "</div>",
       "<div style='width:200px'>abc " + ib + a + "</span></div>"},
  };
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.page);
    EXPECT_LE(DifferingPixels(Paint(pair.page), Paint(pair.reference)), 10);
  }
}

// The steps build on each other: the 200px of the fourth still holds in the last. There "ab
// abcdefghijk" takes 14 of 16 cells and the last word fits whole on the second line, so no hyphen
// shows. The last step replaces the text itself, which must then be regrouped from the new pieces.
TEST_F(TextBreakingPageTest, ScriptChangesRegroupTheText) {
  const std::string page =
      "<div id=t style='width:100px'>ab abcdefghijk hyphen&shy;ation</div>";
  struct Step {
    const char* script;
    const char* reference;
  } steps[] = {
      {"t.style.wordBreak = 'break-all'",
       "<div>ab abcde<br>fghijk h<br>yphenati<br>on</div>"},
      {"t.style.wordBreak = 'normal'",
       "<div>ab<br>abcdefghijk<br>hyphen-<br>ation</div>"},
      {"t.style.setProperty('hyphens', 'none')", "<div>ab<br>abcdefghijk<br>hyphenation</div>"},
      {"t.style.removeProperty('hyphens'); t.style.width = '200px'",
       "<div>ab abcdefghijk<br>hyphenation</div>"},
      {"t.firstChild.data = 'ab c\\u00adde'", "<div>ab cde</div>"},
  };
  std::vector<std::vector<uint32_t>> references;
  // Painted before the tested page is loaded, since each reference replaces the page in the frame.
  for (const Step& step : steps) references.push_back(Paint(step.reference));
  Paint(page);
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(steps[i].script);
    // The closing 'ok' is the script's result, so a script that throws on the way fails here and
    // not just in the pixels.
    EXPECT_EQ(Run(std::string("var t = document.getElementById('t'); ") +
                  steps[i].script + "; 'ok'"),
              "ok");
    // Takes the page as the script left it; Paint would load it afresh and lose the earlier steps.
    std::vector<uint32_t> pixels = Snapshot();
    EXPECT_LE(DifferingPixels(pixels, references[i]), 10);
  }
}

}  // namespace
}  // namespace blink
