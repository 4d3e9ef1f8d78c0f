// The user's mouse, wheel and keyboard input as the page sees it.

#include "blink/renderer/core/input/event_handler.h"

#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include "blink/public/common/input/web_keyboard_event.h"
#include "blink/public/common/input/web_mouse_event.h"
#include "blink/public/common/input/web_mouse_wheel_event.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "gtest/gtest.h"
#include "ui/events/keycodes/dom/dom_code.h"
#include "ui/events/keycodes/dom/dom_key.h"

namespace blink {
namespace {

using Type = WebInputEvent::Type;

// Records, in order, the events of `kLogged` reaching the document (in
// its capture phase, so events that do not bubble count too).
const char kLogger[] =
    "window.log = [];"
    "for (const t of ['mousedown','mouseup','click','dblclick','focus',"
    "'blur','change','keydown','keypress','keyup','beforeinput','input',"
    "'mouseover','mouseout','mouseenter','mouseleave','contextmenu',"
    "'auxclick','submit'])"
    "  document.addEventListener(t, e => log.push(e.type + ':' +"
    "    (e.target.id || e.target.tagName) +"
    "    (e.inputType !== undefined ? '(' + e.inputType + ')' : '')), true);";

// Each test loads a small page, feeds it made-up mouse, wheel and key events through EventHandler,
// and then asks the page by script what happened. LoadPage must come first, because it lays the
// page out and starts the event log. The helpers then build on one another: Click and Drag begin
// with a Move, and TypeText is a run of Key calls. Log() hands back the recorded events and
// empties the record, so a later call reports just what came after it.
class EventHandlerTest : public PageTest {
 protected:
  // The body has no margin, so small coordinates such as (10, 10) fall on the first block of the
  // page.
  void LoadPage(const std::string& body) {
    Load("<!DOCTYPE html><html><head><style>body{margin:0;font:16px sans}"
         "</style></head><body>" + body + "</body></html>");
    frame().View()->SetViewportSize(800, 600);
    // Events are aimed by coordinates, so boxes must have their places before the first one is
    // sent.
    frame().View()->UpdateLayout();
    // The logger listens on the document in the capture phase, so its entry for an event precedes
    // whatever a handler on the target logs. That is why a test can expect "click:go handler" in
    // that order.
    Run(kLogger);
  }
  EventHandler& handler() { return frame().GetEventHandler(); }

