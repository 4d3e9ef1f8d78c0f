// Iframes and shadow trees laid out and painted in their page: each case
// is a page and a reference page reaching the same pixels with plain
// boxes, painted through the frame's view as a window shows it.

#include <cairo.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "blink/public/common/input/web_keyboard_event.h"
#include "blink/public/common/input/web_mouse_event.h"
#include "blink/public/common/input/web_mouse_wheel_event.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/input/event_handler.h"
#include "blink/renderer/core/loader/test_support/loader_test.h"
#include "gtest/gtest.h"
#include "ui/events/keycodes/dom/dom_key.h"

namespace blink {
namespace {

// Loads small pages into a frame, lays them out and paints them into an array of pixels. The
// results are checked against the paint of plainer markup, against single pixel colours, or
// against values read back by script. Render loads a page and paints it once; scripts given to Run
// afterwards act on that same page, and Paint has to be called again to see what they changed.
// Mouse, wheel and key events are handed to the outer frame's handler, so finding the right iframe
// is part of what is tested. The pixel at (x, y) is at index y * kWidth + x.
constexpr int kWidth = 400;
constexpr int kHeight = 300;
// Pages name their host by id.
#define kHost "var h = document.getElementById('h');"

// `name` labels a failure; `page` and `reference` are body content only, since Render puts the
// same head around both.
struct Pair {
  const char* name;
  const char* page;
  const char* reference;
};

// The page loaded last stays in the frame, so after ExpectPairs it is the last pair's reference
// that is open.
class EmbeddedContentTest : public LoaderTest {
 protected:
  // The pixels of `html` loaded as the main frame's page (0xRRGGBB).
  std::vector<uint32_t> Render(const std::string& html) {
    // With no body margin, content starts at (0, 0), which the fixed coordinates in the tests
    // count on. The one font for page and reference keeps their text comparable.
    Open("<!DOCTYPE html><html><head><style>body{margin:0;font:16px "
         "'DejaVu Sans'}</style></head><body>" +
         html + "</body></html>");
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // be used in a function that returns one.
    EXPECT_TRUE(RunUntilLoaded());
    RunUntilIdle();
    return Paint();
  }

