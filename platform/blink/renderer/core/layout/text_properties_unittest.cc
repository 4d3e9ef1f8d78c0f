#include <string>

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
