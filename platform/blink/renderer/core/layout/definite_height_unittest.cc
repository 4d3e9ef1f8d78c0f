#include <string>

#include "blink/renderer/core/layout/layout_document.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// Items of grids and flex rows stretched to the height their content
// gave them: the height is definite then, and what in them reads it (a
// percentage of a height) is laid out against it, as browsers do.
TEST(DefiniteHeightTest, StretchedItemsResolvePercentagesOfTheirHeight) {
  const struct Case {
    const char* name;
    const char* body;
    int top, height;  // of #p
  } cases[] = {
      {"column flex item of a grid row",
       "<div style='display:grid;grid-template-columns:100px 100px'>"
       "<div style='display:flex;flex-direction:column'>"
       "<div style='height:10px'></div>"
       "<div id=p style='height:40px;max-height:50%'></div>"
       "</div><div style='height:30px'></div></div>",
       10, 25},
      {"column flex item of a flex row",
       "<div style='display:flex;width:200px'>"
       "<div style='display:flex;flex-direction:column'>"
       "<div id=p style='height:40px;width:10px;max-height:50%'></div>"
       "</div></div>",
       0, 20},
  };
  for (const Case& c : cases) {
    LayoutDocument doc;
    doc.SetViewportSize(800, 600);
    doc.LoadHtml(std::string("<!DOCTYPE html><html><head><style>body{margin:0}"
                             "div{box-sizing:border-box}</style></head><body>") +
                 c.body + "</body></html>");
    doc.Layout();
    auto p = doc.root()->select_one("#p");
    ASSERT_TRUE(p) << c.name;
    litehtml::position box = doc.BorderBox(*p);
    EXPECT_NEAR(box.y, c.top, 1) << c.name;
    EXPECT_NEAR(box.height, c.height, 1) << c.name;
  }
}

}  // namespace
}  // namespace blink