  // Lays out and paints the current page without loading it again. A test calls it after a script
  // has changed something, and also to bring NeedsPaint() back to false before the next change.
  std::vector<uint32_t> Paint() {
    LocalFrameView& view = *frame().View();
    // The size is set before the layout, as lengths and media queries are worked out from it.
    view.SetViewportSize(kWidth, kHeight);
    view.UpdateLayout();
    // A new image surface starts out as zeros, which is black here, so the white that tests expect
    // in empty places has to come from the view's own painting.
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    view.Paint(cr, litehtml::position(0, 0, kWidth, kHeight));
    cairo_destroy(cr);
    // Cairo may hold back drawing; its pixels may only be read directly after a flush.
    cairo_surface_flush(surface);
    std::vector<uint32_t> pixels(kWidth * kHeight);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // The stride is in bytes and may be more than kWidth * 4, so each row is found by it and not
    // by the width.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // An RGB24 pixel is a 32 bit number in the machine's own byte order, so reading it whole
        // gives 0xRRGGBB on any machine. Its top byte is unused and is masked off, so that it
        // cannot make equal colours differ.
        pixels[y * kWidth + x] =
            *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) &
            0xffffff;
      }
    }
    // Only now, because `data` points into the surface's own memory.
    cairo_surface_destroy(surface);
    return pixels;
  }

  // Pixels whose channels differ by more than antialiasing would.
  static int Differing(const std::vector<uint32_t>& a,
                       const std::vector<uint32_t>& b) {
    // A pixel counts once however many of its channels differ: 0x00aa00 against 0x0000ff is off by
    // 170 in green and 255 in blue and adds 1.
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
      for (int shift = 0; shift < 24; shift += 8) {
        int d = std::abs(static_cast<int>((a[i] >> shift) & 0xff) -
                         static_cast<int>((b[i] >> shift) & 0xff));
        // A difference of exactly 40 still passes: 0x808080 against 0xa8a8a8 is not counted.
        if (d > 40) {
          ++n;
          break;
        }
      }
    }
    return n;
  }

  // Page and reference are rendered one after the other in the same frame. A pair that differs is
  // reported by its name and the rest still run.
  void ExpectPairs(const std::vector<Pair>& pairs) {
    for (const Pair& pair : pairs) {
      std::vector<uint32_t> page = Render(pair.page);
      std::vector<uint32_t> reference = Render(pair.reference);
      // 400 * 300 / 500 lets 240 pixels differ, room for glyph edges. What a case is meant to show
      // must therefore cover more than that: a wrong box of 10 by 20 pixels would still pass.
      EXPECT_LE(Differing(page, reference), kWidth * kHeight / 500)
          << pair.name;
    }
  }

  static WebMouseEvent Mouse(WebInputEvent::Type type, int x, int y) {
    WebMouseEvent e(type, 0, base::TimeTicks());
    e.SetPositionInWidget(x, y);
    // A move carries no button; a press and its release both carry the left one.
    e.button = type == WebInputEvent::Type::kMouseMove
                   ? WebMouseEvent::Button::kNoButton
                   : WebMouseEvent::Button::kLeft;
    e.click_count = 1;
    return e;
  }

  // Takes coordinates of the outer page, also for a target inside an iframe. The move comes first,
  // as it would with a real pointer.
  void Click(int x, int y) {
    EventHandler& handler = frame().GetEventHandler();
    handler.HandleMouseMove(Mouse(WebInputEvent::Type::kMouseMove, x, y));
    handler.HandleMousePress(Mouse(WebInputEvent::Type::kMouseDown, x, y));
    handler.HandleMouseRelease(Mouse(WebInputEvent::Type::kMouseUp, x, y));
  }
};

TEST_F(EmbeddedContentTest, IFramesPaintTheirDocumentsInTheirBoxes) {
  // Both documents are served before any pair is rendered, since the last but one pair loads
  // outer.html, which in turn loads inner.html.
  fetcher().Serve(Url("inner.html"),
                  "<body style='margin:0'><div style='width:40px;height:30px;"
                  "background:#0000ff'></div>");
  fetcher().Serve(Url("outer.html"),
                  "<body style='margin:0'><div style='height:20px;"
                  "background:#ff0000'></div><iframe src=inner.html "
                  "frameborder=0 width=60 height=50 "
                  "style='display:block'></iframe>");
  // An iframe without sizes is 300 by 150 with a 2px border, so its box is 304 by 154. The last
  // pair's reference is 154px high for the same reason: the hidden iframe keeps its place, the one
  // with display: none takes none.
  const char kBordered[] =
      "<div style='width:300px;height:150px;border:2px inset #767676'>"
      "<div style='width:50px;height:40px;background:#00aa00'></div></div>";
  // Several cases work only because the iframe's size differs from the page's. 100vh must be 80px
  // and not 300px, and max-width: 200px holds for the 150px wide iframe but not for the 400px wide
  // page, so purple shows that the iframe's width was asked.
  ExpectPairs({
      {"default size and border, srcdoc",
       "<iframe style='display:block' srcdoc=\"<body style='margin:0'><div "
       "style='width:50px;height:40px;background:#00aa00'></div>\"></iframe>",
       kBordered},
      {"width and height attributes, no border, 100vh is the iframe's",
       "<iframe width=120 height=80 frameborder=0 style='display:block' "
       "srcdoc=\"<body style='margin:0'><div style='height:100vh;"
       "background:#0000ff'></div>\"></iframe>",
       "<div style='width:120px;height:80px;background:#0000ff'></div>"},
      {"CSS sizes, content clipped to the box",
       "<iframe style='display:block;width:100px;height:70px;border:0;"
       "margin:10px' srcdoc=\"<body style='margin:0;overflow:hidden'><div "
       "style='width:500px;height:500px;background:#00aa00'></div>\">"
       "</iframe>",
       "<div style='width:100px;height:70px;margin:10px;"
       "background:#00aa00'></div>"},
      {"media queries answer for the iframe's viewport",
       "<iframe style='display:block;width:150px;height:60px;border:0' "
       "srcdoc=\"<style>body{margin:0} div{height:60px;background:#ff0000}"
       "@media (max-width: 200px){div{background:#800080}}</style><div>"
       "</div>\"></iframe>",
       "<div style='width:150px;height:60px;background:#800080'></div>"},
      {"a src document with an iframe of its own",
       "<iframe src=outer.html style='display:block;width:200px;"
       "height:100px;border:0'></iframe>",
       "<div style='width:200px;height:20px;background:#ff0000'></div>"
       "<div style='width:40px;height:30px;background:#0000ff'></div>"},
      {"display: none and visibility: hidden paint nothing",
       "<iframe style='display:none' srcdoc=\"<body style='background:"
       "#ff0000'>\"></iframe><iframe style='visibility:hidden;display:block'"
       " srcdoc=\"<body style='background:#ff0000'>\"></iframe>",
       "<div style='height:154px'></div>"},
  });
}

