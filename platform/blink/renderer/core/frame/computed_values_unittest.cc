// What getComputedStyle answers for math functions, units and custom
// properties: the values layout used.

#include <string>

#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// Loads small pages whose tested element has the id "e" and reads its values back through script.
class ComputedValuesTest : public PageTest {
 protected:
  // Puts `body` in a page without body margin, where --gap is 6px and --loop refers to itself, so
  // it has no valid value. The fixed 800 by 600 viewport makes viewport units predictable: 1vh is
  // 6px.
  void LoadPage(const std::string& body) {
    Load("<!DOCTYPE html><html><head><style>body{margin:0}"
         ":root{--gap:6px;--loop:var(--loop)}</style></head><body>" +
         body + "</body></html>");
    frame().View()->SetViewportSize(800, 600);
  }
};

TEST_F(ComputedValuesTest, AnswersResolvedValues) {
  // With a 16px root font, calc(100% - 2rem) in a 400px parent is 400 - 32 = 368px, and calc(10% -
  // 4px) is 36px. The clamp's 50% is 200px, cut to 150px. In line-height, 1em is the element's own
  // 18px, hence 22px. The ch and ex terms cancel out, so those results do not depend on the font.
  // A custom property has var() substituted but its calc kept as text, while the width using it
  // resolves to 12px.
  const struct {
    const char* name;
    const char* body;
    const char* properties;  // of #e, joined by spaces
    const char* expected;
  } cases[] = {
      {"calc in sizes, margins and paddings",
       "<div style='width:400px'><div id=e style='width:calc(100% - 2rem);"
       "height:calc(1rem + 4px);margin-left:calc(10% - 4px);"
       "padding-top:calc(2px * 3)'></div></div>",
       "width height margin-left padding-top", "368px 20px 36px 6px"},
      {"min, max and clamp of limits",
       "<div style='width:400px'><div id=e style='min-width:min(50%, 100px);"
       "max-width:clamp(10px, 50%, 150px);min-height:max(1vh, 2px)'></div></div>",
       "min-width max-width min-height", "100px 150px 6px"},
      {"font size and line height",
       "<div id=e style='font-size:calc(1rem + 2px);"
       "line-height:calc(1em + 4px)'>x</div>",
       "font-size line-height", "18px 22px"},
      {"units the engine did not know",
       "<div id=e style='width:calc(4ch - 4ch + 7px);"
       "margin-top:calc(2ex - 2ex + 3px)'></div>",
       "width margin-top", "7px 3px"},
      {"box-sizing border-box",
       "<div id=e style='box-sizing:border-box;width:calc(50px + 50px);"
       "padding:10px;border:5px solid'></div>",
       "width padding-left", "100px 10px"},
      {"custom properties, inherited and substituted",
       "<div style='--w:calc(var(--gap) * 2)'><div id=e "
       "style='margin-top:var(--gap);width:var(--w)'></div></div>",
       "--gap --w margin-top width", "6px calc(6px * 2) 6px 12px"},
      {"a cycle has no value", "<div id=e style='width:var(--loop, 5px)'></div>",
       "--loop width", "(empty) 5px"},
  };
  for (const auto& c : cases) {
    LoadPage(c.body);
    // Asks for the listed properties in order and joins the answers with spaces. A property
    // without a value shows as "(empty)", so it cannot vanish from the joined text.
    std::string script =
        "(() => { const s = getComputedStyle(document.getElementById('e'));"
        " return '" + std::string(c.properties) + "'.split(' ').map(p => "
        "s.getPropertyValue(p).trim() || '(empty)').join(' '); })()";
    EXPECT_EQ(Run(script), c.expected) << c.name;
  }
}

TEST_F(ComputedValuesTest, ACustomPropertySetOnTheRootReachesItsUsers) {
  LoadPage("<div id=e style='width:calc(var(--gap) * 10);"
           "margin-top:var(--gap)'></div>");
  // The old values are joined into a string before --gap changes, because a computed style object
  // is live. Ten gaps then go from 60px to 90px, and reading the rectangle needs an up-to-date
  // layout.
  EXPECT_EQ(Run("const e = document.getElementById('e');"
                "const s = getComputedStyle(e);"
                "const before = s.width + ' ' + s.marginTop;"
                "document.documentElement.style.setProperty('--gap', '9px');"
                "before + ' / ' + e.getBoundingClientRect().width + ' ' +"
                "getComputedStyle(e).marginTop"),
            "60px 6px / 90 9px");
}

}  // namespace
}  // namespace blink
