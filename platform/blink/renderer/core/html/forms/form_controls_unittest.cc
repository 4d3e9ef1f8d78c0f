// Form controls as a person sees and uses them: their sizes, their looks
// in each state, and what clicks and keys do to them.

#include <cairo.h>
#include <glib.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "blink/public/common/input/web_keyboard_event.h"
#include "blink/public/common/input/web_mouse_event.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/input/event_handler.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "blink/renderer/core/test_support/pixels.h"
#include "gtest/gtest.h"
#include "ui/events/keycodes/dom/dom_code.h"
#include "ui/events/keycodes/dom/dom_key.h"

namespace blink {
namespace {

using Type = WebInputEvent::Type;

// Lets a unique_ptr give back the reference that a cairo create call returns. Surfaces are
// reference counted, so they go through cairo_surface_destroy and must not be deleted.
struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// Records the input and change events of the page's controls.
const char kLogger[] =
    "window.log = [];"
    "for (const t of ['input', 'change'])"
    "  document.addEventListener(t, e => log.push(t + ':' + e.target.id),"
    "                            true);";

// Shared fixture. LoadPage builds a page and installs the event log, the input helpers send events
// through the frame's EventHandler at points taken from the layout, and a test then reads the
// outcome by script (c, log) or from the pixels of Shot. LoadPage has to come first: it sets the
// viewport and the picture size that the other helpers rely on.
class FormControlsTest : public PageTest {
 protected:
  // Can be called again within a test, and the table tests do so for each row, which gives each
  // row a fresh document and an empty log. Pages whose controls have other ids simply leave c
  // null. The zero margin and the fixed font keep positions and text widths predictable.
  void LoadPage(const std::string& body, int w = 400, int h = 300,
                const std::string& head = std::string()) {
    // The extra head markup comes after the base style, so a sheet passed in wins over it at equal
    // specificity.
    Load("<!DOCTYPE html><html><head><style>body{margin:0;"
         "font-family:'DejaVu Sans';font-size:13px}</style>" + head +
         "</head><body>" + body + "</body></html>");
    // The viewport is sized before the layout, and the same numbers are kept for Shot, so a
    // picture covers exactly the laid-out viewport.
    frame().View()->SetViewportSize(w, h);
    frame().View()->UpdateLayout();
    width_ = w;
    height_ = h;
    // Installed after the page has loaded, so the log starts with what the test itself does. The
    // listeners capture at the document, which lets them hear an event before it reaches its
    // target.
    Run(kLogger);
    Run("window.c = document.getElementById('c')");
  }
  LocalFrameView& view() { return *frame().View(); }
  Element* ById(const std::string& id) {
    return frame().GetDocument()->getElementById(id);
  }
  // Gives the border box, without margins, in the coordinates used for painting and for mouse
  // events. Layout is brought up to date first, so the box reflects scripts that have just run.
  litehtml::position Border(const std::string& id) {
    view().UpdateLayout();
    Element* element = ById(id);
    // A missing element is recorded as a failure and yields a default box. The fatal ASSERT macros
    // can't be used here, since they return from a function without a value.
    EXPECT_TRUE(element) << id;
    if (!element) return litehtml::position();
    auto boxes = view().ControlBoxesOf(*element);
    EXPECT_TRUE(boxes) << id;
    return boxes ? boxes->border : litehtml::position();
  }
  // Paints the viewport into a new surface that the caller owns. The picture is independent of the
  // page, so a test can keep it, load or change something, and compare it with a later one.
  Surface Shot() {
    view().UpdateLayout();
    // A new image surface starts zeroed, which is black in this format, so the white that tests
    // look for has to be painted by the view.
    Surface s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_));
    cairo_t* cr = cairo_create(s.get());
    view().Paint(cr, litehtml::position(0, 0, width_, height_));
    cairo_destroy(cr);
    // Finishes pending drawing, which cairo requires before the pixels are read directly from the
    // image.
    cairo_surface_flush(s.get());
    return s;
  }
  // Pixels of `box` in `s` that are not white.
  static int Inked(cairo_surface_t* s, const litehtml::position& box) {
    // The right and bottom edges are exclusive: a box at x 5 that is 10 wide covers columns 5 to
    // 14. The comparison is exact, so faint anti-aliased or shadow pixels count as ink too.
    int n = 0;
    for (int y = box.y; y < box.bottom(); ++y) {
      for (int x = box.x; x < box.right(); ++x) {
        if (PixelAt(s, x, y) != 0xffffffu) ++n;
      }
    }
    return n;
  }