TEST_F(EmbeddedContentTest, AnIFramesDocumentHasItsOwnViewport) {
  // The 300px block and its 5px margin make the inner document 305px high in a 100px viewport, so
  // it can scroll by 205px at most. The 1000px block below gives the outer page room to scroll as
  // well.
  Render("<div style='height:50px'></div><iframe id=f style='display:block;"
         "width:200px;height:100px;margin-left:30px' srcdoc=\"<body "
         "style='margin:0'><div id=x style='margin-top:5px;height:300px'>"
         "</div>\"></iframe><iframe id=none style='display:none'></iframe>"
         "<div style='height:1000px'></div>");
  // The iframe's border is not part of its viewport, and the block's top of 5 is counted from the
  // iframe's own origin, not the page's. An iframe without a box has a width of 0.
  EXPECT_EQ("200 100 5 0",
            Run("const w = document.getElementById('f').contentWindow;"
                "[w.innerWidth, w.innerHeight,"
                " w.document.getElementById('x').getBoundingClientRect().top,"
                " document.getElementById('none').contentWindow.innerWidth]"
                ".join(' ')"));
  // Its document scrolls inside the box by the wheel over it, not the
  // page around.
  WebMouseWheelEvent wheel(WebInputEvent::Type::kMouseWheel, 0,
                           base::TimeTicks());
  // The iframe covers x from 30 to 234 and y from 50 to 154, so this point is over it. The event
  // is used three times with only delta_y changed.
  wheel.SetPositionInWidget(100, 100);
  wheel.delta_y = -40;
  frame().GetEventHandler().HandleWheel(wheel);
  EXPECT_EQ("40 0", Run("document.getElementById('f').contentWindow.scrollY"
                        " + ' ' + scrollY"));
  // Nothing of the outer page moved, yet its view must be painted again, because it is what draws
  // the iframe.
  EXPECT_TRUE(frame().View()->NeedsPaint());
  // At its end, the page around it scrolls on.
  wheel.delta_y = -400;
  frame().GetEventHandler().HandleWheel(wheel);
  // 40 + 400 is held at 205. What is left of that turn is not passed to the page, which still
  // stands at 0; only the next turn, begun with the iframe at its end, moves it.
  EXPECT_EQ("205 0", Run("document.getElementById('f').contentWindow.scrollY"
                         " + ' ' + scrollY"));
  wheel.delta_y = -30;
  frame().GetEventHandler().HandleWheel(wheel);
  EXPECT_EQ("205 30", Run("document.getElementById('f').contentWindow.scrollY"
                          " + ' ' + scrollY"));
}

