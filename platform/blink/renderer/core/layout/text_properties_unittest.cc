#include <cairo.h>
#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "blink/renderer/core/layout/layout_document.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// The width of #t in a page of `style`.
int WidthOf(const std::string& style, const std::string& text) {
  LayoutDocument layout;
  layout.SetViewportSize(800, 200);
  layout.LoadHtml("<!DOCTYPE html><html><head><style>body{margin:0;"
                  "font:20px 'DejaVu Serif'} #t{" +
                  style + "}</style></head><body><span id=t>" + text +
                  "</span></body></html>");
  layout.Layout();
  auto el = layout.root()->select_one("#t");
  return el ? layout.BorderBox(*el).width : -1;
}

TEST(TextPropertiesTest, SpacingWidensText) {
  struct Case {
    const char* style;
    const char* text;
    // Pixels added to the text's width.
    int extra;
  } cases[] = {
      {"letter-spacing:5px", "abcd", 20},
      {"letter-spacing:0.5em", "abc", 30},
      {"letter-spacing:-1px", "abcd", -4},
      {"letter-spacing:normal", "abcd", 0},
      {"word-spacing:10px", "ab cd ef", 20},
      {"word-spacing:4px;letter-spacing:2px", "ab cd", 2 * 5 + 4},
  };
  for (const Case& c : cases) {
    int plain = WidthOf("", c.text);
    ASSERT_GT(plain, 0);
    EXPECT_EQ(WidthOf(c.style, c.text) - plain, c.extra) << c.style;
  }
  // Inherited by the text of children.
  int plain = WidthOf("", "<b>abcd</b>");
  EXPECT_EQ(WidthOf("letter-spacing:3px", "<b>abcd</b>") - plain, 12);
}

// Where each word of `text` lies in a paragraph of `family`.
std::vector<litehtml::position> WordBoxes(const std::string& family,
                                          const std::string& text) {
  LayoutDocument layout;
  layout.SetViewportSize(400, 200);
  layout.LoadHtml("<!DOCTYPE html><html><body style=\"margin:0;font-size:16px;"
                  "font-family:" + family + "\"><p>" + text +
                  "</p></body></html>");
  layout.Layout();
  std::vector<litehtml::position> boxes;
  std::function<void(const litehtml::element::ptr&)> walk =
      [&](const litehtml::element::ptr& el) {
        if (!el->get_children_count() && !el->is_white_space()) {
          std::string word;
          el->get_text(word);
          if (!word.empty()) boxes.push_back(layout.BorderBox(*el));
        }
        for (size_t i = 0; i < el->get_children_count(); ++i)
          walk(el->get_child(i));
      };
  walk(layout.root());
  return boxes;
}

TEST(TextPropertiesTest, EmojiFamiliesInAStackLeaveTextToTheTextFont) {
  // Stacks as frameworks write them: the emoji families only at the end.
  const std::string plain = "'Liberation Sans', Arial, sans-serif";
  const char* stacks[] = {
      "system-ui, 'Liberation Sans', Arial, sans-serif, 'Apple Color Emoji', "
      "'Segoe UI Emoji', 'Segoe UI Symbol', 'Noto Color Emoji'",
      "'Liberation Sans', Arial, sans-serif, emoji",
      "'Liberation Sans', 'noto color emoji', sans-serif",
  };
  const char* texts[] = {
      "The quick brown fox jumps over the lazy dog",
      "60% done, 3 of 5",
      "row 4 #1 * 2",
  };
  for (const char* stack : stacks) {
    for (const char* text : texts) {
      SCOPED_TRACE(std::string(stack) + " / " + text);
      std::vector<litehtml::position> want = WordBoxes(plain, text);
      std::vector<litehtml::position> got = WordBoxes(stack, text);
      ASSERT_EQ(got.size(), want.size());
      for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].x, want[i].x) << "word " << i;
        EXPECT_EQ(got[i].width, want[i].width) << "word " << i;
      }
      // A space of the text font, not a picture glyph's width.
      for (size_t i = 1; i < got.size(); ++i) {
        if (got[i].y != got[i - 1].y) continue;
        int gap = got[i].x - got[i - 1].right();
        EXPECT_GE(gap, 3);
        EXPECT_LE(gap, 6);
      }
    }
  }
}

