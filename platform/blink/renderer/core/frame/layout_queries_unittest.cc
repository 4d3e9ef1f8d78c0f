// What scripts read of the layout, through the bindings.

#include <string>

#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// Loads small pages and compares what scripts read of them with numbers that follow from the
// markup.
class LayoutQueriesTest : public PageTest {
 protected:
  // The body's margin is zeroed so that expected coordinates can be added up from the markup
  // alone. The default 800x600 size is part of many expectations: a full-width box is 800 wide,
  // and a 2000 high page scrolls to at most 2000 - 600 = 1400.
  void LoadPage(const std::string& body, int width = 800, int height = 600) {
    Load("<!DOCTYPE html><html><head><style>body{margin:0}</style></head>"
         "<body>" + body + "</body></html>");
    frame().View()->SetViewportSize(width, height);
  }
  // What a frame does before painting, as the host drives it.
  void Frame() {
    // Events go first, so that what their listeners change is laid out within the same frame.
    frame().View()->DispatchFrameEvents();
    frame().View()->UpdateLayout();
  }
};

// One row of the table: `script` runs in a page made of `body`, and the value of its last
// expression is compared as a string with `expected`.
struct QueryCase {
  const char* name;
  const char* body;
  const char* script;
  const char* expected;
};

// Put before each row's script: r(id) gives the box relative to the viewport, o(id) the offset box
// and the id, or else the tag, of its offset parent. join() writes null as an empty string, which
// is why some expected strings have nothing between or after their commas.
const char kRect[] =
    "function r(id) { const b = document.getElementById(id)"
    ".getBoundingClientRect(); return [b.x, b.y, b.width, b.height].join(); }"
    "function o(id) { const e = document.getElementById(id); return "
    "[e.offsetLeft, e.offsetTop, e.offsetWidth, e.offsetHeight,"
    " e.offsetParent ? e.offsetParent.id || e.offsetParent.tagName : null]"
    ".join(); }";

