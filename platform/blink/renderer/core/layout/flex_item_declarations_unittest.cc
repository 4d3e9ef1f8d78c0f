// A flex container reads its items' declarations once per styling: a
// script's change of an item's flex, order, margins or sizes between two
// layouts must still move it.

#include <string>

#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

class FlexItemDeclarationsTest : public PageTest {};

struct ChangeCase {
  const char* name;
  const char* change;
  // The items' left edges and widths after it: "a.left,a.width|b...".
  const char* expected;
};

TEST_F(FlexItemDeclarationsTest, ChangedItemsAreLaidOutAnew) {
  const ChangeCase cases[] = {
      {"grow", "b.style.flexGrow = '1'", "0,100|100,200"},
      {"order", "b.style.order = '-1'", "100,200|0,100"},
      {"auto margin", "a.style.flexGrow = '0'; b.style.marginLeft = 'auto'",
       "0,0|200,100"},
      {"basis and shrink", "b.style.flex = '0 0 40px'", "0,260|260,40"},
      {"min width", "a.style.minWidth = '280px'", "0,280|280,20"},
      {"a class", "b.className = 'wide'", "0,100|100,200"},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Load("<!DOCTYPE html><html><head><style>body{margin:0}"
         " #c{display:flex;width:300px;height:20px}"
         " #a{flex-grow:1} #b{width:100px} .wide{flex:0 0 200px}"
         " #a{flex-basis:0}</style></head><body><div id=c><div id=a></div>"
         "<div id=b></div></div></body></html>");
    frame().View()->SetViewportSize(400, 300);
    const std::string measure =
        "[a, b].map(e => { const r = e.getBoundingClientRect();"
        " return Math.round(r.left) + ',' + Math.round(r.width); }).join('|')";
    // Laid out once before the change, so that what was read stands.
    EXPECT_EQ(Run("var a = document.getElementById('a'),"
                  " b = document.getElementById('b'); " + measure),
              "0,200|200,100");
    EXPECT_EQ(Run(std::string(c.change) + "; " + measure), c.expected);
  }
}

}  // namespace
}  // namespace blink