// The lines `text` takes in a box of `style`, spaces at their ends left out.
std::vector<std::string> LinesOf(const std::string& style,
                                 const std::string& text) {
  LayoutDocument layout;
  layout.SetViewportSize(400, 400);
  layout.LoadHtml("<!DOCTYPE html><html><body style=\"margin:0;"
                  "font:16px 'Liberation Sans'\"><div style=\"" + style +
                  "\">" + text + "</div></body></html>");
  layout.Layout();
  std::vector<std::pair<int, std::string>> lines;
  std::function<void(const litehtml::element::ptr&)> walk =
      [&](const litehtml::element::ptr& el) {
        if (!el->get_children_count()) {
          std::string piece;
          el->get_text(piece);
          int y = layout.BorderBox(*el).y;
          if (lines.empty() || lines.back().first != y)
            lines.emplace_back(y, "");
          lines.back().second += piece;
        }
        for (size_t i = 0; i < el->get_children_count(); ++i)
          walk(el->get_child(i));
      };
  walk(layout.root()->select_one("div"));
  std::vector<std::string> out;
  for (auto& [y, line] : lines) {
    size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    out.push_back(line.substr(first, line.find_last_not_of(' ') - first + 1));
  }
  return out;
}

TEST(TextPropertiesTest, LinesBreakAfterHyphensOnlyWhenFull) {
  struct Case {
    const char* style;
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"width:60px", "a col-md-4 b", {"a col-", "md-4 b"}},
      {"width:300px", "a col-md-4 b", {"a col-md-4 b"}},
      {"width:10px", "well-known", {"well-", "known"}},
      {"width:40px", "x e-mail", {"x e-", "mail"}},
      {"width:10px", "a--b", {"a--", "b"}},
      // No break before a number, after a leading or a final hyphen.
      {"width:10px", "3-4 md-4", {"3-4", "md-4"}},
      {"width:10px", "-5 x-", {"-5", "x-"}},
      {"width:10px;white-space:nowrap", "well-known", {"well-known"}},
      // Ideographs break between any two, but no line starts with a
      // closing mark; Thai breaks between words though it has no spaces.
      {"width:1px", "\u4e2d\u6587\u5b57", {"\u4e2d", "\u6587", "\u5b57"}},
      {"width:1px", "\u4e2d\u6587\u3002", {"\u4e2d", "\u6587\u3002"}},
      {"width:1px", "\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22",
       {"\u0e20\u0e32\u0e29\u0e32", "\u0e44\u0e17\u0e22"}},
      {"width:1px", "caf\u00e9-au-lait na\u00efve", {"caf\u00e9-", "au-", "lait", "na\u00efve"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.style) + " / " + c.text);
    EXPECT_EQ(LinesOf(c.style, c.text), c.lines);
  }
}