  EventHandler& handler() { return frame().GetEventHandler(); }
  // Widget and screen positions are the same, as if the widget sat at the screen's origin. Moves
  // carry no button and a click count of 0; presses and releases carry the left button and a count
  // of 1, so two clicks in a row are two single clicks and not a double click.
  static WebMouseEvent Mouse(Type type, double x, double y,
                             int modifiers = 0) {
    WebMouseEvent e(type, modifiers, base::TimeTicks());
    e.SetPositionInWidget(x, y);
    e.SetPositionInScreen(x, y);
    e.button = type == Type::kMouseMove ? WebMouseEvent::Button::kNoButton
                                        : WebMouseEvent::Button::kLeft;
    e.click_count = type == Type::kMouseMove ? 0 : 1;
    return e;
  }
  // A point of the border box of `id`, as fractions of its size.
  std::pair<double, double> At(const std::string& id, double fx, double fy) {
    // Scaling by the size less one keeps the fraction 1 on the last pixel inside the box. For a
    // box at x 20 that is 129 wide, 1 gives 148, while 149 would already be outside.
    litehtml::position b = Border(id);
    return {b.x + fx * (b.width - 1), b.y + fy * (b.height - 1)};
  }
  // Moves the pointer there before pressing, as a real mouse does, so hover state is up to date
  // when the button goes down.
  void Press(double x, double y) {
    handler().HandleMouseMove(Mouse(Type::kMouseMove, x, y));
    handler().HandleMousePress(Mouse(Type::kMouseDown, x, y));
  }
  void DragTo(double x, double y) {
    // The held button is told by the modifier; the event's own button stays kNoButton, as for
    // other moves. Without the modifier this would be a plain hover.
    handler().HandleMouseMove(
        Mouse(Type::kMouseMove, x, y, WebInputEvent::kLeftButtonDown));
  }
  void Release(double x, double y) {
    handler().HandleMouseRelease(Mouse(Type::kMouseUp, x, y));
  }
  // Sends what one keystroke produces: a raw key down, a char event if the key has text, then a
  // key up. The key is either a name from the table or a single character, which stands for
  // itself.
  void Key(const std::string& key, int modifiers = 0) {
    WebKeyboardEvent down(Type::kRawKeyDown, modifiers, base::TimeTicks());
    static const std::map<std::string, ui::DomKey::Base> kNamed = {
        {"ArrowLeft", ui::DomKey::ARROW_LEFT},
        {"ArrowRight", ui::DomKey::ARROW_RIGHT},
        {"ArrowUp", ui::DomKey::ARROW_UP},
        {"ArrowDown", ui::DomKey::ARROW_DOWN},
        {"Home", ui::DomKey::HOME},
        {"End", ui::DomKey::END},
        {"PageUp", ui::DomKey::PAGE_UP},
        {"Escape", ui::DomKey::ESCAPE},
        {"Enter", ui::DomKey::ENTER},
        {"Tab", ui::DomKey::TAB}};
    std::u16string text;
    auto it = kNamed.find(key);
    if (it != kNamed.end()) {
      down.dom_key = it->second;
      // Enter is the one named key here that also types something, so it gets a char event; the
      // arrows, Tab and the rest send just down and up.
      if (key == "Enter") text = u"\r";
    } else {
      // An unknown name such as "PageDown" stops here with a failure and sends no event. The
      // ASSERT leaves this helper but not the calling test, so a new named key must first be added
      // to the table.
      ASSERT_EQ(1u, key.size());
      down.dom_key = ui::DomKey::FromCharacter(key[0]);
      // Space is the one key given a physical key code as well as its character.
      if (key == " ") down.dom_code = static_cast<int>(ui::DomCode::SPACE);
      text = std::u16string(1, key[0]);
    }
    handler().HandleKeyEvent(down);
    if (!text.empty()) {
      // Both later events are copies of the key down, so they carry the same key and modifiers.
      // The key up is copied from the down event and not from the char event, so it takes no text
      // along.
      WebKeyboardEvent ch = down;
      ch.SetType(Type::kChar);
      ch.text[0] = text[0];
      handler().HandleKeyEvent(ch);
    }
    WebKeyboardEvent up = down;
    up.SetType(Type::kKeyUp);
    handler().HandleKeyEvent(up);
  }

  // Viewport size of the last LoadPage call. Both are 0 until then, so Shot needs a loaded page.
  int width_ = 0, height_ = 0;
};