// Offsets ignore scrolling while client rects follow it: behind a 3px border and an 80px block the
// target has offsetTop 83, and scrolled by 50 its rect is at 33; its width is 800 - 6 = 794, so
// scrollbars take no room. The client box adds padding but no border (100 + 10 = 110), the offset
// box adds both (114), and the scroll width has padding on either side of the 300px child (310).
// The 100x50 box turned about its centre (150, 125) becomes 50x100 at (125, 75), its left strip
// now on top, where the point (150, 80) hits it.
const QueryCase kQueries[] = {
    {"a 100x50 absolutely positioned box",
     "<div style='position:relative;margin:30px 0 0 20px;height:10px' id=rel>"
     "<div id=abs style='position:absolute;left:5px;top:7px;width:100px;"
     "height:50px'></div></div>",
     "r('abs') + '|' + o('abs')", "25,37,100,50|5,7,100,50,rel"},
    {"offsets through a scrolled container",
     "<div id=sc style='overflow:auto;height:100px;border:3px solid'>"
     "<div style='height:80px'></div><div id=t style='height:300px'></div>"
     "</div>",
     "document.getElementById('sc').scrollTop = 50;"
     "[r('t'), o('t'), document.getElementById('sc').scrollTop].join('|')",
     "3,33,794,300|3,83,794,300,BODY|50"},
    {"scroll offsets are clamped to the extent",
     "<div id=sc style='overflow:auto;height:100px'>"
     "<div style='height:250px'></div></div>",
     "const sc = document.getElementById('sc'); sc.scrollTop = 1e6;"
     "sc.scrollLeft = -5;"
     "[sc.scrollTop, sc.scrollLeft, sc.scrollHeight, sc.clientHeight].join()",
     "150,0,250,100"},
    {"client box without borders, scroll box of visible overflow",
     "<div id=b style='width:100px;height:40px;padding:5px;border:2px solid'>"
     "<div style='width:300px;height:10px'></div></div>",
     "const b = document.getElementById('b');"
     "[b.clientLeft, b.clientTop, b.clientWidth, b.clientHeight,"
     " b.scrollWidth, b.offsetWidth].join()",
     "2,2,110,50,310,114"},
    {"inline boxes have one rect per line",
     "<div style='width:60px;font-size:20px'><span id=s>aaa bbb ccc</span>"
     "</div>",
     "const s = document.getElementById('s');"
     "[s.getClientRects().length > 1, s.clientWidth,"
     " s.getBoundingClientRect().width <= 60].join()",
     "true,0,true"},
    {"elements that are not laid out have no box",
     "<div id=h style='display:none'><p id=p>x</p></div>",
     "const p = document.getElementById('p');"
     "[r('p'), p.getClientRects().length, p.offsetParent, p.offsetWidth,"
     " document.createElement('div').getBoundingClientRect().width].join()",
     "0,0,0,0,0,,0,0"},
    {"elementFromPoint",
     "<div id=a style='height:100px'><span id=s>word</span></div>"
     "<div id=f style='position:fixed;left:200px;top:0;width:50px;"
     "height:50px'></div>",
     "[document.elementFromPoint(5, 5).id, document.elementFromPoint(5, 60).id,"
     " document.elementFromPoint(210, 10).id,"
     " document.elementFromPoint(5, 500).tagName,"
     " document.elementFromPoint(-1, 5), document.elementFromPoint(5, 9000)]"
     ".join()",
     "s,a,f,HTML,,"},
    {"the viewport",
     "<div style='height:2000px;width:10px'></div>",
     "scrollTo(0, 300); const a = [innerWidth, innerHeight, scrollY,"
     " pageYOffset, document.documentElement.scrollTop,"
     " document.scrollingElement.scrollHeight, devicePixelRatio];"
     "scrollBy({top: 50}); a.push(scrollY); window.scroll({top: 1e9});"
     "a.push(scrollY); a.join()",
     "800,600,300,300,300,2000,1,350,1400"},
    {"scrollIntoView",
     "<div id=sc style='overflow:auto;height:100px;margin-top:1000px'>"
     "<div style='height:500px'></div><div id=t style='height:20px'></div>"
     "<div style='height:500px'></div></div><div style='height:2000px'></div>",
     "document.getElementById('t').scrollIntoView();"
     "const a = [document.getElementById('sc').scrollTop, scrollY];"
     "document.getElementById('t').scrollIntoView({block: 'end'});"
     "a.push(document.getElementById('sc').scrollTop, scrollY);"
     "document.getElementById('t').scrollIntoView(false); a.push(scrollY);"
     "a.join()",
     "500,1000,420,500,500"},
    {"scrollIntoViewIfNeeded",
     "<div id=sc style='overflow:auto;height:100px;margin-top:1000px'>"
     "<div style='height:500px'></div><div id=t style='height:20px'></div>"
     "<div style='height:500px'></div></div><div style='height:2000px'></div>",
     "const t = document.getElementById('t');"
     "const sc = document.getElementById('sc');"
     "t.scrollIntoViewIfNeeded(); const a = [sc.scrollTop, scrollY];"
     "t.scrollIntoViewIfNeeded(); a.push(sc.scrollTop, scrollY);"
     "sc.scrollTop = 0; scrollTo(0, 0); t.scrollIntoViewIfNeeded(false);"
     "a.push(sc.scrollTop, scrollY);"
     "sc.scrollTop = 410; t.scrollIntoViewIfNeeded(true);"
     "a.push(sc.scrollTop, scrollY); a.join()",
     "460,750,460,750,420,500,460,500"},
    {"computed style",
     "<style>#c{color:#123456;padding:2px 4px;width:50%;font-size:12px}"
     " .f{display:flex} em{font-weight:bold}</style>"
     "<div class=f style='width:200px'><div id=c>text <em id=e>x</em></div>"
     "</div>",
     "const s = getComputedStyle(document.getElementById('c'));"
     "const e = getComputedStyle(document.getElementById('e'));"
     "[s.color, s.paddingLeft, s.getPropertyValue('padding-top'), s.width,"
     " s.display, getComputedStyle(document.querySelector('.f')).display,"
     " s.fontSize, e.fontSize, e.fontWeight, e.color, s.position,"
     " JSON.stringify(s.getPropertyValue('no-such-thing')),"
     " s.length > 20, s.backgroundColor].join('|')",
     "rgb(18, 52, 86)|4px|2px|100px|block|flex|12px|12px|700|rgb(18, 52, 86)"
     "|static|\"\"|true|rgba(0, 0, 0, 0)"},
    {"transformed boxes",
     "<div id=t style='position:absolute;left:100px;top:100px;width:100px;"
     "height:50px;transform:rotate(90deg)'><div id=i style='height:50px;"
     "width:10px'></div></div>",
     "[r('t'), getComputedStyle(document.getElementById('t')).transform,"
     " document.elementFromPoint(150, 80).id,"
     " document.elementFromPoint(110, 120).tagName].join('|')",
     "125,75,50,100|matrix(0, 1, -1, 0, 0, 0)|i|HTML"},
    {"computed styles are read-only",
     "<div id=c></div>",
     "const s = getComputedStyle(document.getElementById('c'));"
     "let error; try { s.setProperty('color', 'red'); } catch (e) {"
     " error = e.name; } s.color = 'red'; [error, s.color].join()",
     "NoModificationAllowedError,rgb(0, 0, 0)"},
    {"matchMedia",
     "",
     "[matchMedia('(min-width: 700px)').matches,"
     " matchMedia('(max-width: 700px)').matches,"
     " matchMedia('(orientation: landscape)').matches,"
     " matchMedia('(prefers-color-scheme: dark)').matches,"
     " matchMedia('(prefers-color-scheme: light) and (min-height: 500px)')"
     ".matches, matchMedia('not all and (prefers-color-scheme: dark)')"
     ".matches, matchMedia('(min-width: 700px)').media].join()",
     "true,false,true,false,true,true,(min-width: 700px)"},
};