TEST(TextPropertiesTest, WordsWiderThanTheLineBreakWhereStylesAllow) {
  const std::string mono = "font:20px 'DejaVu Sans Mono';width:100px;";
  struct Case {
    std::string style;
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      // Eight cells of 12px a line; a long word starts on a line of its own.
      {mono + "overflow-wrap:anywhere", "ab abcdefghijklmnopqrst",
       {"ab", "abcdefgh", "ijklmnop", "qrst"}},
      {mono + "overflow-wrap:break-word", "abcdefghij", {"abcdefgh", "ij"}},
      {mono + "word-wrap:break-word", "abcdefghij", {"abcdefgh", "ij"}},
      {mono + "word-break:break-all", "abcdefghij", {"abcdefgh", "ij"}},
      {mono + "overflow-wrap:anywhere", "abc defgh", {"abc", "defgh"}},
      // Inherited into inline boxes.
      {mono + "overflow-wrap:anywhere", "x <b>abcdefghij</b>", {"x", "abcdefgh", "ij"}},
      {mono, "abcdefghij", {"abcdefghij"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style + " / " + c.text);
    EXPECT_EQ(LinesOf(c.style, c.text), c.lines);
  }
}

// Words of a line in the order they show, left to right, with the left
// of the first and the right of the last.
struct ShownLine {
  std::vector<std::string> words;
  int left = 0, right = 0;
  std::vector<int> rights;
};
ShownLine ShownWords(const std::string& attributes, const std::string& style,
                     const std::string& text) {
  LayoutDocument layout;
  layout.SetViewportSize(400, 400);
  layout.LoadHtml("<!DOCTYPE html><html><body style=\"margin:0;"
                  "font:16px 'DejaVu Sans'\"><div " + attributes +
                  " style='width:300px;" + style + "'>" + text +
                  "</div></body></html>");
  layout.Layout();
  std::vector<std::pair<litehtml::position, std::string>> words;
  std::function<void(const litehtml::element::ptr&)> walk =
      [&](const litehtml::element::ptr& el) {
        if (!el->get_children_count() && !el->is_white_space()) {
          std::string word;
          el->get_text(word);
          if (!word.empty()) words.emplace_back(layout.BorderBox(*el), word);
        }
        for (size_t i = 0; i < el->get_children_count(); ++i)
          walk(el->get_child(i));
      };
  walk(layout.root()->select_one("div"));
  std::sort(words.begin(), words.end(),
            [](const auto& a, const auto& b) { return a.first.x < b.first.x; });
  ShownLine line;
  for (const auto& [box, word] : words) {
    line.words.push_back(word);
    line.rights.push_back(box.right());
  }
  if (!words.empty()) {
    line.left = words.front().first.x;
    line.right = words.back().first.right();
  }
  return line;
}

TEST(TextPropertiesTest, RightToLeftRunsShowInTheirOrder) {
  // Hebrew alef-bet-gimel, dalet-he-vav and zayin.
  const std::string a = "\u05d0\u05d1\u05d2", b = "\u05d3\u05d4\u05d5",
                    c = "\u05d6";
  struct Case {
    std::string attributes, style, text;
    std::vector<std::string> shown;
    bool at_right;
  } cases[] = {
      {"dir=rtl", "", a + " " + b + " " + c, {c, b, a}, true},
      {"", "", "abc " + a + " " + b + " xyz", {"abc", b, a, "xyz"}, false},
      {"dir=rtl", "", "abc def", {"abc", "def"}, true},
      {"dir=rtl", "", a + " abc def " + b, {b, "abc", "def", a}, true},
      {"", "direction:rtl", a + " " + b, {b, a}, true},
      {"dir=RTL", "text-align:left", a + " " + b, {b, a}, false},
      {"dir=rtl", "text-align:end", a + " " + b, {b, a}, false},
      {"", "", "abc def", {"abc", "def"}, false},
      // dir=auto: the first strong character's direction.
      {"dir=auto", "", a + " " + b, {b, a}, true},
      {"dir=AUTO", "", "123 " + a + " abc", {"abc", a, "123"}, true},
      {"dir=auto", "", "abc " + a + " " + b, {"abc", b, a}, false},
      {"dir=auto", "", "<b dir=ltr>abc</b> " + a, {a, "abc"}, true},
      {"dir=auto", "", "<script>x</script>123 456", {"123", "456"}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.attributes + " / " + k.style + " / " + k.text);
    ShownLine line = ShownWords(k.attributes, k.style, k.text);
    EXPECT_EQ(line.words, k.shown);
    if (k.at_right)
      EXPECT_EQ(line.right, 300);
    else
      EXPECT_EQ(line.left, 0);
  }
  // The space ending each wrapped line does not push that line out: every
  // line ends at the right edge.
  ShownLine wrapped = ShownWords("dir=rtl", "width:32px", a + " " + b + " " + c);
  EXPECT_EQ(wrapped.rights, std::vector<int>(3, 32));
}

// A Bootstrap page's words where a browser puts them: its font stack ends
// in emoji families, its progress labels are digits.
TEST(TextPropertiesTest, BootstrapTextSitsWhereABrowserPutsIt) {
  std::string here = __FILE__;
  std::string path =
      here.substr(0, here.rfind("platform/blink/renderer/core/layout/")) +
      "tests/fixtures/web/node_modules/bootstrap/dist/css/bootstrap.min.css";
  gchar* sheet = nullptr;
  ASSERT_TRUE(g_file_get_contents(path.c_str(), &sheet, nullptr, nullptr))
      << "no " << path << " (tools/setup installs it)";
  LayoutDocument layout;
  layout.SetViewportSize(600, 400);
  layout.LoadHtml(
      std::string("<!DOCTYPE html><html><head><style>") + sheet +
      "</style></head><body><div class=container><p>The quick brown fox "
      "jumps</p><div style='width:60px'>a col-md-4 b</div>"
      "<div class=progress style='width:300px'><div class=progress-bar "
      "style='width:60%'>60%</div></div></div></body></html>");
  g_free(sheet);
  layout.Layout();
  std::vector<std::pair<std::string, litehtml::position>> words;
  std::function<void(const litehtml::element::ptr&)> walk =
      [&](const litehtml::element::ptr& el) {
        if (!el->get_children_count() && !el->is_white_space()) {
          std::string word;
          el->get_text(word);
          if (!word.empty()) words.emplace_back(word, layout.BorderBox(*el));
        }
        for (size_t i = 0; i < el->get_children_count(); ++i)
          walk(el->get_child(i));
      };
  walk(layout.root());
  struct Want {
    const char* word;
    int x, y, width;
  } want[] = {
      // As measured in a browser with the same fonts.
      {"The", 42, 3, 28},  {"quick", 74, 3, 38}, {"brown", 116, 3, 44},
      {"fox", 164, 3, 21}, {"jumps", 189, 3, 43}, {"a", 43, 44, 9},
      {"col-", 56, 44, 26}, {"md-4", 43, 68, 36}, {"b", 83, 68, 9},
      {"60%", 119, 91, 25},
  };
  ASSERT_EQ(words.size(), std::size(want));
  for (size_t i = 0; i < words.size(); ++i) {
    SCOPED_TRACE(want[i].word);
    EXPECT_EQ(words[i].first, want[i].word);
    EXPECT_NEAR(words[i].second.x, want[i].x, 1);
    // The label's centring in its bar rounds a pixel further.
    EXPECT_NEAR(words[i].second.y, want[i].y, 2);
    EXPECT_NEAR(words[i].second.width, want[i].width, 1);
  }
}

TEST(TextPropertiesTest, FontFeaturesReachTheShaper) {
  // DejaVu Serif kerns these pairs unless told not to.
  const char* text = "AVAWAYTo";
  int kerned = WidthOf("", text);
  EXPECT_GT(WidthOf("font-feature-settings:'kern' 0", text), kerned);
  EXPECT_GT(WidthOf("font-feature-settings:\"kern\" off", text), kerned);
  EXPECT_EQ(WidthOf("font-feature-settings:'kern' 1", text), kerned);
}

}  // namespace
}  // namespace blink