// Sizes controls take when the page gives them none, as browsers give
// them (13px text).
TEST_F(FormControlsTest, IntrinsicSizes) {
  // Sizes are those of the border box, so margins around a checkbox or radio are not part of the
  // numbers.
  struct Case {
    const char* html;
    int width;
    int height;
  } cases[] = {
      {"<input id=c type=checkbox>", 13, 13},
      {"<input id=c type=radio>", 13, 13},
      {"<input id=c>", 150, 23},
      {"<input id=c type=number>", 150, 23},
      {"<input id=c type=range>", 129, 16},
      {"<input id=c type=color>", 50, 27},
      {"<progress id=c value=1></progress>", 130, 13},
      {"<meter id=c value=1></meter>", 65, 13},
      // The page's size wins.
      {"<input id=c type=range style='width:300px;height:30px'>", 300, 30},
      {"<progress id=c style='width:50px;height:8px'></progress>", 50, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    LoadPage(c.html);
    litehtml::position b = Border("c");
    EXPECT_EQ(b.width, c.width);
    EXPECT_EQ(b.height, c.height);
  }
}

// Compares widths with each other rather than with fixed numbers, except for a floor of 50 that
// catches a field whose size attribute collapses it.
TEST_F(FormControlsTest, TextFieldsAreAsWideAsTheirSizeAttribute) {
  LoadPage("<input id=s10 size=10><br><input id=s40 size=40><br>"
           "<input id=n10 type=number size=10><br>"
           "<input id=b type=submit value='A longer label'><br>"
           "<input id=b2 type=submit value='OK'><br>"
           "<select id=sel><option>a</option><option>a much longer option"
           "</option></select>");
  const int narrow = Border("s10").width, wide = Border("s40").width;
  // Padding and border come once; the characters four times.
  const int chrome = 8;
  // Taking off the chrome leaves the characters' share, which must grow fourfold from 10 to 40. If
  // ten characters took 70 pixels, the fields would be 78 and 288 wide, and 288 - 8 = 4 * 70. The
  // tolerance of 4 absorbs rounding.
  EXPECT_NEAR(wide - chrome, 4 * (narrow - chrome), 4);
  EXPECT_GT(narrow, 50);
  // A number field has its step buttons beside the same characters.
  EXPECT_GT(Border("n10").width, narrow);
  // The step buttons may add up to 19 pixels; a larger difference would mean that size is counted
  // differently for number fields.
  EXPECT_LT(Border("n10").width, narrow + 20);
  // A button is sized by its label: 14 characters against 2 must make more than 40 pixels of
  // difference.
  EXPECT_GT(Border("b").width, Border("b2").width + 40);
  // A select is sized by its longest option and not by the chosen one. Here the short "a" is
  // chosen, yet the select must be wider than the button, because its other option has 20
  // characters.
  EXPECT_GT(Border("sel").width, Border("b").width);
}

// Reference pairs: a control the page draws (appearance: none, or its
// border and background restyled) paints exactly what its CSS says, with
// nothing of the theme over it; the theme draws the others.
TEST_F(FormControlsTest, PagesDrawControlsTheyRestyle) {
  // Gives the reference span the box of a control. With border-box a width of 20px and a 2px
  // border leaves 16px inside, and the top alignment keeps the text baseline from shifting the
  // span.
  const char kBox[] =
      "display:inline-block;box-sizing:border-box;vertical-align:top;";
  struct Pair {
    const char* name;
    std::string test;
    std::string reference;
  } pairs[] = {
      {"checkbox without appearance",
       "<input type=checkbox checked style='appearance:none;margin:0;"
       "border-radius:0;"
       "width:20px;height:20px;border:2px solid red;background:#0f0;"
       "vertical-align:top'>",
       std::string("<span style='") + kBox +
           "width:20px;height:20px;border:2px solid red;background:#0f0'>"
           "</span>"},
      {"radio without appearance",
       "<input type=radio style='-webkit-appearance:none;margin:0;"
       "width:16px;height:16px;border:3px solid blue;border-radius:50%;"
       "vertical-align:top'>",
       std::string("<span style='") + kBox +
           "width:16px;height:16px;border:3px solid blue;border-radius:50%'>"
           "</span>"},
      {"text field with its own border",
       "<input style='border:2px solid #c00;background:#ffd;width:120px;"
       "border-radius:0;"
       "height:24px;padding:0;vertical-align:top;font-size:1px;"
       "color:#ffd'>",
       std::string("<span style='") + kBox +
           "border:2px solid #c00;background:#ffd;width:120px;"
           "height:24px'></span>"},
      {"button with its own background",
       "<input type=button style='background:#39f;border:0;width:60px;"
       "border-radius:0;"
       "height:20px;padding:0;vertical-align:top'>",
       std::string("<span style='") + kBox +
           "background:#39f;width:60px;height:20px'></span>"},
      {"progress without appearance",
       "<progress value=5 max=10 style='appearance:none;width:80px;"
       "height:10px;background:#f0f;vertical-align:top'></progress>",
       std::string("<span style='") + kBox +
           "width:80px;height:10px;background:#f0f'></span>"},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.name);
    // Test and reference get the same wrapper, so both boxes start on the same pixel. Any
    // difference in position would count as differing pixels, just as leftover theme drawing
    // would.
    LoadPage("<div style='padding:5px'>" + p.test + "</div>");
    Surface test = Shot();
    LoadPage("<div style='padding:5px'>" + p.reference + "</div>");
    Surface reference = Shot();
    EXPECT_EQ(DifferingPixels(test.get(), reference.get()), 0);
  }
}

// The looks of the states: each pair must paint differently where the
// control is.
TEST_F(FormControlsTest, StatesLookDifferent) {
  // A row shows state a and state b of one control. The script serves states that markup cannot
  // express, such as indeterminate, focus or a value set later; an empty one is skipped. In the
  // meter row both values are 0.5, so the bars are equally long: the first lies between low and
  // high, where the default optimum also lies, while the second is below its low of 0.6 with the
  // optimum above it, so just the colour can differ.
  struct Pair {
    const char* name;
    const char* a;
    const char* b;
    const char* script;  // run on the b page
  } pairs[] = {
      {"checked checkbox", "<input id=c type=checkbox>",
       "<input id=c type=checkbox checked>", ""},
      {"indeterminate checkbox", "<input id=c type=checkbox>",
       "<input id=c type=checkbox>", "c.indeterminate = true"},
      {"indeterminate is not checked", "<input id=c type=checkbox checked>",
       "<input id=c type=checkbox>", "c.indeterminate = true"},
      {"disabled checkbox", "<input id=c type=checkbox checked>",
       "<input id=c type=checkbox checked disabled>", ""},
      {"checked radio", "<input id=c type=radio>",
       "<input id=c type=radio checked>", ""},
      {"disabled button", "<button id=c>Go</button>",
       "<button id=c disabled>Go</button>", ""},
      {"focused text field", "<input id=c>", "<input id=c>", "c.focus()"},
      {"range value", "<input id=c type=range value=10>",
       "<input id=c type=range value=90>", ""},
      {"range set by script", "<input id=c type=range value=10>",
       "<input id=c type=range value=10>", "c.value = 90"},
      {"progress value", "<progress id=c value=1 max=10></progress>",
       "<progress id=c value=9 max=10></progress>", ""},
      {"meter region", "<meter id=c value=0.5 low=0.3 high=0.7></meter>",
       "<meter id=c value=0.5 low=0.6 high=0.7 optimum=0.65></meter>", ""},
      {"select choice", "<select id=c><option>One<option>Two</select>",
       "<select id=c><option>One<option selected>Two</select>", ""},
      {"password dots", "<input id=c type=password value=abc>",
       "<input id=c type=password value=abcdef>", ""},
      {"colour swatch", "<input id=c type=color value='#ff0000'>",
       "<input id=c type=color value='#0000ff'>", ""},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.name);
    LoadPage(std::string("<div style='padding:8px'>") + p.a + "</div>");
    Surface a = Shot();
    LoadPage(std::string("<div style='padding:8px'>") + p.b + "</div>");
    // Has to run before the second picture is taken; Shot then lays the page out again with the
    // new state.
    if (*p.script) Run(p.script);
    Surface b = Shot();
    litehtml::position box = Border("c");
    // Shows that the control of the b page was laid out at all; the count after it compares the
    // two whole pictures.
    EXPECT_GT(box.width, 0);
    EXPECT_GT(DifferingPixels(a.get(), b.get(), 24), 3);
  }
}

