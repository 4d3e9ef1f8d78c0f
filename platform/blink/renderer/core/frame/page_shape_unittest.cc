// What the window learns of a page's shape: its app-region areas and the
// cursor its styles ask for under the pointer.

#include <string>

#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/frame/page_shape.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// Gives the tests a page with known geometry: no body margin and a fixed viewport, so the expected
// rectangles can be worked out by hand.
class PageShapeTest : public PageTest {
 protected:
  void LoadPage(const std::string& body) {
    Load("<!DOCTYPE html><html><head><style>body{margin:0}</style></head>"
         "<body>" + body + "</body></html>");
    // A block without a width fills these 800 pixels, which is where the 800 in the expected areas
    // comes from. Layout has to run after the size is set, because the queries only read its
    // results.
    frame().View()->SetViewportSize(800, 600);
    frame().View()->UpdateLayout();
  }
  // Flattens the areas to one string so a single comparison covers count, order and geometry. The
  // flag prints as 1 or 0, so a drag area 800 by 40 at the origin reads "1:0,0,800,40", with "|"
  // between areas.
  std::string Regions() {
    std::string out;
    for (const AppRegion& r : CollectAppRegions(frame())) {
      if (!out.empty()) out += "|";
      out += std::to_string(r.draggable) + ":" + std::to_string(r.x) + "," +
             std::to_string(r.y) + "," + std::to_string(r.width) + "," +
             std::to_string(r.height);
    }
    return out;
  }
};

// The hole has to follow its bar, as the order of the list is the only sign of which area lies on
// top of the other.
TEST_F(PageShapeTest, AppRegionsInDocumentOrder) {
  struct Case {
    const char* name;
    const char* body;
    const char* expected;
  } cases[] = {
      {"a drag bar with a no-drag hole",
       "<div style='-webkit-app-region:drag;height:40px'>"
       "<div style='app-region:no-drag;margin-left:100px;width:50px;"
       "height:20px'></div></div>",
       "1:0,0,800,40|0:100,0,50,20"},
      {"children of an area are no areas of their own",
       "<div style='app-region:drag;height:30px'><p style='margin:0'>x</p>"
       "</div>",
       "1:0,0,800,30"},
      {"areas not rendered and other values are none",
       "<div style='app-region:drag;display:none;height:30px'></div>"
       "<div style='app-region:none;height:30px'></div>"
       "<div style='-webkit-app-region:auto;height:30px'></div>",
       ""},
      {"an empty box is no area",
       "<div style='app-region:drag;height:0'></div>", ""},
      {"a positioned area where it is drawn",
       "<div style='height:500px'></div><div style='position:fixed;left:10px;"
       "top:20px;width:30px;height:40px;-webkit-app-region:drag'></div>",
       "1:10,20,30,40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadPage(c.body);
    EXPECT_EQ(Regions(), c.expected);
  }
}

// In each body the element with id "t" is the one hovered; the expected numbers are those of
// CursorTypeOfKeyword.
TEST_F(PageShapeTest, CursorOfTheHoveredElement) {
  struct Case {
    const char* name;
    const char* body;
    int type;
  } cases[] = {
      {"a keyword", "<div id=t style='cursor:pointer'>x</div>", 2},
      {"inherited", "<div style='cursor:wait'><span id=t>x</span></div>", 4},
      {"a link's auto", "<a href='#a'><span id=t>x</span></a>", 2},
      {"an image not loaded falls back",
       "<div id=t style='cursor:url(none.png) 2 2, move'>x</div>", 29},
      {"an unknown keyword is the arrow",
       "<div id=t style='cursor:sideways'>x</div>", 0},
      {"the last keyword of a list that names one",
       "<div id=t style='cursor:url(a.png), url(b.png), zoom-in'>x</div>", 39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadPage(c.body);
    // The hover is set directly on the document, so the cases need no pointer events or hit
    // testing.
    frame().GetDocument()->SetHoverElement(
        frame().GetDocument()->getElementById("t"));
    const PageCursor cursor = CursorUnderPointer(frame());
    EXPECT_EQ(cursor.type, c.type);
    // None of the cases has a loaded image, so url() items must be passed over without leaving
    // pixels behind.
    EXPECT_TRUE(cursor.pixels.empty());
  }
}

}  // namespace
}  // namespace blink