// The scrolling rows work from a 20px target 500 down a 100px box that starts 1000 down the page.
// Aligned to the start they give 500 and 1000; aligned to the end, 520 - 100 = 420 and 1100 - 600
// = 500. IfNeeded centres instead: 500 - 40 = 460 in the box, then the target's middle at 1050 -
// 300 = 750 in the page. It leaves alone what is already in view, so a second call changes
// nothing, and in the last step only the box moves, from 410 to 460.
TEST_F(LayoutQueriesTest, Fixtures) {
  for (const QueryCase& c : kQueries) {
    LoadPage(c.body);
    // Each row has a page of its own, so rows may declare the same names. A mismatch doesn't end
    // the loop; the row's name tells which one it was.
    EXPECT_EQ(c.expected, Run(std::string(kRect) + c.script)) << c.name;
  }
}

// Frame() is not called here on purpose: the reads themselves have to bring style and layout up to
// date.
TEST_F(LayoutQueriesTest, ChangesAreLaidOutBeforeTheyAreRead) {
  LoadPage("<div id=a style='height:10px'></div>");
  // The three numbers are the height at load, the height after the inline style changed, and the
  // width once a style sheet added later matches the new class.
  EXPECT_EQ("10,30,1", Run(R"JS(
    const a = document.getElementById('a');
    const before = a.offsetHeight;
    a.style.height = '30px';
    const after = a.getBoundingClientRect().height;
    a.className = 'x';
    document.head.insertAdjacentHTML('beforeend', '<style>.x{width:1px}</style>');
    [before, after, a.offsetWidth].join()
  )JS"));
}

// Scrolling and resizing only mark what happened; listeners hear of it in Frame(), once per target
// and with the final state.
TEST_F(LayoutQueriesTest, ScrollResizeAndMediaEventsComeWithTheNextFrame) {
  LoadPage(
      "<div id=sc style='overflow:auto;height:50px'>"
      "<div style='height:500px'></div></div>"
      "<div style='height:3000px'></div>");
  // The box and the viewport are each scrolled twice to show that one event comes of it, carrying
  // the last position. 'sync' is logged last by the script yet must stand first in the log. The
  // box's event doesn't bubble, so the window's listener logs only the document's scroll.
  Run(R"JS(
    window.log = [];
    const sc = document.getElementById('sc');
    sc.addEventListener('scroll', (e) => log.push('box:' + sc.scrollTop + ':' +
                                                   e.bubbles));
    document.addEventListener('scroll', () => log.push('document'));
    addEventListener('scroll', (e) => log.push('window:' + scrollY));
    addEventListener('resize', () => log.push('resize:' + innerWidth));
    const wide = matchMedia('(min-width: 1000px)');
    wide.addEventListener('change', (e) => log.push('wide:' + e.matches +
                                                    ':' + e.media));
    matchMedia('(max-width: 900px)').addListener(
        (e) => log.push('narrow:' + e.matches));
    matchMedia('(max-width: 900px)').onchange = () => log.push('dropped');
    sc.scrollTop = 20;
    sc.scrollTop = 30;
    scrollTo(0, 100);
    scrollTo(0, 100);
    log.push('sync');
  )JS");
  // The script keeps no reference to the two max-width lists, so only their listeners can carry
  // them through this collection.
  CollectGarbage();
  Frame();
  EXPECT_EQ("sync,box:30:false,document,window:100", Run("log.join()"));
  // Nothing more without changes.
  Frame();
  // The log is not cleared before the second frame, so an event sent twice would show up as an
  // extra entry.
  EXPECT_EQ("sync,box:30:false,document,window:100", Run("log.join()"));
  // Going from 800 to 1100 wide crosses both limits: min-width 1000px starts to match and
  // max-width 900px stops.
  frame().View()->SetViewportSize(1100, 600);
  // Emptied after the resize and before the frame, so that the entries checked below can only come
  // from Frame().
  Run("log = []");
  Frame();
  // Lists nobody holds live on for their listeners.
  EXPECT_EQ("resize:1100,wide:true:(min-width: 1000px),narrow:false,dropped",
            Run("log.join()"));
  // No frame is run in between: `matches` has to be right as soon as the preference changes, not
  // only after the lists were evaluated.
  frame().View()->SetPrefersDarkColorScheme(true);
  EXPECT_EQ("true", Run(R"JS(
    log = [];
    matchMedia('(prefers-color-scheme: dark)').matches
  )JS"));
}

}  // namespace
}  // namespace blink