// What the mouse and the keys do, and which events the page hears.
TEST_F(FormControlsTest, Interactions) {
  // One user action on the control c. Positions are fractions of its border box; fx1 is read for
  // drags and key for key steps. kind has no default, so whoever builds a Step must set it.
  struct Step {
    enum Kind { kClick, kDrag, kKey, kFocus } kind;
    double fx0 = 0, fy0 = 0.5, fx1 = 0;
    const char* key = "";
  };
  // Clicks at mid-height unless told otherwise. The number field rows pass 0.2 and 0.8 to hit the
  // upper and the lower step button near the right edge.
  auto click = [](double fx, double fy = 0.5) {
    Step s;
    s.kind = Step::kClick;
    s.fx0 = fx;
    s.fy0 = fy;
    return s;
  };
  // Drags run horizontally at mid-height; fy0 is not used for them.
  auto drag = [](double from, double to) {
    Step s;
    s.kind = Step::kDrag;
    s.fx0 = from;
    s.fx1 = to;
    return s;
  };
  // Keeps the pointer and not a copy, so the name must outlive the step, as the string literals in
  // the table do.
  auto key = [](const char* k) {
    Step s;
    s.kind = Step::kKey;
    s.key = k;
    return s;
  };
  Step focus;
  focus.kind = Step::kFocus;
  // The steps run in order on a fresh page, then the value and the joined log are compared
  // exactly, so a missing, extra or misordered event fails the row. An empty log means the page
  // must hear nothing.
  struct Case {
    const char* name;
    const char* html;
    // For the drag row the range goes from 0 to 4 and starts at 2. The press at the left end sets
    // 0, the moves then pass 1, 2, 3 and 4, which makes five input events; moves that leave the
    // value alone add none, and change comes once on release. For the select rows, arrows in an
    // open list fire nothing until Enter, while an arrow on a closed select changes the value at
    // once.
    std::vector<Step> steps;
    const char* value;  // of c: its value, or checked for checkable ones
    // With step=5 the range keys go 50, 55, 60, 55, one input and change pair each. With value=9
    // and max=10 the first ArrowUp gives 10 and the second changes nothing, so there is just one
    // pair.
    const char* log;
  } cases[] = {
      {"checkbox click", "<input id=c type=checkbox>", {click(0.5)}, "true",
       "input:c,change:c"},
      {"checkbox click twice", "<input id=c type=checkbox>",
       {click(0.5), click(0.5)}, "false",
       "input:c,change:c,input:c,change:c"},
      {"indeterminate cleared by a click", "<input id=c type=checkbox>",
       {click(0.5)}, "true", "input:c,change:c"},
      {"disabled checkbox", "<input id=c type=checkbox disabled>",
       {click(0.5)}, "false", ""},
      {"range click at the end", "<input id=c type=range>", {click(1)},
       "100", "input:c,change:c"},
      {"range click at the start", "<input id=c type=range min=-5 max=5>",
       {click(0)}, "-5", "input:c,change:c"},
      {"range click where it is", "<input id=c type=range>", {click(0.5)},
       "50", ""},
      {"range drag fires change once",
       "<input id=c type=range min=0 max=4>", {drag(0, 1)}, "4",
       "input:c,input:c,input:c,input:c,input:c,change:c"},
      {"disabled range", "<input id=c type=range disabled>", {click(1)},
       "50", ""},
      {"range keys", "<input id=c type=range step=5>",
       {focus, key("ArrowRight"), key("ArrowUp"), key("ArrowLeft")}, "55",
       "input:c,change:c,input:c,change:c,input:c,change:c"},
      {"range End and Home", "<input id=c type=range min=10 max=20>",
       {focus, key("End"), key("Home")}, "10",
       "input:c,change:c,input:c,change:c"},
      {"range key at its end", "<input id=c type=range value=100>",
       {focus, key("ArrowRight")}, "100", ""},
      {"range page key", "<input id=c type=range value=0>",
       {focus, key("PageUp")}, "10", "input:c,change:c"},
      {"number keys", "<input id=c type=number value=5 step=2.5>",
       {focus, key("ArrowUp"), key("ArrowUp")}, "10",
       "input:c,change:c,input:c,change:c"},
      {"number stops at max", "<input id=c type=number value=9 max=10>",
       {focus, key("ArrowUp"), key("ArrowUp")}, "10", "input:c,change:c"},
      {"empty number counts from 0", "<input id=c type=number>",
       {focus, key("ArrowDown")}, "-1", "input:c,change:c"},
      {"number step up button", "<input id=c type=number value=5>",
       {click(0.98, 0.2)}, "6", "input:c,change:c"},
      {"number step down button", "<input id=c type=number value=5>",
       {click(0.98, 0.8)}, "4", "input:c,change:c"},
      {"number text is no button", "<input id=c type=number value=5>",
       {click(0.2)}, "5", ""},
      {"select keys open, move and choose",
       "<select id=c><option>a<option>b<option>c</select>",
       {focus, key(" "), key("ArrowDown"), key("ArrowDown"), key("Enter")},
       "c", "input:c,change:c"},
      {"select list skips disabled options",
       "<select id=c><option>a<option disabled>b<option>c</select>",
       {focus, key(" "), key("ArrowDown"), key("Enter")}, "c",
       "input:c,change:c"},
      {"select Escape keeps the choice",
       "<select id=c><option>a<option>b</select>",
       {focus, key(" "), key("ArrowDown"), key("Escape")}, "a", ""},
      {"closed select arrows",
       "<select id=c><option>a<option>b</select>",
       {focus, key("ArrowDown")}, "b", "input:c,change:c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadPage(std::string("<div style='padding:20px'>") + c.html + "</div>");
    // No HTML attribute sets indeterminate, so a script does it before the steps. The row is found
    // by its name, both here and in the check after the steps, so renaming it means changing all
    // three places.
    if (std::string(c.name) == "indeterminate cleared by a click")
      Run("c.indeterminate = true");
    for (const Step& s : c.steps) {
      switch (s.kind) {
        case Step::kClick: {
          // The point is worked out afresh for each step, so it follows any layout change the
          // previous step caused.
          auto [x, y] = At("c", s.fx0, s.fy0);
          Press(x, y);
          Release(x, y);
          break;
        }
        case Step::kDrag: {
          auto [x0, y] = At("c", s.fx0, 0.5);
          auto [x1, unused] = At("c", s.fx1, 0.5);
          Press(x0, y);
          // Eight equal moves, the last one exactly at x1, so the release happens where the
          // pointer already is. The event count of the drag row depends on the number of moves:
          // with fewer than four, some of the values 1 to 4 would be skipped.
          for (int i = 1; i <= 8; ++i) DragTo(x0 + (x1 - x0) * i / 8, y);
          Release(x1, y);
          break;
        }
        case Step::kKey:
          Key(s.key);
          break;
        case Step::kFocus:
          // Focus is given by script because a click could itself change the value, as it does on
          // a range.
          Run("c.focus()");
          break;
      }
    }
    // A checkbox or radio has the same value whether checked or not, so its checked state is read
    // instead, as the text "true" or "false".
    EXPECT_EQ(Run("c.type == 'checkbox' || c.type == 'radio' ? "
                  "String(c.checked) : c.value"),
              c.value);
    EXPECT_EQ(Run("log.join()"), c.log);
    if (std::string(c.name) == "indeterminate cleared by a click") {
      EXPECT_EQ(Run("String(c.indeterminate)"), "false");
    }
  }
}

// The list of an open select is drawn over the page, below the select,
// and chosen from with the mouse.
TEST_F(FormControlsTest, SelectListOpensOverThePageAndChoosesByMouse) {
  // The empty div below the select leaves a blank part of the page for the list to cover.
  LoadPage("<div style='padding:10px'><select id=c><option>alpha"
           "<option>beta<option>gamma</select></div>"
           "<div id=under style='height:100px'></div>");
  // A strip 40 pixels high that starts 5 below the select. It must be blank while the list is
  // closed, so any ink found there later belongs to the list.
  litehtml::position select = Border("c");
  // (The theme's shadow may reach a few pixels below the select.)
  litehtml::position below(select.x, select.bottom() + 5, select.width, 40);
  Surface closed = Shot();
  EXPECT_EQ(Inked(closed.get(), below), 0);

  // Worked out once and used for each later click on the select, which stays in place throughout
  // the test.
  auto [x, y] = At("c", 0.5, 0.5);
  Press(x, y);
  Release(x, y);
  // Fatal, because the steps that follow take their points from the bounds of the open list.
  ASSERT_TRUE(view().select_popup().IsOpen());
  EXPECT_EQ(Run("document.activeElement.id"), "c");
  litehtml::position list = view().select_popup().Bounds();
  // The list touches the select's bottom edge and is at least as wide as the select.
  EXPECT_EQ(list.y, select.bottom());
  EXPECT_GE(list.width, select.width);
  Surface open = Shot();
  EXPECT_GT(Inked(open.get(), below), 40);

  // A move over the list is the list's, not the page's.
  Run("window.moves = 0;"
      "document.addEventListener('mousemove', () => ++moves)");
  // Taking off a pixel of border at the top and the bottom leaves three equal rows. With rows of
  // 20 pixels, 2.5 rows down is 50, the middle of the third row, which spans 40 to 60.
  const int item = (list.height - 2) / 3;
  const double third_y = list.y + 1 + item * 2.5;
  handler().HandleMouseMove(Mouse(Type::kMouseMove, list.x + 5, third_y));
  EXPECT_EQ(Run("String(moves)"), "0");
  // Rows are numbered from 0, so 2 is gamma. Moving over the list highlights a row but does not
  // choose it yet.
  EXPECT_EQ(view().select_popup().highlighted(), 2);
  Press(list.x + 5, third_y);
  Release(list.x + 5, third_y);
  EXPECT_FALSE(view().select_popup().IsOpen());
  EXPECT_EQ(Run("c.value"), "gamma");
  // The one pair comes from the choice; opening the list and moving over it fired nothing.
  EXPECT_EQ(Run("log.join()"), "input:c,change:c");

  // Choosing the chosen option again changes nothing; a press outside
  // closes the list and leaves the choice.
  Press(x, y);
  Release(x, y);
  ASSERT_TRUE(view().select_popup().IsOpen());
  list = view().select_popup().Bounds();
  // Picks gamma again. The list has to close without an event, which the log check further down
  // confirms, since the log is not emptied in between.
  Press(list.x + 5, list.y + 1 + item * 2.5);
  Release(list.x + 5, list.y + 1 + item * 2.5);
  Press(x, y);
  Release(x, y);
  // Also proves that picking gamma closed the list: had it still been open, this press on the
  // select would have closed it.
  ASSERT_TRUE(view().select_popup().IsOpen());
  // Near the bottom right corner of the viewport, clear of both the select and its list.
  Press(width_ - 5, height_ - 5);
  Release(width_ - 5, height_ - 5);
  EXPECT_FALSE(view().select_popup().IsOpen());
  // A press on the select with its list open closes it.
  Press(x, y);
  Release(x, y);
  ASSERT_TRUE(view().select_popup().IsOpen());
  // One click must close the list and not open it again, be it on the press or on the release.
  Press(x, y);
  Release(x, y);
  EXPECT_FALSE(view().select_popup().IsOpen());
  // After all these openings and closings the log still holds just the pair from the first choice.
  EXPECT_EQ(Run("c.value + ':' + log.join()"), "gamma:input:c,change:c");

  // The list goes when its select does.
  Press(x, y);
  Release(x, y);
  ASSERT_TRUE(view().select_popup().IsOpen());
  // The popup belongs to the view and not to the element, so removing the select has to close it;
  // no further input is sent before the check.
  Run("c.remove()");
  EXPECT_FALSE(view().select_popup().IsOpen());
}

// A select near the bottom of the viewport opens its list above it.
TEST_F(FormControlsTest, SelectListOpensAboveWhenThereIsNoRoomBelow) {
  // The spacer leaves 40 of the viewport's 300 pixels, and the select itself takes part of them,
  // so four rows do not fit below.
  LoadPage("<div style='height:260px'></div><select id=c><option>a"
           "<option>b<option>c<option>d</select>");
  auto [x, y] = At("c", 0.5, 0.5);
  Press(x, y);
  Release(x, y);
  ASSERT_TRUE(view().select_popup().IsOpen());
  litehtml::position list = view().select_popup().Bounds();
  EXPECT_EQ(list.bottom(), Border("c").y);
}

}  // namespace
}  // namespace blink