namespace blink {
namespace {

// A page of `body` painted at 200x100.
cairo_surface_t* PaintPage(const std::string& body) {
  LayoutDocument layout;
  layout.SetViewportSize(200, 100);
  layout.LoadHtml("<!DOCTYPE html><html><body style='margin:0;font-size:48px'>" +
                  body + "</body></html>");
  layout.Layout();
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 100);
  cairo_t* cr = cairo_create(surface);
  layout.Paint(cr, litehtml::position(0, 0, 200, 100));
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return surface;
}

// Pixels of a painted page that are clearly coloured (not grey).
int ColouredPixels(const std::string& body) {
  cairo_surface_t* surface = PaintPage(body);
  int n = 0;
  unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      unsigned char* p = data + y * stride + x * 4;
      int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
      if (hi - lo > 80) ++n;
    }
  }
  cairo_surface_destroy(surface);
  return n;
}

// How many bytes of two painted pages differ clearly.
int DifferingBytes(const std::string& body, const std::string& reference) {
  cairo_surface_t* page = PaintPage(body);
  cairo_surface_t* expected = PaintPage(reference);
  unsigned char* a = cairo_image_surface_get_data(page);
  unsigned char* b = cairo_image_surface_get_data(expected);
  int differ = 0;
  for (int i = 0; i < cairo_image_surface_get_stride(page) * 100; ++i)
    if (std::abs(a[i] - b[i]) > 24) ++differ;
  cairo_surface_destroy(page);
  cairo_surface_destroy(expected);
  return differ;
}