TEST_F(EmbeddedContentTest, AChangeInAnIFrameRepaintsThePage) {
  std::vector<uint32_t> before =
      Render("<iframe id=f style='display:block;border:0' srcdoc=\"<body "
             "style='margin:0'><div id=d style='height:50px;"
             "background:#00aa00'></div>\"></iframe>");
  // Row 10, column 10 lies within the 50px high block.
  EXPECT_EQ(0x00aa00u, before[10 * kWidth + 10]);
  // Shows that the first paint left nothing to do, so that the check after the script can only be
  // true because of the change in the iframe.
  EXPECT_FALSE(frame().View()->NeedsPaint());
  Run("document.getElementById('f').contentDocument.getElementById('d')"
      ".style.background = '#0000ff'");
  EXPECT_TRUE(frame().View()->NeedsPaint());
  EXPECT_EQ(0x0000ffu, Paint()[10 * kWidth + 10]);
}

TEST_F(EmbeddedContentTest, AChangeInAnIFrameAsksThePagesHostForAFrame) {
  // Child frames with clients of their own, which paint nothing.
  HostClient host;
  // The host is declared before the frame that is given its address, so it outlives that frame.
  host.fetcher = &fetcher();
  int frames_wanted = 0;
  host.frame_wanted = [&] { ++frames_wanted; };
  fetcher().Serve(Url("c.html"), "<div id=d>child</div>");
  fetcher().Serve(Url("host.html"), "<iframe src=c.html></iframe>");
  LocalFrame page(isolate(), &host);
  ASSERT_TRUE(LoadInFrame(page, Url("host.html")));
  // ASSERT, because the first child is used below.
  ASSERT_EQ(1u, page.Children().size());
  page.View()->UpdateLayout();
  // Frames asked for while loading and laying out do not count; only those after the script in the
  // child do.
  frames_wanted = 0;
  LocalFrame& child = *page.Children()[0];
  child.ExecuteScript(0, "document.getElementById('d').textContent = 'new'");
  EXPECT_GT(frames_wanted, 0);
  EXPECT_TRUE(page.View()->NeedsPaint());
  // Done while `host` still exists, and the tasks left over are run before both go out of scope.
  page.Detach();
  RunUntilIdle();
}

TEST_F(EmbeddedContentTest, InputGoesToTheIFrameUnderThePointer) {
  // The iframe's box starts at (20, 40) and its border is 2px wide, so its document's origin is at
  // (22, 42) of the page. The clicks below add that to positions inside the iframe.
  Render("<div style='height:40px'></div><iframe id=f style='display:block;"
         "margin-left:20px;width:200px;height:100px' srcdoc=\"<body "
         "style='margin:0'><button id=b style='margin:10px'>Press</button>"
         "<input id=i style='display:block;margin:10px'><a id=a "
         "href='#there'>link</a><script>window.log = [];"
         "document.getElementById('b').addEventListener('click', e => log.push('click ' + e.clientX + "
         "',' + e.clientY));</script>\"></iframe>");
  // The button's box, 10px into the iframe's content box (2px border).
  Click(22 + 15, 42 + 15);
  // The click at (37, 57) of the page must arrive as (15, 15), in the iframe's own coordinates.
  EXPECT_EQ("click 15,15",
            Run("document.getElementById('f').contentWindow.log.join()"));
  // A click on the input focuses it, in the iframe, and the iframe here.
  EXPECT_EQ("IFRAME",
            Run("document.activeElement && document.activeElement.tagName"));
  // Kept on the page's window so that the later scripts can use them.
  Run("window.inner = document.getElementById('f').contentDocument;"
      "window.box = inner.getElementById('i').getBoundingClientRect()");
  // Rounded in the script, then moved from the iframe's coordinates to the page's; the 5px put the
  // click inside the field and not on its edge.
  const int input_x = 22 + std::stoi(Run("Math.round(box.left + 5)"));
  const int input_y = 42 + std::stoi(Run("Math.round(box.top + 5)"));
  Click(input_x, input_y);
  EXPECT_EQ("i", Run("inner.activeElement.id"));
  // Typing takes two events: the raw key down, then a char event with the text. Both go to the
  // outer frame's handler and must reach the field focused in the iframe.
  WebKeyboardEvent down(WebInputEvent::Type::kRawKeyDown, 0,
                        base::TimeTicks());
  down.dom_key = ui::DomKey::FromCharacter('k');
  frame().GetEventHandler().HandleKeyEvent(down);
  WebKeyboardEvent ch = down;
  ch.SetType(WebInputEvent::Type::kChar);
  ch.text[0] = u'k';
  ch.unmodified_text[0] = u'k';
  frame().GetEventHandler().HandleKeyEvent(ch);
  EXPECT_EQ("k", Run("inner.getElementById('i').value"));
  // The iframe's border is the page's: a click there reaches no button.
  Click(21, 45);
  // x = 21 is in the left border, which covers 20 and 21. The log still has its one entry.
  EXPECT_EQ("click 15,15",
            Run("document.getElementById('f').contentWindow.log.join()"));
}