namespace blink {
namespace {

// A stylesheet of the web fixtures tools/setup installs.
std::string FixtureFile(const std::string& name) {
  // Finds the source root from this file's own path:
  // "/src/platform/blink/renderer/core/html/forms/x.cc" gives "/src/". If the compiler was given a
  // relative path, the root is relative too and the tests must run from a matching directory. If
  // this file moves, the directory name searched for must change with it.
  std::string here = __FILE__;
  std::string root =
      here.substr(0, here.rfind("platform/blink/renderer/core/html/forms/"));
  std::string path = root + "tests/fixtures/web/node_modules/" + name;
  gchar* text = nullptr;
  // On failure GLib leaves text null, so there is nothing to free. The empty result lets the
  // caller stop with its own assertion.
  if (!g_file_get_contents(path.c_str(), &text, nullptr, nullptr)) {
    ADD_FAILURE() << "no " << path << " (tools/setup installs it)";
    return std::string();
  }
  // Copies up to the first NUL, which is fine for a stylesheet, and does so before the buffer is
  // freed.
  std::string out = text;
  g_free(text);
  return out;
}

// Bootstrap's form classes draw their controls themselves (appearance:
// none and backgrounds): its colours show, the theme's do not.
TEST_F(FormControlsTest, BootstrapFormsDrawTheirOwnControls) {
  const std::string css = FixtureFile("bootstrap/dist/css/bootstrap.min.css");
  // Stops here if the stylesheet could not be read; the colour checks would otherwise fail for a
  // reason that has nothing to do with drawing.
  ASSERT_FALSE(css.empty());
  LoadPage(
      "<div style='padding:12px;width:360px'>"
      "<input class=form-control id=text value='me@example.com'>"
      "<select class='form-select mt-2' id=sel><option>Choose</option>"
      "<option>One</option></select>"
      "<div class=form-check><input class=form-check-input type=checkbox "
      "id=box checked><label class=form-check-label for=box>Checked</label>"
      "</div>"
      "<div class=form-check><input class=form-check-input type=checkbox "
      "id=off></div>"
      "<input type=range class=form-range id=range></div>",
      400, 300, "<style>" + css + "</style>");
  Surface shot = Shot();
  // The checked box is bootstrap's blue (#0d6efd), the unchecked one its
  // white with a grey border.
  litehtml::position box = Border("box");
  // Makes sure that the sample points just inside the left edge really lie within the box.
  ASSERT_GT(box.width, 10);
  // Two pixels in at mid-height is past the border and left of the check mark, so the plain fill
  // colour shows there.
  EXPECT_EQ(PixelAt(shot.get(), box.x + 2, box.y + box.height / 2),
            0x0d6efdu);
  litehtml::position off = Border("off");
  // Three pixels in from both edges is past the border and its rounded corner.
  EXPECT_EQ(PixelAt(shot.get(), off.x + 3, off.y + 3), 0xffffffu);
  // Without its pseudo-element styles the range is still shown, in the
  // theme's look.
  litehtml::position range = Border("range");
  // The class stretches the range over its container: 360 less 12 of padding on each side leaves
  // 336. The theme's own width of 129 would fail.
  EXPECT_GT(range.width, 300);
  // The text field has bootstrap's light grey border and white inside.
  litehtml::position text = Border("text");
  // The top pixel row of the box is the border, sampled at mid-width, away from the rounded
  // corners.
  EXPECT_EQ(PixelAt(shot.get(), text.x + text.width / 2, text.y), 0xdee2e6u);
  // The select shows bootstrap's arrow (a background image) and not the
  // theme's: its right part has ink, but no button face.
  litehtml::position sel = Border("sel");
  // Four pixels in lies in the left padding, before the option's text, so a button face drawn by
  // the theme would show here.
  EXPECT_EQ(PixelAt(shot.get(), sel.x + 4, sel.y + sel.height / 2),
            0xffffffu);
}

}  // namespace
}  // namespace blink