  // The screen position differs from the widget position: (10, 10) in the widget is (110, 210) on
  // the screen, so code reading the wrong pair would land elsewhere.
  static WebMouseEvent Mouse(Type type, int x, int y,
                             WebMouseEvent::Button button =
                                 WebMouseEvent::Button::kLeft,
                             int clicks = 1, int modifiers = 0) {
    WebMouseEvent e(type, modifiers, base::TimeTicks());
    e.SetPositionInWidget(x, y);
    e.SetPositionInScreen(x + 100, y + 200);
    // A move changes no button, so the button argument is ignored for it. A button held during the
    // move is told by the modifiers instead, as Drag does.
    e.button = type == Type::kMouseMove ? WebMouseEvent::Button::kNoButton
                                        : button;
    e.click_count = clicks;
    return e;
  }
  void Move(int x, int y, int modifiers = 0) {
    handler().HandleMouseMove(Mouse(Type::kMouseMove, x, y,
                                    WebMouseEvent::Button::kNoButton, 0,
                                    modifiers));
  }
  // This is one press and one release whatever `clicks` says: the number is just the click count
  // both events carry. A real double click therefore takes two calls, with 1 and then 2, while a
  // single call with 2 shows what the second press does by itself.
  void Click(int x, int y, int clicks = 1, int modifiers = 0,
             WebMouseEvent::Button button = WebMouseEvent::Button::kLeft) {
    // The pointer arrives before it presses, so hover events come ahead of mousedown in the log.
    // The move carries no modifiers, even when the press does.
    Move(x, y);
    handler().HandleMousePress(
        Mouse(Type::kMouseDown, x, y, button, clicks, modifiers));
    handler().HandleMouseRelease(
        Mouse(Type::kMouseUp, x, y, button, clicks, modifiers));
  }
  void Drag(int x0, int y0, int x1, int y1) {
    Move(x0, y0);
    handler().HandleMousePress(Mouse(Type::kMouseDown, x0, y0));
    // The move has to say that the left button is down. EventHandler::ControlMouseDrag, for one,
    // takes a move without that flag as the end of a drag.
    Move(x1, y1, WebInputEvent::kLeftButtonDown);
    handler().HandleMouseRelease(Mouse(Type::kMouseUp, x1, y1));
  }
  // A named key ("Backspace", "Tab"...) or a character, pressed and
  // released, with the text it types.
  void Key(const std::string& key, int modifiers = 0) {
    // Up to three events go out: a raw key down, a kChar if the key types something, and a key up.
    // The last two are copies of the first, so they share its key, code and modifiers.
    WebKeyboardEvent down(Type::kRawKeyDown, modifiers, base::TimeTicks());
    std::u16string text;
    if (key == "Tab") {
      down.dom_key = ui::DomKey::TAB;
      down.dom_code = static_cast<int>(ui::DomCode::TAB);
    } else if (key == "Enter") {
      down.dom_key = ui::DomKey::ENTER;
      down.dom_code = static_cast<int>(ui::DomCode::ENTER);
      // Enter types a carriage return, so it gets a kChar too. Tab, Backspace, the arrows and Home
      // leave the text empty and send just the down and the up.
      text = u"\r";
    } else if (key == "Backspace") {
      down.dom_key = ui::DomKey::BACKSPACE;
      down.dom_code = static_cast<int>(ui::DomCode::BACKSPACE);
    } else if (key == "ArrowLeft") {
      down.dom_key = ui::DomKey::ARROW_LEFT;
    } else if (key == "ArrowDown") {
      down.dom_key = ui::DomKey::ARROW_DOWN;
    } else if (key == "ArrowUp") {
      down.dom_key = ui::DomKey::ARROW_UP;
    } else if (key == "Home") {
      down.dom_key = ui::DomKey::HOME;
    } else {
      // A name not listed above, such as "End", fails here. The assertion returns from this helper
      // alone, before any event is sent, and the test that called it carries on.
      ASSERT_EQ(1u, key.size());
      down.dom_key = ui::DomKey::FromCharacter(key[0]);
      // Among the characters, Space is the one given a physical key code; the others leave that
      // field at its default.
      if (key == " ") down.dom_code = static_cast<int>(ui::DomCode::SPACE);
      text = std::u16string(1, key[0]);
    }
    handler().HandleKeyEvent(down);
    // The text does not depend on the modifiers, so Ctrl+C sends a kChar with "c" as well.
    if (!text.empty()) {
      WebKeyboardEvent ch = down;
      ch.SetType(Type::kChar);
      ch.text[0] = text[0];
      handler().HandleKeyEvent(ch);
    }
    WebKeyboardEvent up = down;
    up.SetType(Type::kKeyUp);
    handler().HandleKeyEvent(up);
  }
  void TypeText(const std::string& text) {
    // The string is taken byte by byte, so this suits ASCII text: a character of several bytes
    // would become several wrong keys.
    for (char c : text) Key(std::string(1, c));
  }
  // splice(0) takes out all entries and returns them, which leaves the log empty for the next
  // stretch. Scripts may also reset it with "log = []", since the logger looks the name up at each
  // event.
  std::string Log() { return Run("log.splice(0).join(' ')"); }
};

// One thing the user or the page does. The mouse kinds use x and y, the rest use the text: kType
// sends it one character at a time, kKey sends it as a single key name, and kScript runs it.
struct Step {
  enum Kind { kClick, kDoubleClick, kRightClick, kMiddleClick, kMove, kType,
              kKey, kScript };
  Step(Kind kind, int x, int y, std::string text = {})
      : kind(kind), x(x), y(y), text(std::move(text)) {}
  Kind kind;
  int x, y;
  std::string text;
};

// A page, what is done to it, and what must follow. The expected log covers everything since the
// page was loaded, or since the last step that ran "log = []", and it must match in full, so an
// extra event fails the case as surely as a missing one.
struct OrderCase {
  const char* name;
  const char* body;
  std::vector<Step> steps;
  const char* expected_log;
  const char* state_script;  // asked afterwards
  const char* expected_state;
};

// The fields are stacked from the top of the page, so a click at y = 10 lands in a and one at y =
// 30 lands in b.
const char kTwoFields[] =
    "<input id=a style='display:block;width:200px;height:20px'>"
    "<input id=b style='display:block;width:200px;height:20px'>";

// The table is built at the first call and kept, so the reference stays good for the loop that
// walks it. Many cases click or move first and then clear the log, so that hover and focus events
// do not crowd out the ones under test.
const std::vector<OrderCase>& OrderCases() {
  // Two cases traced: for "xy" with x refused, x logs keydown, keypress, beforeinput and keyup but
  // no input, while y logs all five, and the value is "y". For the moving pointer, y = 10 is in
  // inner (0 to 40), y = 60 in outer alone (40 to 100) and y = 110 in other. Outer gets a
  // mouseover but no mouseenter on the way, because the pointer was inside it all along.
  static const std::vector<OrderCase> cases = {
      {"a click focuses the field between mousedown and mouseup", kTwoFields,
       {{Step::kClick, 10, 10}},
       "mouseover:a mouseenter:HTML mouseenter:BODY mouseenter:a "
       "mousedown:a focus:a mouseup:a click:a",
       "document.activeElement.id", "a"},
      {"typing offers each edit before making it",
       kTwoFields,
       {{Step::kClick, 10, 10}, {Step::kScript, 0, 0, "log = []"},
        {Step::kType, 0, 0, "h"}},
       "keydown:a keypress:a beforeinput:a(insertText) input:a(insertText) "
       "keyup:a",
       "document.getElementById('a').value", "h"},
      {"a refused edit leaves the value, its keys still go", kTwoFields,
       {{Step::kScript, 0, 0,
         "document.getElementById('a').addEventListener('beforeinput',"
         " e => { if (e.data === 'x') e.preventDefault(); })"},
        {Step::kClick, 10, 10}, {Step::kScript, 0, 0, "log = []"},
        {Step::kType, 0, 0, "xy"}},
       "keydown:a keypress:a beforeinput:a(insertText) keyup:a "
       "keydown:a keypress:a beforeinput:a(insertText) input:a(insertText) "
       "keyup:a",
       "document.getElementById('a').value", "y"},
      {"a cancelled keydown types nothing", kTwoFields,
       {{Step::kScript, 0, 0,
         "document.addEventListener('keydown', e => e.preventDefault())"},
        {Step::kClick, 10, 10}, {Step::kScript, 0, 0, "log = []"},
        {Step::kType, 0, 0, "q"}},
       "keydown:a keyup:a", "document.getElementById('a').value.length", "0"},
      {"backspace deletes backward", kTwoFields,
       {{Step::kClick, 10, 10}, {Step::kType, 0, 0, "ab"},
        {Step::kScript, 0, 0, "log = []"}, {Step::kKey, 0, 0, "Backspace"}},
       "keydown:a beforeinput:a(deleteContentBackward) "
       "input:a(deleteContentBackward) keyup:a",
       "document.getElementById('a').value", "a"},
      {"change comes when focus leaves an edited field, before blur",
       kTwoFields,
       {{Step::kClick, 10, 10}, {Step::kType, 0, 0, "z"},
        {Step::kScript, 0, 0, "log = []"}, {Step::kClick, 10, 30}},
       "mouseout:a mouseleave:a mouseover:b mouseenter:b "
       "mousedown:b change:a blur:a focus:b mouseup:b click:b",
       "[document.activeElement.id, document.getElementById('a').value]", "b,z"},
      {"a double click", "<div id=d style='height:50px'>text</div>",
       {{Step::kMove, 10, 10}, {Step::kScript, 0, 0, "log = []"},
        {Step::kDoubleClick, 10, 10}},
       "mousedown:d mouseup:d click:d mousedown:d mouseup:d click:d "
       "dblclick:d",
       "document.activeElement.tagName", "BODY"},
      {"the pointer moving between boxes",
       "<div id=outer style='height:100px'><div id=inner style='height:40px'>"
       "</div></div><div id=other style='height:40px'></div>",
       {{Step::kMove, 10, 10}, {Step::kScript, 0, 0, "log = []"},
        {Step::kMove, 10, 60}, {Step::kMove, 10, 110}},
       "mouseout:inner mouseleave:inner mouseover:outer "
       "mouseout:outer mouseleave:outer mouseover:other mouseenter:other",
       "[...document.querySelectorAll(':hover')].map(e => e.tagName).join()",
       "HTML,BODY,DIV"},
      {"other buttons", "<div id=d style='height:50px'></div>",
       {{Step::kScript, 0, 0,
         "window.buttons = [];"
         "for (const t of ['mousedown', 'contextmenu', 'auxclick'])"
         "  addEventListener(t, e => buttons.push(e.button))"},
        {Step::kMove, 10, 10}, {Step::kScript, 0, 0, "log = []"},
        {Step::kRightClick, 10, 10}, {Step::kMiddleClick, 10, 10}},
       "mousedown:d contextmenu:d mouseup:d mousedown:d mouseup:d "
       "auxclick:d",
       "buttons.join()", "2,2,1,1"},
      {"disabled controls take no clicks",
       "<button id=btn disabled style='width:100px;height:30px'>x</button>",
       {{Step::kMove, 10, 10}, {Step::kScript, 0, 0, "log = []"},
        {Step::kClick, 10, 10}},
       "mousedown:btn mouseup:btn", "document.activeElement.tagName", "BODY"},
  };
  return cases;
}

TEST_F(EventHandlerTest, DispatchOrder) {
  for (const OrderCase& c : OrderCases()) {
    // The name is added to any failure in this round, which is how a failing row of the table is
    // found.
    SCOPED_TRACE(c.name);
    // Every case loads its own page, so a listener that cancels keydown in one does not reach the
    // next, and the log starts empty.
    LoadPage(c.body);
    for (const Step& s : c.steps) {
      switch (s.kind) {
        case Step::kClick: Click(s.x, s.y); break;
        // The click count goes 1, then 2. Both presses give a mousedown, mouseup and click, and
        // the second one adds the dblclick. The move inside the second Click logs nothing, as the
        // pointer is already there.
        case Step::kDoubleClick:
          Click(s.x, s.y, 1);
          Click(s.x, s.y, 2);
          break;
        case Step::kRightClick:
          Click(s.x, s.y, 1, 0, WebMouseEvent::Button::kRight);
          break;
        case Step::kMiddleClick:
          Click(s.x, s.y, 1, 0, WebMouseEvent::Button::kMiddle);
          break;
        case Step::kMove: Move(s.x, s.y); break;
        case Step::kType: TypeText(s.text); break;
        case Step::kKey: Key(s.text); break;
        case Step::kScript: Run(s.text); break;
      }
    }
    // Log() comes before the state script, so the record is complete and closed by the time the
    // page is asked anything more.
    EXPECT_EQ(c.expected_log, Log());
    EXPECT_EQ(c.expected_state, Run(c.state_script));
  }
}

// Positive tab indexes come first in rising order, with ties in document order: t1 and t1b (1),
// then t2 (2). The elements without a tabindex follow as they stand in the page: a, link, b, ta.
// The field with tabindex -1, the disabled one, the hidden one, the one under display:none and the
// plain span are passed over.
TEST_F(EventHandlerTest, TabFollowsTabIndexOrderAndWraps) {
  LoadPage(
      "<input id=a><a id=link href='#x'>link</a><button id=b>b</button>"
      "<div id=t2 tabindex=2>two</div><div id=t1 tabindex=1>one</div>"
      "<input id=skip tabindex=-1><input id=dis disabled>"
      "<input id=hid type=hidden><div style='display:none'><input id=none>"
      "</div><span>plain</span><textarea id=ta></textarea>"
      "<div id=t1b tabindex=1>one again</div>");
  std::vector<std::string> forward;
  // There are seven stops, so the eighth press shows the wrap back to t1.
  for (int i = 0; i < 8; ++i) {
    Key("Tab");
    forward.push_back(Run("document.activeElement.id"));
  }
  EXPECT_EQ((std::vector<std::string>{"t1", "t1b", "t2", "a", "link", "b",
                                      "ta", "t1"}),
            forward);
  std::vector<std::string> backward;
  // Focus is on t1, the first stop, so the first Shift+Tab wraps the other way to ta, and the next
  // two go on to b and link.
  for (int i = 0; i < 3; ++i) {
    Key("Tab", WebInputEvent::kShiftKey);
    backward.push_back(Run("document.activeElement.id"));
  }
  EXPECT_EQ((std::vector<std::string>{"ta", "b", "link"}), backward);
  // Tabbing into a field selects its text.
  LoadPage("<input id=f value='hello'>");
  Key("Tab");
  EXPECT_EQ("0,5", Run("[document.getElementById('f').selectionStart,"
                       " document.getElementById('f').selectionEnd].join()"));
}

// The value has 16 characters, with "beta" from 6 to 10. Padding and border are zero, so x in the
// widget is also x in the text: 1 falls before the first letter and 399 lies beyond the last one.
TEST_F(EventHandlerTest, MouseSetsCaretAndSelection) {
  LoadPage(
      "<input id=f value='alpha beta gamma' "
      "style='display:block;width:400px;height:24px;padding:0;border:0;"
      "font:16px sans'>");
  Run("var f = document.getElementById('f')");
  const char kSelection[] =
      "[f.selectionStart, f.selectionEnd, f.selectionDirection].join()";
  Click(1, 10);
  EXPECT_EQ("0,0,forward", Run(kSelection));
  Click(399, 10);
  EXPECT_EQ("16,16,forward", Run(kSelection));
  // A double click on "beta" selects it, a triple click everything.
  Run("f.setSelectionRange(7, 7)");
  // A span in the field's font measures "alpha be", which gives an x in the middle of "beta"
  // without relying on fixed glyph widths. The span is removed again, so the page is left as it
  // was.
  std::string caret_x = Run(
      "const probe = document.createElement('span');"
      "probe.style.font = '16px sans'; probe.textContent = 'alpha be';"
      "document.body.appendChild(probe);"
      "const w = probe.getBoundingClientRect().width; probe.remove(); w");
  const int in_beta = static_cast<int>(std::stod(caret_x));
  // One press with a count of 2 is enough to select the word; the 3 below does the same for the
  // whole value.
  Click(in_beta, 10, 2);
  EXPECT_EQ("6,10,forward", Run(kSelection));
  Click(in_beta, 10, 3);
  EXPECT_EQ("0,16,forward", Run(kSelection));
  // Dragging selects from the press to the pointer, backwards too.
  Drag(399, 10, 1, 10);
  EXPECT_EQ("0,16,backward", Run(kSelection));
  // Keys move the caret; Shift extends.
  Click(399, 10);
  // The caret is at 16 after the click, and two steps to the left with Shift give 14,16. The X
  // typed next replaces those last two letters, "ma", which leaves "gamX".
  Key("ArrowLeft", WebInputEvent::kShiftKey);
  Key("ArrowLeft", WebInputEvent::kShiftKey);
  EXPECT_EQ("14,16,backward", Run(kSelection));
  TypeText("X");
  EXPECT_EQ("alpha beta gamX", Run("f.value"));
  Key("Home");
  TypeText("<");
  // Home put the caret at 0 and the typed character moved it on by one, hence the 1.
  EXPECT_EQ("<alpha beta gamX|1", Run("f.value + '|' + f.selectionStart"));
}

// The blocks are stacked, so the clicks at y = 10, 30 and 60 reach ro, max and ta in turn.
TEST_F(EventHandlerTest, TextEntryRespectsTheControl) {
  LoadPage(
      "<input id=ro readonly value=keep style='display:block;height:20px'>"
      "<input id=max maxlength=3 style='display:block;height:20px'>"
      "<textarea id=ta style='display:block;height:60px'></textarea>"
      "<input id=cb type=checkbox style='display:block'>");
  Click(10, 10);
  // Both ways of changing the text are tried on the readonly field, adding and deleting, and
  // neither may touch "keep".
  TypeText("x");
  Key("Backspace");
  EXPECT_EQ("keep", Run("document.getElementById('ro').value"));
  Click(10, 30);
  // The first three letters fit the maxlength; d, e and f are dropped one by one as they are
  // typed.
  TypeText("abcdef");
  EXPECT_EQ("abc", Run("document.getElementById('max').value"));
  Click(10, 60);
  TypeText("a");
  // The key carries a carriage return, but the value must hold a line feed. JSON.stringify makes
  // that visible as \n in the result.
  Key("Enter");
  TypeText("b");
  EXPECT_EQ("\"a\\nb\"",
            Run("JSON.stringify(document.getElementById('ta').value)"));
  // Keys typed on a checkbox type nothing anywhere.
  Run("document.getElementById('cb').focus()");
  // The textarea was the last place typed into, so a key still sent to the old target would show
  // up there.
  TypeText("z");
  EXPECT_EQ("a\nb", Run("document.getElementById('ta').value"));
}

TEST_F(EventHandlerTest, UpAndDownMoveBetweenTheLinesOfATextarea) {
  LoadPage(
      "<textarea id=ta style='display:block;width:300px;height:100px;"
      "font:16px monospace'>one\nlonger two\nthree</textarea>");
  Run("var ta = document.getElementById('ta'); ta.focus()");
  // The lines start at offsets 0, 4 and 15, and the text ends at 20. From 2, ArrowDown keeps
  // column 2 and gives 4 + 2 = 6. From 9, which is column 5, ArrowUp meets a line of three letters
  // and stops at 3. With Shift, 6 stays as the fixed end and the other end goes to 15 + 2 = 17.
  struct {
    size_t caret;
    const char* key;
    int modifiers;
    const char* expected;  // the selection afterwards
  } cases[] = {
      {2, "ArrowDown", 0, "6,6"},      // keeps its column
      {9, "ArrowUp", 0, "3,3"},        // past the shorter line: its end
      {1, "ArrowUp", 0, "0,0"},        // the first line: its start
      {20, "ArrowDown", 0, "20,20"},   // the last line: its end
      {17, "ArrowDown", 0, "20,20"},
      {6, "ArrowDown", WebInputEvent::kShiftKey, "6,17"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " from " + std::to_string(c.caret));
    // The range is set to a single point, so a selection left by the previous row cannot leak into
    // this one.
    Run("ta.setSelectionRange(" + std::to_string(c.caret) + ", " +
        std::to_string(c.caret) + ")");
    Key(c.key, c.modifiers);
    EXPECT_EQ(c.expected, Run("ta.selectionStart + ',' + ta.selectionEnd"));
  }
}

// The log is shared by the steps: the first two checks empty it with Log(), and the later ones
// clear it by script. The order of the steps matters as well, since Space and Enter go to whatever
// the click before them focused.
TEST_F(EventHandlerTest, ActivationByMouseAndKeys) {
  LoadPage(
      "<form id=form action='/go'>"
      "<input id=text style='display:block;height:20px'>"
      "<input id=cb type=checkbox style='display:block;margin:0;"
      "width:20px;height:20px'>"
      "<button id=go style='display:block;height:30px'>Go</button></form>"
      "<a id=link href='/next' style='display:block;height:20px'>next</a>"
      "<select id=sel><option>one<option disabled>two<option>three</select>");
  Run("document.getElementById('go').onclick = () => log.push('handler');"
      "document.getElementById('form').addEventListener('submit',"
      " e => e.preventDefault())");
  // The button's place depends on the heights of the controls above it, so it is asked of the page
  // rather than fixed here. stoi drops any fraction.
  const int button_y =
      std::stoi(Run("document.getElementById('go').getBoundingClientRect().y"));
  Click(10, button_y + 10);
  EXPECT_EQ("mouseover:go mouseenter:HTML mouseenter:BODY mouseenter:form "
            "mouseenter:go mousedown:go focus:go mouseup:go click:go handler "
            "submit:form",
            Log());
  // Space on the focused button clicks it when it comes up; Enter at once.
  Key(" ");
  // The two keys differ in when the click comes: after keyup for Space, but between keydown and
  // keypress for Enter.
  Key("Enter");
  EXPECT_EQ(
      "keydown:go keypress:go keyup:go click:go handler submit:form "
      "keydown:go click:go handler submit:form keypress:go keyup:go",
      Log());
  // A checkbox toggles by click and by Space.
  Click(10, 30);
  EXPECT_EQ("true", Run("document.getElementById('cb').checked"));
  // The click just made has focused the checkbox, so Space goes to it and turns it off again.
  Key(" ");
  EXPECT_EQ("false", Run("document.getElementById('cb').checked"));
  // Enter in a field submits its form through the default button.
  Click(10, 10);
  TypeText("q");
  Run("log = []");
  // The q was typed but not yet committed, so change comes first. The form is then submitted by a
  // click on its button, which is why the button's own handler runs, and the field gets its
  // keypress after all that.
  Key("Enter");
  EXPECT_EQ("keydown:text change:text click:go handler submit:form "
            "keypress:text keyup:text",
            Log());
  // A link asks the frame to navigate.
  Run("document.getElementById('form').onsubmit = null");
  const int link_y = std::stoi(
      Run("document.getElementById('link').getBoundingClientRect().y"));
  Click(5, link_y + 5);
  // back() on an empty list is undefined, so the test stops here if no navigation was asked for.
  ASSERT_FALSE(client().navigations.empty());
  // The href is relative, and the client must be given the full address it resolves to.
  EXPECT_EQ("https://example.test/next", client().navigations.back());
  // A select moves by the keys over enabled options.
  Run("document.getElementById('sel').focus(); log = []");
  // From "one" the key skips the disabled "two" and lands on "three".
  Key("ArrowDown");
  EXPECT_EQ("three", Run("document.getElementById('sel').value"));
  // Nothing enabled lies below "three", so this press changes nothing.
  Key("ArrowDown");
  Key("Home");
  EXPECT_EQ("one", Run("document.getElementById('sel').value"));
  // Three keys were pressed and two of them moved the choice, so the middle keydown and keyup
  // stand alone, without input or change. The empty brackets come from the logger, which prints
  // inputType whenever it is defined, even when it is blank.
  EXPECT_EQ("keydown:sel input:sel() change:sel keyup:sel keydown:sel "
            "keyup:sel keydown:sel input:sel() change:sel keyup:sel",
            Log());
}

// The inner box lies at y = 50 to 150 and can scroll by 160 - 100 = 60. The outer one is 200 high
// with 550 of content, so y = 80 is over the inner box at first and y = 500 is below both.
TEST_F(EventHandlerTest, WheelScrollsInnermostThenDocument) {
  LoadPage(
      "<div id=outer style='overflow:auto;height:200px'>"
      "<div style='height:50px'></div>"
      "<div id=inner style='overflow:auto;height:100px'>"
      "<div style='height:160px'></div></div>"
      "<div style='height:400px'></div></div>"
      "<div style='height:2000px'></div>");
  Run("window.scrolls = [];"
      "for (const id of ['outer', 'inner'])"
      "  document.getElementById(id).addEventListener('scroll',"
      "    () => scrolls.push(id));"
      "window.addEventListener('scroll', () => scrolls.push('window'))");
  auto wheel = [&](int x, int y, float dy) {
    WebMouseWheelEvent e(Type::kMouseWheel, 0, base::TimeTicks());
    e.SetPositionInWidget(x, y);
    // The event counts downward scrolling as negative, so the sign is turned here and the tests
    // can write a positive number for down. The result of the call is true when a listener
    // cancelled the wheel.
    e.delta_y = -dy;
    return handler().HandleWheel(e);
  };
  const char kOffsets[] =
      "[document.getElementById('inner').scrollTop,"
      " document.getElementById('outer').scrollTop, scrollY].join()";
  wheel(10, 80, 40);
  EXPECT_EQ("40,0,0", Run(kOffsets));
  // The inner box is already at 40, so it uses 20 of the 100 and stops at its limit of 60. The
  // other 80 are not passed on to the outer box.
  wheel(10, 80, 100);  // the inner one can go only 60 more
  EXPECT_EQ("60,0,0", Run(kOffsets));
  // Now the inner box has no room left at the start of the event, so the whole 100 goes to the
  // outer one.
  wheel(10, 80, 100);
  EXPECT_EQ("60,100,0", Run(kOffsets));
  wheel(10, 500, 30);  // outside both
  EXPECT_EQ("60,100,30", Run(kOffsets));
  // Scroll events wait for this call. The inner box moved twice but reports once, and the order is
  // that in which the three first moved.
  frame().View()->DispatchFrameEvents();
  EXPECT_EQ("inner,outer,window", Run("scrolls.join()"));
  // A listener that cancels the wheel keeps everything where it is; a
  // passive one (the default on the window) cannot.
  Run("addEventListener('wheel', e => e.preventDefault());");
  // The listener on the window is passive, so its preventDefault has no effect: the call returns
  // false and the document goes from 30 to 60.
  EXPECT_FALSE(wheel(10, 500, 30));
  EXPECT_EQ("60,100,60", Run(kOffsets));
  Run("document.getElementById('outer').addEventListener('wheel',"
      " e => e.preventDefault())");
  // The listener on an element is not passive by default, so this one does cancel, and all three
  // offsets stay put.
  EXPECT_TRUE(wheel(10, 80, -30));
  EXPECT_EQ("60,100,60", Run(kOffsets));
  // The keys scroll the document when nothing focused takes them.
  Run("document.getElementById('outer').remove()");
  // The document stood at 60, and one press of the arrow moves it by 40 to 100.
  Key("ArrowDown");
  EXPECT_EQ("100", Run("scrollY"));
}

TEST_F(EventHandlerTest, HoverAndActiveFollowThePointer) {
  LoadPage(
      "<style>#b:hover{background:rgb(0,0,255)}"
      "#b:active{background:rgb(255,0,0)}</style>"
      "<div id=b style='height:50px'></div>");
  const char kState[] =
      "[document.getElementById('b').matches(':hover'),"
      " document.getElementById('b').matches(':active')].join()";
  Move(10, 10);
  EXPECT_EQ("true,false", Run(kState));
  // Press and release are sent apart here, not through Click, so that the state can be read while
  // the button is down.
  handler().HandleMousePress(Mouse(Type::kMouseDown, 10, 10));
  EXPECT_EQ("true,true", Run(kState));
  // Both rules match and weigh the same, so the later one, for :active, sets the colour.
  EXPECT_EQ("rgb(255, 0, 0)",
            Run("getComputedStyle(document.getElementById('b'))"
                ".backgroundColor"));
  handler().HandleMouseRelease(Mouse(Type::kMouseUp, 10, 10));
  // The box is 50 high, so y = 100 is outside it.
  Move(10, 100);
  EXPECT_EQ("false,false", Run(kState));
  // The pointer goes back in first, so that leaving the widget has a hover to clear.
  Move(10, 10);
  WebMouseEvent leave(Type::kMouseLeave, 0, base::TimeTicks());
  handler().HandleMouseLeave(leave);
  EXPECT_EQ("false,false", Run(kState));
}

TEST_F(EventHandlerTest, FocusVisibleFollowsHowFocusCame) {
  LoadPage(
      "<button id=b style='display:block;width:100px;height:30px'>b</button>"
      "<input id=i style='display:block;width:100px;height:30px'>");
  // The answer has three parts: the focused element, whether it matches :focus-visible, and how
  // many elements in the page do. The count catches a ring left behind on an element that lost
  // focus.
  const char kState[] =
      "(() => { const f = document.activeElement; return (f.id || f.tagName)"
      " + ':' + f.matches(':focus-visible') + ':' +"
      " document.querySelectorAll(':focus-visible').length; })()";
  // A click on a button focuses it without a ring; a click into a field
  // shows where typing goes.
  Click(10, 10);
  EXPECT_EQ("b:false:0", Run(kState));
  Click(10, 40);
  EXPECT_EQ("i:true:1", Run(kState));
  // The keyboard always shows it.
  Key("Tab", WebInputEvent::kShiftKey);
  EXPECT_EQ("b:true:1", Run(kState));
  Run("document.activeElement.blur()");
  EXPECT_EQ("BODY:false:0", Run(kState));
}

// The font is named so that the canvas below can measure the very text the page draws, and pointer
// positions are worked out from those widths.
TEST_F(EventHandlerTest, TheMouseSelectsThePagesText) {
  LoadPage("<p id=one style='margin:0;font:20px DejaVu Sans'>alpha bravo charlie</p>"
           "<p id=two style='margin:0;font:20px DejaVu Sans'>echo <b>foxtrot</b> golf</p>");
  Run("window.copied = 0; document.addEventListener('copy', () => copied++);");
  // Where a text's prefix ends on its line, as the font measures it.
  auto x = [&](const std::string& prefix) {
    // The width is rounded in the page, so the text that comes back is a whole number for stoi.
    return std::stoi(Run("(() => { const c = document.createElement('canvas').getContext('2d');"
                         " c.font = \"20px 'DejaVu Sans'\"; return Math.round(c.measureText('" +
                         prefix + "').width); })()"));
  };
  // The rows run in order on one page and lean on each other: the shift+click extends from the
  // start of the selection that the drag left. Its result, "bravo charlieec", joins the two
  // paragraphs with no line break between them.
  struct Case {
    const char* name;
    std::function<void()> gesture;
    const char* selected;
  };
  // The lines at y = 12 and 36.
  const Case kCases[] = {
      {"a drag over two words",
       [&] { Drag(x("alpha ") + 2, 12, x("alpha bravo charlie") + 5, 12); }, "bravo charlie"},
      {"shift+click extends to the next paragraph",
       [&] { Click(x("ec") + 2, 36, 1, WebInputEvent::kShiftKey); }, "bravo charlieec"},
      {"a double click selects a word", [&] { Click(x("alpha bravo ch"), 12, 2); }, "charlie"},
      {"a double click inside an inline element", [&] { Click(x("echo fox"), 36, 2); }, "foxtrot"},
      {"a triple click selects the paragraph", [&] { Click(x("ec"), 36, 3); }, "echo foxtrot golf"},
      {"a press below all text lets go", [&] { Click(400, 400); }, ""},
  };
  for (const Case& c : kCases) {
    // The gestures are closures, so the text is measured when the row is built, or run, against
    // the page loaded above.
    c.gesture();
    EXPECT_EQ(c.selected, Run("String(getSelection())")) << c.name;
  }
  // Ctrl+C copies (a copy event first) only when something is selected.
  Key("c", WebInputEvent::kControlKey);
  Run("getSelection().selectAllChildren(document.getElementById('two'))");
  // The last gesture left nothing selected, so the first Ctrl+C fired no copy event. This one has
  // the second paragraph selected, which makes the count 1.
  Key("c", WebInputEvent::kControlKey);
  EXPECT_EQ("1", Run("copied"));
}

}  // namespace
}  // namespace blink