TEST_F(EmbeddedContentTest, ShadowTreesAreLaidOutInPlaceOfTheHostsChildren) {
  // Slotted content follows the order of the slots, not of the children: Bee, Default, Ay in the
  // page come out as Ay, Bee, Default. In the :host case the page's 5px of padding must win over
  // the 40px from the shadow tree's own sheet.
  ExpectPairs({
      {"the shadow tree instead of the children",
       "<div id=h><p>light</p></div><script>" kHost "h.attachShadow({mode:'open'})"
       ".innerHTML = '<div style=\"height:30px;background:#0000ff\"></div>'"
       "</script>",
       "<div style='height:30px;background:#0000ff'></div>"},
      {"named slots, the default slot and fallback content",
       "<div id=h><span slot=b>Bee</span>Default<span slot=a>Ay</span></div>"
       "<script>" kHost "h.attachShadow({mode:'open'}).innerHTML = '<p><slot "
       "name=a></slot></p><p><slot name=b></slot></p><p><slot></slot></p>"
       "<p><slot name=none>Fallback</slot></p>'</script>",
       "<div><p><span>Ay</span></p><p><span>Bee</span></p><p>Default</p>"
       "<p>Fallback</p></div>"},
      {"a shadow tree's styles stay in it, the page's stay out",
       "<style>div{background:#ff0000;height:10px}</style><span id=h>"
       "<div slot=s style='height:20px'></div></span><div></div><script>" kHost
       "h.attachShadow({mode:'open'}).innerHTML = '<style>div{height:30px;"
       "background:#00aa00}</style><div></div><slot name=s></slot>'"
       "</script>",
       "<div style='height:30px;background:#00aa00'></div><div "
       "style='height:20px;background:#ff0000'></div><div style='height:10px"
       ";background:#ff0000'></div>"},
      {":host, :host() and ::slotted(), under the page's own rules",
       "<style>#h{padding-left:5px}</style><div id=h class=wide><p>slotted"
       "</p><i>no</i></div><script>" kHost "h.attachShadow({mode:'open'}).innerHTML ="
       " '<style>:host{display:block;border:3px solid #0000ff;padding-left:"
       "40px} :host(.wide){width:200px} ::slotted(p){margin:0;color:#00aa00}"
       "</style><slot></slot>'</script>",
       "<div style='border:3px solid #0000ff;width:200px;padding-left:5px'>"
       "<p style='margin:0;color:#00aa00'>slotted</p><i>no</i></div>"},
      {"inherited properties flow from the host and from the slot's parent",
       "<div id=h style='color:#0000ff;font-size:24px'><b>slotted</b></div>"
       "<script>" kHost "h.attachShadow({mode:'open'}).innerHTML = 'inside<div "
       "style=\"color:#00aa00\"><slot></slot></div>'</script>",
       "<div style='color:#0000ff;font-size:24px'>inside<div style="
       "'color:#00aa00'><b>slotted</b></div></div>"},
      {"a declarative shadow root",
       "<div><template shadowrootmode=open><div style='height:25px;"
       "background:#0000ff'></div></template><p>light</p></div>",
       "<div style='height:25px;background:#0000ff'></div>"},
      {"a custom element that renders into its shadow root",
       "<x-card title=Hello><b>body</b></x-card><x-card title=Two></x-card>"
       "<script>customElements.define('x-card', class extends HTMLElement {"
       "constructor(){super(); this.attachShadow({mode:'open'}).innerHTML ="
       "'<style>:host{display:block;margin:4px} h2{margin:0;font-size:16px}"
       "</style><h2></h2><slot>none</slot>'} connectedCallback(){"
       "this.shadowRoot.querySelector('h2').textContent ="
       " this.getAttribute('title')}})</script>",
       "<div style='margin:4px'><h2 style='margin:0;font-size:16px'>Hello"
       "</h2><b>body</b></div><div style='margin:4px'><h2 style='margin:0;"
       "font-size:16px'>Two</h2>none</div>"},
  });
}