namespace blink {
namespace {

// A form of every kind of control, drawn the way a person sees it,
// against the reference picture beside this file. Set
// KESTRUNE_UPDATE_SCREENSHOTS=1 to write the reference anew after a
// deliberate change, and look at it.
const char kFormPage[] = R"(<div style="padding:10px">
<p><input value="Text field"> <input placeholder="Placeholder">
<input type=password value="secret"></p>
<p><input type=button value="Button"> <input type=submit>
<input type=button value="Disabled" disabled>
<input type=color value="#3366cc"></p>
<p><input type=checkbox> <input type=checkbox checked>
<input type=checkbox disabled> <input type=radio name=r>
<input type=radio name=r checked> <input type=checkbox id=ind></p>
<p><select><option>First option</option><option selected>Second</option>
</select> <select disabled><option>Off</option></select></p>
<p><input type=range> <input type=range value=80 disabled>
<input type=number value=42></p>
<p><progress value=30 max=100></progress> <meter value=0.6></meter>
<meter value=0.5 low=0.6 high=0.8 optimum=0.7></meter></p>
<p><textarea>Some text
two lines</textarea> <input type=search value=find></p>
</div>)";

// Guards the overall look with one picture that holds many controls at once. The viewport size
// given to LoadPage is also the size of the reference image, so changing it requires writing the
// picture anew.
TEST_F(FormControlsTest, FormMatchesItsReference) {
  std::string reference = std::string(__FILE__);
  // Keeps the directory of this source file, so the picture is found next to it and, in update
  // mode, written there.
  reference = reference.substr(0, reference.rfind('/')) +
              "/test_data/form_controls.png";
  LoadPage(kFormPage, 560, 340);
  Run("document.getElementById('ind').indeterminate = true");
  Surface shot = Shot();
  // Being set is enough, whatever the value, so even 0 turns updating on. The picture is written
  // before it is loaded below, so an updating run compares the page with what it has just written.
  if (getenv("KESTRUNE_UPDATE_SCREENSHOTS")) {
    ASSERT_EQ(cairo_surface_write_to_png(shot.get(), reference.c_str()),
              CAIRO_STATUS_SUCCESS);
  }
  Surface ref(cairo_image_surface_create_from_png(reference.c_str()));
  // For a missing or unreadable file cairo returns a surface in an error state and not null, so
  // the status has to be checked and not the pointer.
  ASSERT_EQ(cairo_surface_status(ref.get()), CAIRO_STATUS_SUCCESS)
      << reference;
  // Sizes must agree before the pictures can be compared pixel by pixel.
  ASSERT_EQ(cairo_image_surface_get_width(ref.get()), width_);
  ASSERT_EQ(cairo_image_surface_get_height(ref.get()), height_);
  // Anti-aliasing may differ a little; a missing glyph, bar or box not.
  EXPECT_LT(DifferingPixels(shot.get(), ref.get(), 64), 60)
      << "pixels differing from " << reference;
}

}  // namespace
}  // namespace blink

