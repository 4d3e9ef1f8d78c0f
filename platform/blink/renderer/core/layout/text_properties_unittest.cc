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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.style) + " / " + c.text);
    EXPECT_EQ(LinesOf(c.style, c.text), c.lines);
  }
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
    cairo_surface_t* page = PaintPage(box + c.style + "\">" + c.text + "</div>");
    cairo_surface_t* reference =
        PaintPage(box + "\">" + c.reference + "</div>");
    unsigned char* a = cairo_image_surface_get_data(page);
    unsigned char* b = cairo_image_surface_get_data(reference);
    int differ = 0;
    for (int i = 0; i < cairo_image_surface_get_stride(page) * 100; ++i)
      if (std::abs(a[i] - b[i]) > 24) ++differ;
    EXPECT_EQ(differ, 0);
    cairo_surface_destroy(page);
    cairo_surface_destroy(reference);
  }
}

TEST(TextPropertiesTest, EmojiFamiliesInAStackPaintDigitsAsText) {
  // Painted as with the text font alone: no picture digits, no wide gaps.
  const std::string stack =
      "font-family:'DejaVu Sans',sans-serif,'Noto Color Emoji',emoji";
  for (const char* text : {"60%", "1 2 3", "#4 *"}) {
    SCOPED_TRACE(text);
    cairo_surface_t* page =
        PaintPage("<span style=\"" + stack + "\">" + text + "</span>");
    cairo_surface_t* reference = PaintPage(
        "<span style=\"font-family:'DejaVu Sans'\">" + std::string(text) +
        "</span>");
    unsigned char* a = cairo_image_surface_get_data(page);
    unsigned char* b = cairo_image_surface_get_data(reference);
    int differ = 0;
    for (int i = 0; i < cairo_image_surface_get_stride(page) * 100; ++i)
      if (std::abs(a[i] - b[i]) > 24) ++differ;
    EXPECT_EQ(differ, 0);
    cairo_surface_destroy(page);
    cairo_surface_destroy(reference);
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