TEST_F(EmbeddedContentTest, ShadowTreesFollowChanges) {
  std::vector<uint32_t> reference =
      Render("<div style='height:20px;background:#00aa00'></div>"
             "<p>changed</p>");
  // At first the paragraph is not shown, as no slot is named x, and the block is red. Both have to
  // change for the picture to match the reference.
  Render("<div id=h><p slot=x>changed</p></div><script>" kHost
         "h.attachShadow({mode:'open'}).innerHTML = '<style>div{height:20px;"
         "background:#ff0000}</style><div></div><slot></slot>'</script>");
  // A new sheet, a slotted child assigned anew, a change in the shadow
  // tree, each shows at the next layout.
  Run(kHost "const root = h.shadowRoot;"
      "root.querySelector('style').textContent = 'div{height:20px;"
      "background:#00aa00}';"
      "h.firstChild.removeAttribute('slot')");
  EXPECT_LE(Differing(Paint(), reference), kWidth * kHeight / 500);
  // The inline height wins over the sheet's 20px and stays for the rest of the test, so row 5 is
  // inside the block and row 15 is below it.
  Run(kHost "h.shadowRoot.querySelector('div').style.height = '10px'");
  std::vector<uint32_t> shorter = Paint();
  EXPECT_EQ(0x00aa00u, shorter[5 * kWidth + 5]);
  EXPECT_EQ(0xffffffu, shorter[15 * kWidth + 5]);
  // A tree whose sheet is written anew again and again does not have
  // every old one kept, and shows the last.
  for (int i = 1; i <= 300; ++i) {
    // The margin makes each of the 300 texts different, so none can be served by an earlier sheet.
    // The colour alternates and ends on 255 for i = 300, which the last check looks for.
    Run(kHost "h.shadowRoot.querySelector('style').textContent = 'div{height:"
        "20px;background:rgb(0,0," + std::to_string(i % 2 ? 254 : 255) +
        ")} p{margin-left:" + std::to_string(i) + "px}'");
    // Laid out every time, so that each text is really taken up as a sheet and not just the last.
    frame().View()->UpdateLayout();
  }
  // The bound is below the 300 sheets written, so keeping them all would fail here.
  EXPECT_LE(frame().View()->layout().scoped_style_sheet_count(), 257u);
  EXPECT_EQ(0x0000ffu, Paint()[5 * kWidth + 5]);
}

}  // namespace
}  // namespace blink