namespace blink {
namespace {

// The numbers of progress and meter elements, as scripts read and set
// them, and the bar that follows.
TEST_F(FormControlsTest, ProgressAndMeterNumbers) {
  // The expected text is the result joined by commas. Invalid numbers are corrected on reading:
  // with max=-2 the max falls back to 1 and the value 9 is cut to 1. For the meter with min=10 and
  // max=5 the max is raised to 10, which leaves 10 as the one possible value for value, low and
  // high too. A progress bar without a value has the position -1.
  struct Case {
    const char* html;
    const char* expression;
    const char* expected;
  } cases[] = {
      {"<progress id=c></progress>", "[c.value, c.max, c.position]",
       "0,1,-1"},
      {"<progress id=c value=3 max=4></progress>",
       "[c.value, c.max, c.position]", "3,4,0.75"},
      {"<progress id=c value=9 max=-2></progress>", "[c.value, c.max]",
       "1,1"},
      {"<progress id=c value=-3 max=10></progress>", "c.position", "0"},
      {"<progress id=c></progress>",
       "c.value = 0.25; [c.getAttribute('value'), c.position]", "0.25,0.25"},
      {"<progress id=c value=1></progress>", "c.max = 0; [c.max, c.value]",
       "1,1"},
      {"<progress id=c value=1></progress>",
       "try { c.value = Infinity } catch (e) { e.name }", "TypeError"},
      {"<meter id=c></meter>",
       "[c.value, c.min, c.max, c.low, c.high, c.optimum]", "0,0,1,0,1,0.5"},
      {"<meter id=c min=10 max=5 value=20 low=1 high=30></meter>",
       "[c.value, c.min, c.max, c.low, c.high]", "10,10,10,10,10"},
      {"<meter id=c min=0 max=100 low=70 high=40></meter>",
       "[c.low, c.high]", "70,70"},
      {"<meter id=c></meter>", "c.optimum = 0.2; c.getAttribute('optimum')",
       "0.2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    LoadPage(c.html);
    // eval gives the value of the last statement, so a row can first set something and then read
    // it, or use a try block. The text is placed between backticks, so rows may contain quotes but
    // neither backticks nor ${.
    EXPECT_EQ(Run(std::string("String(eval(`") + c.expression + "`))"),
              c.expected);
  }

  LoadPage("<div style='padding:4px'><progress id=c value=0 max=10>"
           "</progress></div>");
  Surface empty = Shot();
  // Changing the property alone must be enough to redraw the bar; the page is not loaded again
  // between the two pictures.
  Run("c.value = 10");
  Surface full = Shot();
  litehtml::position bar = Border("c");
  // The right end of the bar fills when the value reaches max.
  EXPECT_NE(PixelAt(empty.get(), bar.right() - 4, bar.y + bar.height / 2),
            PixelAt(full.get(), bar.right() - 4, bar.y + bar.height / 2));
  // Checks that both elements have their own script interfaces, for one parsed from markup and one
  // created by script.
  EXPECT_EQ(Run("String(c instanceof HTMLProgressElement && "
                "document.createElement('meter') instanceof HTMLMeterElement)"),
            "true");
}

}  // namespace
}  // namespace blink

namespace blink {
namespace {

// A select showing its options (multiple, or a size above 1): rows of
// options in its box, the chosen ones highlighted, chosen by clicks.
TEST_F(FormControlsTest, ListBoxesShowAndChooseTheirOptions) {
  LoadPage("<div style='padding:10px'><select id=c multiple>"
           "<option>one<option>two<option disabled>three<option>four"
           "<option>five</select> <select id=s size=3><option>a<option>b"
           "<option>c</select></div>");
  litehtml::position box = Border("c");
  // Four rows by default, three for size=3.
  EXPECT_GT(box.height, 4 * 15);
  // Together with the lower bound, this puts each of the four rows between 15 and 25 pixels.
  EXPECT_LT(box.height, 4 * 25);
  // Scales three rows up to four. The borders get scaled as well, hence the tolerance: with rows
  // of 18 and borders of 2 in total, 56 * 4 / 3 is about 74.7 against a height of 74.
  EXPECT_NEAR(Border("s").height * 4.0 / 3, box.height, 6);
  // The border takes a pixel at the top and at the bottom, so a height of 74 gives rows of 18.
  const double row = (box.height - 2) / 4.0;
  // A point near the middle of row r, counted from 0, with neither list scrolled. With rows of 18,
  // row 1 gives 2 + 27 = 29 pixels below the top. The row height measured on c serves for s too.
  auto row_point = [&](const std::string& id, int r) {
    litehtml::position b = Border(id);
    return std::pair<double, double>(b.x + 10, b.y + 2 + row * (r + 0.5));
  };
  // Taken while neither list has a chosen option; a select with a size above 1 does not choose its
  // first option by itself.
  Surface before = Shot();
  // The steps build on each other, since the page is loaded just once. After "two", Ctrl on row 3
  // adds four, and Ctrl on row 1 takes two out again, leaving "four". The text after the bar
  // belongs to s, so each row also shows that a click in one list leaves the other alone.
  struct Step {
    const char* id;
    int row;
    bool ctrl;
    const char* selected;  // of c, then of s
    const char* log;
  } steps[] = {
      {"c", 1, false, "two|", "input:c,change:c"},
      {"c", 3, true, "two,four|", "input:c,change:c"},
      // A disabled option takes no click.
      {"c", 2, false, "two,four|", ""},
      {"c", 1, true, "four|", "input:c,change:c"},
      // Without Ctrl, the clicked option alone.
      {"c", 0, false, "one|", "input:c,change:c"},
      {"c", 0, false, "one|", ""},
      {"s", 2, false, "one|c", "input:s,change:s"},
      // Ctrl does not add to a select of one choice.
      {"s", 0, true, "one|a", "input:s,change:s"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.id) + " row " + std::to_string(step.row));
    // Emptied for each step, so the expected log covers that step alone.
    Run("log.length = 0");
    auto [x, y] = row_point(step.id, step.row);
    // Ctrl has to be on the press and the release, and the Press and Release helpers take no
    // modifiers, so the events are sent directly here.
    const int modifiers = step.ctrl ? WebInputEvent::kControlKey : 0;
    handler().HandleMouseMove(Mouse(Type::kMouseMove, x, y));
    handler().HandleMousePress(Mouse(Type::kMouseDown, x, y, modifiers));
    handler().HandleMouseRelease(Mouse(Type::kMouseUp, x, y, modifiers));
    // Lists the texts of the chosen options of each select, joined by commas, with a bar between
    // the two, as in "two,four|".
    EXPECT_EQ(Run("[c, document.getElementById('s')].map(e => [...e.options]"
                  ".filter(o => o.selected).map(o => o.text).join())"
                  ".join('|')"),
              step.selected);
    EXPECT_EQ(Run("log.join()"), step.log);
  }
  // A list box shows its options in place, so none of the clicks may have opened the popup.
  EXPECT_FALSE(view().select_popup().IsOpen());
  // The chosen rows are drawn highlighted.
  Surface after = Shot();
  // Row 0 is "one", the option of c left chosen by the steps and not chosen in the first picture.
  auto [x0, y0] = row_point("c", 0);
  EXPECT_NE(PixelAt(before.get(), static_cast<int>(x0) + 30,
                    static_cast<int>(y0)),
            PixelAt(after.get(), static_cast<int>(x0) + 30,
                    static_cast<int>(y0)));
}

}  // namespace
}  // namespace blink