TEST(TextPropertiesTest, OverflowingTextEndsInAnEllipsis) {
  const std::string box =
      "<div style=\"font:20px 'DejaVu Sans Mono';width:100px;"
      "white-space:nowrap;overflow:hidden;";
  struct Case {
    const char* style;
    const char* text;
    const char* reference;
  } cases[] = {
      // Eight cells of 12px: seven characters and the ellipsis.
      {"text-overflow:ellipsis", "abcdefghijklmnop", "abcdefg\xE2\x80\xA6"},
      {"text-overflow:ellipsis", "abc defgh ijklmnop", "abc def\xE2\x80\xA6"},
      {"text-overflow:ellipsis", "abcdef", "abcdef"},
      {"text-overflow:clip", "abcdefghijklmnop", "abcdefghijklmnop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DifferingBytes(box + c.style + "\">" + c.text + "</div>",
                             box + "\">" + c.reference + "</div>"),
              0);
  }
}

// A clamped box shows its first lines, the last one ending in an ellipsis
// (cut to fit), and is as tall as those lines.
TEST(TextPropertiesTest, ClampedLinesEndInAnEllipsis) {
  const std::string box =
      "<div style=\"font:20px/25px 'DejaVu Sans Mono';width:100px;"
      "overflow:hidden;";
  const std::string legacy =
      "display:-webkit-box;-webkit-box-orient:vertical;-webkit-line-clamp:";
  struct Case {
    std::string style;
    const char* text;
    const char* reference;
  } cases[] = {
      // Eight cells of 12px a line.
      {legacy + "2", "abc def ghi jkl mno", "abc def<br>ghi jkl\xE2\x80\xA6"},
      {"line-clamp:1", "abcdefg hij", "abcdefg\xE2\x80\xA6"},
      {"line-clamp:1", "abcdefgh ij", "abcdefg\xE2\x80\xA6"},
      {"line-clamp:3", "abc def", "abc def"},
      // Without the vertical legacy box the legacy clamp does nothing.
      {"-webkit-line-clamp:1", "abc def ghi", "abc def<br>ghi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style + " / " + c.text);
    EXPECT_EQ(DifferingBytes(box + c.style + "\">" + c.text + "</div>",
                             box + "\">" + c.reference + "</div>"),
              0);
  }
  LayoutDocument layout;
  layout.SetViewportSize(200, 200);
  layout.LoadHtml(
      "<!DOCTYPE html><body style='margin:0'><div id=c style=\"font:20px/25px "
      "'DejaVu Sans Mono';width:100px;line-clamp:2\">abc def ghi jkl mno pqr"
      "</div></body>");
  layout.Layout();
  EXPECT_EQ(layout.BorderBox(*layout.root()->select_one("#c")).height, 50);
}

TEST(TextPropertiesTest, EmojiFamiliesInAStackPaintDigitsAsText) {
  // Painted as with the text font alone: no picture digits, no wide gaps.
  const std::string stack =
      "font-family:'DejaVu Sans',sans-serif,'Noto Color Emoji',emoji";
  for (const char* text : {"60%", "1 2 3", "#4 *"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(DifferingBytes("<span style=\"" + stack + "\">" + text + "</span>",
                             "<span style=\"font-family:'DejaVu Sans'\">" +
                                 std::string(text) + "</span>"),
              0);
  }
  // Emoji themselves still come in colour from the same stack.
  EXPECT_GT(ColouredPixels("<span style=\"" + stack + "\">\xF0\x9F\x98\x80</span>"),
            200);
}

TEST(TextPropertiesTest, EmojiPaintInColour) {
  EXPECT_GT(ColouredPixels("\xF0\x9F\x98\x80 \xF0\x9F\x8D\x8E"), 200);
  EXPECT_EQ(ColouredPixels("black text"), 0);
}

}  // namespace
}  // namespace blink
