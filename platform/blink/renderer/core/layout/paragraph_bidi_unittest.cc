#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "blink/renderer/core/test_support/pixels.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/layout/layout_document.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// Hebrew alef-bet, dalet-he and shin-lamed-vav-mem.
const std::string kAb = "\u05d0\u05d1", kDh = "\u05d3\u05d4",
                  kShalom = "\u05e9\u05dc\u05d5\u05dd";

// The words of each line of the page's div as they show, left to right.
std::vector<std::vector<std::string>> ShownLines(const std::string& div) {
  LayoutDocument layout;
  layout.SetViewportSize(400, 400);
  layout.LoadHtml("<!DOCTYPE html><html><body style=\"margin:0;"
                  "font:16px 'DejaVu Sans'\">" + div + "</body></html>");
  layout.Layout();
  std::map<int, std::vector<std::pair<int, std::string>>> rows;
  std::function<void(const litehtml::element::ptr&)> walk =
      [&](const litehtml::element::ptr& el) {
        if (!el->get_children_count() && !el->is_white_space()) {
          std::string word;
          el->get_text(word);
          litehtml::position box = layout.BorderBox(*el);
          if (!word.empty()) rows[box.y].emplace_back(box.x, word);
        }
        for (size_t i = 0; i < el->get_children_count(); ++i)
          walk(el->get_child(i));
      };
  walk(layout.root()->select_one("div"));
  std::vector<std::vector<std::string>> lines;
  for (auto& [y, words] : rows) {
    std::sort(words.begin(), words.end());
    lines.emplace_back();
    for (const auto& w : words) lines.back().push_back(w.second);
  }
  return lines;
}

TEST(ParagraphBidiTest, InlineBoxesEmbedIsolateAndOverride) {
  const struct Case {
    std::string div;
    std::vector<std::vector<std::string>> shown;
  } cases[] = {
      // bdo turns the words around (and each word's letters).
      {"<div><bdo dir=rtl>abc def</bdo> ghi</div>", {{"def", "abc", "ghi"}}},
      {"<div>xyz <span style='unicode-bidi:bidi-override;direction:rtl'>"
       "ab cd</span> end</div>",
       {{"xyz", "cd", "ab", "end"}}},
      // An element with dir isolates its text: the number after it
      // follows the paragraph, not the Latin run.
      {"<div dir=rtl>" + kAb + " <span dir=ltr>abc</span> 123</div>",
       {{"123", "abc", kAb}}},
      {"<div dir=rtl>" + kAb +
           " <span dir=ltr style='unicode-bidi:normal'>abc</span> 123</div>",
       {{"abc", "123", kAb}}},
      {"<div>abc <span dir=rtl style='unicode-bidi:isolate'>" + kAb +
           " 1 " + kDh + "</span> 2 def</div>",
       {{"abc", kDh, "1", kAb, "2", "def"}}},
      // An embedding of the other direction: runs inside it turn around.
      {"<div>abc <span dir=rtl style='unicode-bidi:embed'>1 2</span> end</div>",
       {{"abc", "2", "1", "end"}}},
      // plaintext: the direction of the paragraph's first strong letter.
      {"<div style='unicode-bidi:plaintext'>" + kShalom + " abc</div>",
       {{"abc", kShalom}}},
      // The levels are the whole paragraph's: the number starting the
      // second line follows the Hebrew before it, on the first.
      {"<div style='width:62px'>abc " + kAb + " 12 " + kDh + "</div>",
       {{"abc", kAb}, {kDh, "12"}}},
      // Numbers between right-to-left words keep their own order.
      {"<div dir=rtl>" + kAb + " 1, 2, 3 " + kDh + "</div>",
       {{kDh, "3", "2,", "1,", kAb}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.div);
    EXPECT_EQ(ShownLines(c.div), c.shown);
  }
}

// Pages through the document model, painted as a renderer paints them.
class ParagraphBidiPageTest : public PageTest {
 protected:
  std::vector<uint32_t> Paint(const std::string& body) {
    Load("<!DOCTYPE html><html><head><meta charset=utf-8></head><body "
         "style=\"margin:0;font:16px 'DejaVu Sans'\">" + body + "</body></html>");
    LocalFrameView& view = *frame().View();
    view.SetViewportSize(kWidth, kHeight);
    view.UpdateLayout();
    cairo_surface_t* s =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    view.Paint(cr, litehtml::position(0, 0, kWidth, kHeight));
    cairo_destroy(cr);
    std::vector<uint32_t> pixels = PixelsOf(s);
    cairo_surface_destroy(s);
    return pixels;
  }

  static constexpr int kWidth = 240, kHeight = 60;
};

// The letters of overridden words, and of words whose characters take
// two levels, are drawn in the order the algorithm gives them.
TEST_F(ParagraphBidiPageTest, WordsDrawTheirLettersInTheResolvedOrder) {
  const std::string ib = "<span style='display:inline-block'>";
  const struct Pair {
    // The page, what it must show, and what it shows drawn in text order.
    std::string page, reference, unordered;
  } pairs[] = {
      {"<div><bdo dir=rtl>abc def</bdo> ghi</div>", "<div>fed cba ghi</div>",
       "<div>def abc ghi</div>"},
      {"<div>xyz <span style='unicode-bidi:bidi-override;direction:rtl'>"
       "hello</span></div>",
       "<div>xyz olleh</div>", "<div>xyz hello</div>"},
      {"<div>xyz <span style='unicode-bidi:isolate-override;direction:ltr'>" +
           kAb + "</span></div>",
       "<div>xyz \u05d0\u200e\u05d1</div>", "<div>xyz " + kAb + "</div>"},
      // "1," between right-to-left words: its comma shows left of the 1.
      {"<div dir=rtl style='width:200px'>" + kAb + " 1, " + kDh + "</div>",
       "<div style='width:200px;text-align:right'>" + ib + kDh + "</span> ,1 " +
           ib + kAb + "</span></div>",
       "<div style='width:200px;text-align:right'>" + ib + kDh + "</span> 1, " +
           ib + kAb + "</span></div>"},
  };
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.page);
    const std::vector<uint32_t> page = Paint(pair.page);
    EXPECT_LE(DifferingPixels(page, Paint(pair.reference)), 10);
    EXPECT_GT(DifferingPixels(page, Paint(pair.unordered)), 10);
  }
}

}  // namespace
}  // namespace blink