namespace blink {
namespace {

// accent-color tints the parts that show a choice; auto is the theme's.
TEST_F(FormControlsTest, AccentColourTintsChoices) {
  // The sample points avoid marks and thumbs: the lower left of the checkbox, the left part of the
  // radio's ring, and the filled part of a range whose thumb is at the far end. The progress bar
  // is full, as its value equals the default max of 1. The radio gets its colour from the div
  // around it, because accent-color is inherited.
  struct Case {
    const char* html;
    double fx, fy;  // where, in the control's border box
    uint32_t colour;  // 0: not the accent's
  } cases[] = {
      {"<input id=c type=checkbox checked style='width:20px;height:20px;"
       "accent-color:#c00000'>", 0.2, 0.8, 0xc00000},
      {"<div style='accent-color:#00a000'><input id=c type=radio checked "
       "style='width:20px;height:20px'></div>", 0.15, 0.5, 0x00a000},
      {"<input id=c type=range value=100 style='accent-color:#c00000'>", 0.3,
       0.5, 0xc00000},
      {"<progress id=c value=1 style='accent-color:#c00000'></progress>", 0.5,
       0.5, 0xc00000},
      {"<input id=c type=checkbox checked style='width:20px;height:20px;"
       "accent-color:auto'>", 0.2, 0.8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    LoadPage(std::string("<div style='padding:10px'>") + c.html + "</div>");
    Surface s = Shot();
    auto [x, y] = At("c", c.fx, c.fy);
    // The casts drop the fraction: 0.2 of a 20 pixel box is 3.8, which reads the pixel 3 in from
    // the edge.
    const uint32_t seen = PixelAt(s.get(), static_cast<int>(x),
                                  static_cast<int>(y));
    // A colour of 0 marks the row with accent-color:auto, so black cannot be used as an expected
    // accent. That row looks at the lowest byte, which is blue: it must be above 0xd0, while the
    // red accent of the other rows has 0 there.
    if (c.colour) {
      EXPECT_EQ(seen, c.colour);
    } else {
      // The theme's blue.
      EXPECT_GT(seen & 0xff, 0xd0u) << std::hex << seen;
    }
  }
}

}  // namespace
}  // namespace blink
