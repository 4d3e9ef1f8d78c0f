/*
 * Checks the blink converters from the script side: a source string is evaluated in a live V8
 * context, the result goes to one converter, and the output fields are compared with a table row.
 * Outputs are preset to odd values such as -1, 7 or 9, so that a field the converter leaves alone
 * can be told from one it wrote. Conversions to JS are compared as strings or JSON text, or read
 * back by a script through a global. The fixture supplies the context and the helpers, and it
 * clears the clipboard that the edit-flag test installs for the thread.
 */
#include "shell/common/gin_converters/blink_converter.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"
#include "ui/base/clipboard/test_support/test_clipboard.h"
#include "ui/events/keycodes/dom/keycode_converter.h"

namespace kestrune {
namespace {

using Type = blink::WebInputEvent::Type;
using Button = blink::WebMouseEvent::Button;

// Takes the isolate and context from gin::V8Test and adds the script helpers. A test opens a
// HandleScope before it uses them, because the locals they return need a live scope and are
// released with it.
class BlinkConverterTest : public gin::V8Test {
 protected:
  // The clipboard is registered for the thread and not for the test, so the registration is
  // cleared here. Otherwise the clipboard made by ContextMenuRecords would still answer in later
  // tests on the same thread.
  void TearDown() override {
    ui::Clipboard::SetClipboardForCurrentThread(nullptr);
    gin::V8Test::TearDown();
  }

  // Evaluates a source string and returns its value. An empty handle, which V8 gives for a script
  // that fails, is reported together with the source but still returned. Object literals in the
  // tables stand in parentheses because a leading brace would open a block.
  v8::Local<v8::Value> Run(std::string_view source) {
    v8::Local<v8::Value> value = RunScript(source);
    EXPECT_FALSE(value.IsEmpty()) << source;
    return value;
  }

  // Stores the value as the global `v` and stringifies it in script, so the set of keys and their
  // order are checked along with the values. The next call overwrites the global.
  std::string Json(v8::Local<v8::Value> value) {
    context()
        ->Global()
        ->Set(context(), gin::StringToV8(isolate(), "v"), value)
        .Check();
    return RunScriptToString("JSON.stringify(v)");
  }
};

// Takes the whole array by reference, so a change of its length stops the test from compiling. The
// string ends at the first zero, which is why the fourth unit must stay zero even after three
// units of text.
std::u16string Text(const char16_t (&text)[4]) {
  return std::u16string(text);
}

TEST_F(BlinkConverterTest, InputEventTypes) {
  v8::HandleScope scope(isolate());
  // Values outside the enumeration, up to the ends of the int range, are
  // no types.
  constexpr int kMax = std::numeric_limits<int>::max();
  // The extremes catch arithmetic on the raw value: a lookup that adds 1 to turn -1 into index 0
  // would overflow at kMax unless it checks the range first.
  constexpr int kMin = std::numeric_limits<int>::min();
  struct Named {
    const char* name;
    int value;
  } named[] = {
      {"undefined", -1},   {"mouseDown", 0},
      {"mouseWheel", 6},   {"rawKeyDown", 7},
      {"keyDown", 8},      {"keyUp", 9},
      {"char", 10},        {"touchStart", 29},
      {"pointerDown", 34}, {"pointerCausedUaAction", 39},
      {"undefined", -2},   {"undefined", 40},
      {"undefined", kMax}, {"undefined", kMin},
  };
  // These rows pin names to numbers, which the round trip below cannot do: two names swapped in a
  // table shared by both directions would still lead back to their own values.
  for (const Named& n : named) {
    SCOPED_TRACE(n.name);
    EXPECT_EQ(
        n.name,
        gin::V8ToString(isolate(), ConvertWebInputEventTypeToJS(
                                       isolate(), static_cast<Type>(n.value))));
  }
  // Every value has a name, and each name leads back to its value.
  for (int value = -1; value <= 39; ++value) {
    SCOPED_TRACE(value);
    v8::Local<v8::Value> name =
        ConvertWebInputEventTypeToJS(isolate(), static_cast<Type>(value));
    // The preset is a valid type, so a converter that returned true without writing could pass for
    // one value of the loop at most.
    Type type = Type::kMouseMove;
    ASSERT_TRUE(ConvertWebInputEventTypeFromJS(isolate(), name, &type));
    EXPECT_EQ(value, static_cast<int>(type));
  }

  // Names are exact: case counts.
  const char* kNotTypes[] = {"'keydown'", "'MouseDown'", "''",  "'char '",
                             "8",         "null",        "({})"};
  // A refused value must leave the output as it was, so kMouseMove has to survive. 'char ' shows
  // that names are not trimmed, and 8 shows that a type's number is not taken in place of its
  // name.
  for (const char* source : kNotTypes) {
    SCOPED_TRACE(source);
    Type type = Type::kMouseMove;
    EXPECT_FALSE(ConvertWebInputEventTypeFromJS(isolate(), Run(source), &type));
    EXPECT_EQ(Type::kMouseMove, type);
  }

  // The answer is -1 for a value that is no object, a missing "type" and an unknown one alike.
  // Object.create puts "type" on the prototype, so an inherited property counts too and 'char'
  // gives 10.
  struct Case {
    const char* source;
    int expected;
  } cases[] = {
      {"'mouseDown'", -1},      {"({})", -1},
      {"({type: 'nope'})", -1}, {"({type: 'KeyUp'})", -1},
      {"({type: 'keyUp'})", 9}, {"Object.create({type: 'char'})", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(c.expected,
              static_cast<int>(GetWebInputEventType(isolate(), Run(c.source))));
  }
}

TEST_F(BlinkConverterTest, Modifiers) {
  v8::HandleScope scope(isolate());
  // Each name yields its own entry without merging: 'cmd' and 'meta' are both bit 8 and give {8,
  // 8}. The last two rows show that neither a string nor an array-like object passes for an array.
  struct Case {
    const char* source;
    bool ok;
    std::vector<int> expected;
  } cases[] = {
      {"['shift', 'CMD']", true, {1, 8}},
      {"['cmd', 'meta']", true, {8, 8}},
      {"['Control', 'ctrl', 'COMMAND']", true, {2, 2, 8}},
      {"['alt', 'capsLock', 'isAutoRepeat', 'isKeypad', 'Left', "
       "'leftButtonDown', 'middleButtonDown', 'numLock', 'right', "
       "'rightButtonDown']",
       true,
       {4, 512, 32, 16, 2048, 64, 128, 1024, 4096, 256}},
      {"[]", true, {}},
      {"['shift', 'bogus']", false, {}},
      {"['shift', 1]", false, {}},
      {"['isComposing']", false, {}},
      {"'shift'", false, {}},
      {"({0: 'shift', length: 1})", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // The one preset element shows both outcomes: success replaces the old content, even with an
    // empty list, and failure keeps it, even when 'shift' was read before the bad name.
    std::vector<int> modifiers = {-1};
    EXPECT_EQ(c.ok,
              ConvertModifiersFromJS(isolate(), Run(c.source), &modifiers));
    EXPECT_EQ(c.ok ? c.expected : std::vector<int>{-1}, modifiers);
  }

  // A bit comes out under one lower-case name: 8 reads "meta", although 'cmd', 'command' and
  // 'meta' all lead to it on the way in. 5 is 4 + 1 and lists alt before shift, because the order
  // is that of the names and not of the bits. 16384 has no name and is dropped.
  struct ToJs {
    int modifiers;
    const char* expected;
  } to_js[] = {
      {5, "[\"alt\",\"shift\"]"},
      {8, "[\"meta\"]"},
      {16384, "[]"},
      {64, "[\"leftbuttondown\"]"},
      {0x1FFF,
       "[\"alt\",\"capslock\",\"control\",\"isautorepeat\",\"iskeypad\","
       "\"left\",\"leftbuttondown\",\"meta\",\"middlebuttondown\","
       "\"numlock\",\"right\",\"rightbuttondown\",\"shift\"]"},
  };
  for (const ToJs& c : to_js) {
    SCOPED_TRACE(c.modifiers);
    EXPECT_EQ(c.expected, Json(ConvertModifiersToJS(isolate(), c.modifiers)));
  }
}

TEST_F(BlinkConverterTest, InputEventFromJs) {
  v8::HandleScope scope(isolate());
  // A bit that no row sets, so an event that kept its old modifiers can be told from one that
  // received an empty list, which stores 0.
  constexpr int kBefore = 1024;
  // 'SHIFT' and 'Cmd' combine to 1 | 8 = 9, while 'cmd' and 'meta' are the same bit and give 8,
  // not 16: the list is merged with OR and not summed.
  struct Case {
    const char* source;
    bool ok;
    Type type;
    int modifiers;
  } cases[] = {
      {"({type: 'mouseDown'})", true, Type::kMouseDown, kBefore},
      {"({type: 'keyDown', modifiers: ['SHIFT', 'Cmd']})", true, Type::kKeyDown,
       9},
      {"({type: 'keyDown', modifiers: ['cmd', 'meta']})", true, Type::kKeyDown,
       8},
      {"({type: 'char', modifiers: []})", true, Type::kChar, 0},
      // A bad list is ignored; the event keeps the modifiers it had.
      {"({type: 'char', modifiers: ['shift', 'nope']})", true, Type::kChar,
       kBefore},
      {"({type: 'char', modifiers: 'shift'})", true, Type::kChar, kBefore},
      {"({type: 'keydown', modifiers: ['shift']})", false, Type::kUndefined,
       kBefore},
      {"({modifiers: ['shift']})", false, Type::kUndefined, kBefore},
      {"'keyDown'", false, Type::kUndefined, kBefore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // A mouse record serves as the concrete event behind the WebInputEvent base. It starts with a
    // null time stamp, so the last check shows that a successful conversion stamps the event and a
    // failed one does not.
    blink::WebMouseEvent event(Type::kUndefined, kBefore, base::TimeTicks());
    EXPECT_EQ(c.ok,
              ConvertWebInputEventFromJS(isolate(), Run(c.source), &event));
    EXPECT_EQ(c.type, event.GetType());
    EXPECT_EQ(c.modifiers, event.GetModifiers());
    EXPECT_EQ(c.ok, !event.TimeStamp().is_null());
  }
}

TEST_F(BlinkConverterTest, KeyboardEventFromJs) {
  v8::HandleScope scope(isolate());
  // What the fields hold before the conversion.
  const std::u16string kOldText = u"?";
  constexpr int kOldDomKey = 0x7FFF;
  // The codes and the key describe a key of the US layout, while the text comes from the keyCode
  // string as given. So 'a' with Shift has the key "A" but the text "a", and 'A' without Shift has
  // the key "a" but the text "A". For '?' the added Shift joins the Control from the list: 2 | 1 =
  // 3.
  struct Case {
    const char* source;
    bool ok;
    int key_code;
    const char* code;
    const char* key;  // nullptr: the DOM key keeps its old value.
    std::u16string text;
    int modifiers;
  } cases[] = {
      // Only rawKeyDown and char carry text.
      {"({type: 'keyDown', keyCode: 'a'})", true, 65, "KeyA", "a", kOldText, 0},
      {"({type: 'keyUp', keyCode: 'Enter'})", true, 13, "Enter", "Enter",
       kOldText, 0},
      {"({type: 'char', keyCode: 'a'})", true, 65, "KeyA", "a", u"a", 0},
      {"({type: 'char', keyCode: 'a', modifiers: ['shift']})", true, 65, "KeyA",
       "A", u"a", 1},
      {"({type: 'rawKeyDown', keyCode: 'A'})", true, 65, "KeyA", "a", u"A", 0},
      // A key named by a word types its character.
      {"({type: 'rawKeyDown', keyCode: 'Space'})", true, 32, "Space", " ", u" ",
       0},
      {"({type: 'char', keyCode: 'Enter'})", true, 13, "Enter", "Enter", u"\r",
       0},
      {"({type: 'char', keyCode: 'num5'})", true, 101, "Numpad5", "5", u"5", 0},
      // Shifted characters bring Shift.
      {"({type: 'char', keyCode: 'Plus'})", true, 187, "Equal", "+", u"+", 1},
      {"({type: 'char', keyCode: '+'})", true, 187, "Equal", "+", u"+", 1},
      {"({type: 'char', keyCode: '?', modifiers: ['control']})", true, 191,
       "Slash", "?", u"?", 3},
      // Keys without a character type their name, cut to three units.
      {"({type: 'char', keyCode: 'Home'})", true, 36, "Home", "Home", u"Hom",
       0},
      {"({type: 'char', keyCode: 'F5'})", true, 116, "F5", "F5", u"F5", 0},
      {"({type: 'char', keyCode: 'Fooo'})", true, 0, "", nullptr, u"Foo", 0},
      {"({type: 'char', keyCode: '\\u00e9'})", true, 0, "", nullptr, u"\u00e9",
       0},
      {"({type: 'keyDown'})", false, 0, "", nullptr, kOldText, 0},
      {"({type: 'keyDown', keyCode: 65})", false, 0, "", nullptr, kOldText, 0},
      {"({type: 'keydown', keyCode: 'a'})", false, 0, "", nullptr, kOldText, 0},
  };
  // An unknown name such as 'Fooo' is no error: the key code is 0, the DOM key keeps its old value
  // and the text is still cut from the name. A missing or numeric "keyCode" does fail, and then
  // the text stays as it was.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    blink::WebKeyboardEvent event;
    event.dom_key = kOldDomKey;
    // One old unit is enough, as the rest of both arrays is zero in a new event: Text() reads "?"
    // back when the converter has not written them.
    event.text[0] = event.unmodified_text[0] = kOldText[0];
    EXPECT_EQ(c.ok,
              ConvertWebKeyboardEventFromJS(isolate(), Run(c.source), &event));
    EXPECT_EQ(c.key_code, event.windows_key_code);
    // Comparing code strings instead of numbers makes a failure name the key. An event without a
    // known key has the empty code string.
    EXPECT_EQ(c.code, ui::KeycodeConverter::DomCodeToCodeString(
                          static_cast<ui::DomCode>(event.dom_code)));
    if (c.key) {
      EXPECT_EQ(c.key, ui::KeycodeConverter::DomKeyToKeyString(
                           ui::DomKey(event.dom_key)));
    } else {
      EXPECT_EQ(kOldDomKey, event.dom_key);
    }
    EXPECT_EQ(c.text, Text(event.text));
    EXPECT_EQ(c.text, Text(event.unmodified_text));
    // 'Home' stores H, o and m; the fourth unit is the terminator that lets the array be read as a
    // string.
    EXPECT_EQ(0, event.text[3]);
    // The failing rows make no statement about the modifiers, so these are compared on success
    // only.
    if (c.ok) {
      EXPECT_EQ(c.modifiers, event.GetModifiers());
    }
  }
}

TEST_F(BlinkConverterTest, InputEventToJs) {
  v8::HandleScope scope(isolate());
  // The bits add up to 1 + 32 + 16384 = 16417, which "_modifiers" repeats unchanged. 16384 shows
  // up as isComposing but has no modifier name, so the list holds two entries.
  blink::WebKeyboardEvent key(Type::kKeyDown, 1 | 32 | 16384,
                              base::TimeTicks());
  key.dom_code = static_cast<int>(ui::DomCode::US_Q);
  key.dom_key = 'Q';
  const char kKey[] =
      "{\"type\":\"keyDown\",\"key\":\"Q\",\"code\":\"KeyQ\","
      "\"isAutoRepeat\":true,\"isComposing\":true,\"shift\":true,"
      "\"control\":false,\"alt\":false,\"meta\":false,\"location\":0,"
      "\"_modifiers\":16417,\"modifiers\":[\"isautorepeat\",\"shift\"]}";
  EXPECT_EQ(kKey, Json(ConvertWebKeyboardEventToJS(isolate(), key)));
  // Any keyboard type picks the keyboard form.
  EXPECT_EQ(kKey, Json(ConvertWebInputEventToJS(isolate(), key)));

  blink::WebMouseEvent mouse(Type::kMouseMove, 64, base::TimeTicks());
  EXPECT_EQ(
      "{\"type\":\"mouseMove\",\"modifiers\":[\"leftbuttondown\"],"
      "\"_modifiers\":64}",
      Json(ConvertWebInputEventToJS(isolate(), mouse)));
  // A record that is no keyboard event never reads as one.
  mouse.SetType(Type::kChar);
  EXPECT_EQ(
      "{\"type\":\"char\",\"modifiers\":[\"leftbuttondown\"],"
      "\"_modifiers\":64}",
      Json(ConvertWebInputEventToJS(isolate(), mouse)));

  // The keypad bit (16) wins over left (2048), and left wins over right (4096): 16 | 2048 gives 3
  // and 2048 | 4096 gives 1.
  struct Location {
    int modifiers;
    int location;
  } locations[] = {
      {0, 0}, {16, 3}, {2048, 1}, {4096, 2}, {16 | 2048, 3}, {2048 | 4096, 1},
  };
  for (const Location& c : locations) {
    SCOPED_TRACE(c.modifiers);
    // Control, Alt and Meta (2, 4 and 8) are set in each round to show that they do not disturb
    // the location. Shift is left out, so the last of the four booleans must be false.
    key.SetModifiers(c.modifiers | 2 | 4 | 8);
    context()
        ->Global()
        ->Set(context(), gin::StringToV8(isolate(), "k"),
              ConvertWebKeyboardEventToJS(isolate(), key))
        .Check();
    EXPECT_EQ(std::to_string(c.location) + " true true true false",
              RunScriptToString("`${k.location} ${k.control} ${k.alt} "
                                "${k.meta} ${k.shift}`"));
  }
}

// The limits for a JS double that does not fit into a float: 1e300 is finite but too large and
// becomes kFloatMax, while Infinity stays infinite.
constexpr float kFloatMax = std::numeric_limits<float>::max();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

TEST_F(BlinkConverterTest, MouseEventFromJs) {
  v8::HandleScope scope(isolate());
  // Button names are read in any case. The optional numbers behave in two ways: an absent or
  // non-numeric globalX or globalY becomes 0, while the movement and click count keep the preset 7
  // unless the value is a whole number in int range. So 1.5 and 2147483648, one above the largest
  // int, both leave 7.
  struct Case {
    const char* source;
    bool ok;
    float x, y;
    Button button;
    float global_x, global_y;
    int movement_x, movement_y, click_count;
  } cases[] = {
      {"({type: 'mouseDown', x: 10, y: 20})", true, 10, 20, Button::kLeft, 0, 0,
       7, 7, 7},
      {"({type: 'mouseUp', x: 1.5, y: -2, button: 'RIGHT', globalX: 3, "
       "globalY: '4', movementX: 5, movementY: 1.5, clickCount: 2})",
       true, 1.5, -2, Button::kRight, 3, 0, 5, 7, 2},
      {"({type: 'mouseMove', x: 0, y: 0, button: 'Middle', movementY: -3, "
       "clickCount: 2147483648})",
       true, 0, 0, Button::kMiddle, 0, 0, 7, -3, 7},
      // Numbers beyond the float range saturate.
      {"({type: 'mouseMove', x: 1e300, y: -1e39, globalX: Infinity})", true,
       kFloatMax, -kFloatMax, Button::kLeft, kInfinity, 0, 7, 7, 7},
      // An unknown button is the left one.
      {"({type: 'mouseDown', x: 0, y: 0, button: 'back'})", true, 0, 0,
       Button::kLeft, 0, 0, 7, 7, 7},
      {"({type: 'mouseDown', x: 0, y: 0, button: 2})", true, 0, 0,
       Button::kLeft, 0, 0, 7, 7, 7},
      // "x" and "y" are both required; neither is stored without the other.
      {"({type: 'mouseDown', x: 10})", false, -1, -1, Button::kNoButton, -1, -1,
       7, 7, 7},
      {"({type: 'mouseDown', x: '1', y: 2})", false, -1, -1, Button::kNoButton,
       -1, -1, 7, 7, 7},
      {"({type: 'mousedown', x: 1, y: 2})", false, -1, -1, Button::kNoButton,
       -1, -1, 7, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    blink::WebMouseEvent event;
    // Both positions start at -1, so a screen position of 0 in a successful row was written by the
    // converter and is not left over from construction.
    event.SetPositionInWidget(-1, -1);
    event.SetPositionInScreen(-1, -1);
    event.movement_x = event.movement_y = event.click_count = 7;
    EXPECT_EQ(c.ok,
              ConvertWebMouseEventFromJS(isolate(), Run(c.source), &event));
    EXPECT_EQ(gfx::PointF(c.x, c.y), event.PositionInWidget());
    EXPECT_EQ(gfx::PointF(c.global_x, c.global_y), event.PositionInScreen());
    // The failing rows expect kNoButton, the value of a new record: without both "x" and "y" the
    // button is not set to its default, left.
    EXPECT_EQ(c.button, event.button);
    EXPECT_EQ(c.movement_x, event.movement_x);
    EXPECT_EQ(c.movement_y, event.movement_y);
    EXPECT_EQ(c.click_count, event.click_count);
  }
}

TEST_F(BlinkConverterTest, MouseWheelEventFromJs) {
  v8::HandleScope scope(isolate());
  using ui::ScrollGranularity;
  // Unlike the screen position of a mouse event, a wheel number that is absent or of the wrong
  // kind keeps what it held: wheelTicksY is the string '2' and stays 9. The units are chosen
  // afresh on success: pixels by default, precise pixels on request, and pages when canScroll is
  // false.
  struct Case {
    const char* source;
    bool ok;
    float delta_x, delta_y, ticks_x, ticks_y, ratio_x, ratio_y;
    ScrollGranularity units;
    int modifiers;
  } cases[] = {
      {"({type: 'mouseWheel', x: 0, y: 0, deltaX: 3, deltaY: -4.5, "
       "wheelTicksX: 1, wheelTicksY: '2', accelerationRatioX: 0.5, "
       "hasPreciseScrollingDeltas: true})",
       true, 3, -4.5, 1, 9, 0.5, 9, ScrollGranularity::kScrollByPrecisePixel,
       0},
      {"({type: 'mouseWheel', x: 0, y: 0})", true, 9, 9, 9, 9, 9, 9,
       ScrollGranularity::kScrollByPixel, 0},
      // Pages: Control no longer zooms.
      {"({type: 'mouseWheel', x: 0, y: 0, canScroll: false, "
       "modifiers: ['control']})",
       true, 9, 9, 9, 9, 9, 9, ScrollGranularity::kScrollByPage, 0},
      {"({type: 'mouseWheel', x: 0, y: 0, canScroll: false, "
       "hasPreciseScrollingDeltas: 1, modifiers: ['control', 'shift']})",
       true, 9, 9, 9, 9, 9, 9, ScrollGranularity::kScrollByPage, 1},
      {"({type: 'mouseWheel', x: 0, y: 0, canScroll: true, "
       "modifiers: ['control']})",
       true, 9, 9, 9, 9, 9, 9, ScrollGranularity::kScrollByPixel, 2},
      {"({type: 'mouseWheel', y: 0, deltaX: 3})", false, 9, 9, 9, 9, 9, 9,
       ScrollGranularity::kScrollByLine, 0},
  };
  // With canScroll false the Control bit is taken out of the event, so ['control', 'shift'] goes
  // in as 3 and ends as 1. With canScroll true it stays, and the row expects 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    blink::WebMouseWheelEvent event;
    event.delta_x = event.delta_y = event.wheel_ticks_x = event.wheel_ticks_y =
        event.acceleration_ratio_x = event.acceleration_ratio_y = 9;
    // No successful row expects lines, so a unit that was not written shows up. In the failing row
    // "x" is missing, and neither deltaX nor the units are stored.
    event.delta_units = ScrollGranularity::kScrollByLine;
    EXPECT_EQ(c.ok, ConvertWebMouseWheelEventFromJS(isolate(), Run(c.source),
                                                    &event));
    EXPECT_EQ(c.delta_x, event.delta_x);
    EXPECT_EQ(c.delta_y, event.delta_y);
    EXPECT_EQ(c.ticks_x, event.wheel_ticks_x);
    EXPECT_EQ(c.ticks_y, event.wheel_ticks_y);
    EXPECT_EQ(c.ratio_x, event.acceleration_ratio_x);
    EXPECT_EQ(c.ratio_y, event.acceleration_ratio_y);
    EXPECT_EQ(c.units, event.delta_units);
    EXPECT_EQ(c.modifiers, event.GetModifiers());
  }
}

// NaN is not equal to itself, so the row that expects it needs the isnan branch in the loop below.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST_F(BlinkConverterTest, DeviceEmulationParamsFromJs) {
  v8::HandleScope scope(isolate());
  using blink::mojom::EmulatedScreenType;
  // A size needs whole numbers, so a width of 1.5 leaves the old 1 by 1, but a view position is
  // rounded: x 1.5, y 2 becomes (2, 2). A view position with one coordinate missing counts as
  // absent. A screenPosition that is no string, such as 5, is ignored, and the scale is still
  // read. A value that is no object fails as a whole.
  struct Case {
    const char* source;
    bool ok;
    EmulatedScreenType screen_type;
    gfx::Size screen_size;
    std::optional<gfx::Point> view_position;
    float device_scale_factor;
    gfx::Size view_size;
    float scale;
  } cases[] = {
      {"({screenPosition: 'Mobile', scale: 2})",
       true,
       EmulatedScreenType::kMobile,
       {1, 1},
       std::nullopt,
       9,
       {1, 1},
       2},
      {"({screenPosition: 'DESKTOP'})",
       true,
       EmulatedScreenType::kDesktop,
       {1, 1},
       std::nullopt,
       9,
       {1, 1},
       9},
      // An unknown position fails at once; nothing after it is read.
      {"({screenPosition: 'tablet', scale: 2})",
       false,
       EmulatedScreenType::kMobile,
       {1, 1},
       std::nullopt,
       9,
       {1, 1},
       9},
      {"({screenPosition: 5, scale: 3})",
       true,
       EmulatedScreenType::kMobile,
       {1, 1},
       std::nullopt,
       9,
       {1, 1},
       3},
      {"({viewPosition: {x: 1}})",
       true,
       EmulatedScreenType::kMobile,
       {1, 1},
       std::nullopt,
       9,
       {1, 1},
       9},
      {"({screenSize: {width: 10, height: 20}, viewPosition: {x: 1.5, y: 2}, "
       "deviceScaleFactor: 1.5, viewSize: {width: 3, height: 4}, scale: 0.5})",
       true,
       EmulatedScreenType::kMobile,
       {10, 20},
       gfx::Point(2, 2),
       1.5,
       {3, 4},
       0.5},
      {"({deviceScaleFactor: NaN, scale: -1e40})",
       true,
       EmulatedScreenType::kMobile,
       {1, 1},
       std::nullopt,
       kNaN,
       {1, 1},
       -kFloatMax},
      {"({screenSize: {width: 1.5, height: 2}, deviceScaleFactor: '2'})",
       true,
       EmulatedScreenType::kMobile,
       {1, 1},
       std::nullopt,
       9,
       {1, 1},
       9},
      {"'mobile'",
       false,
       EmulatedScreenType::kMobile,
       {1, 1},
       std::nullopt,
       9,
       {1, 1},
       9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    blink::DeviceEmulationParams params;
    // As the type starts out mobile, the 'Mobile' row cannot show that the name is applied; the
    // 'DESKTOP' row does, and it also shows that case is ignored.
    params.screen_type = EmulatedScreenType::kMobile;
    params.screen_size = params.view_size = gfx::Size(1, 1);
    params.device_scale_factor = params.scale = 9;
    EXPECT_EQ(c.ok, ConvertDeviceEmulationParamsFromJS(isolate(), Run(c.source),
                                                       &params));
    EXPECT_EQ(c.screen_type, params.screen_type);
    EXPECT_EQ(c.screen_size, params.screen_size);
    EXPECT_EQ(c.view_position, params.view_position);
    if (std::isnan(c.device_scale_factor)) {
      EXPECT_TRUE(std::isnan(params.device_scale_factor));
    } else {
      EXPECT_EQ(c.device_scale_factor, params.device_scale_factor);
    }
    EXPECT_EQ(c.view_size, params.view_size);
    EXPECT_EQ(c.scale, params.scale);
  }
}

TEST_F(BlinkConverterTest, ContextMenuRecords) {
  v8::HandleScope scope(isolate());
  // Indexed by the enumerator's number. The last entry is for 7, one past the named types, which
  // falls back to the same "none" as 0.
  const char* kMediaTypes[] = {"none",   "image", "video",  "audio",
                               "canvas", "file",  "plugin", "none"};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kMediaTypes[i],
              gin::V8ToString(
                  isolate(),
                  ConvertContextMenuMediaTypeToJS(
                      isolate(),
                      static_cast<blink::mojom::ContextMenuDataMediaType>(i))));
  }

  using blink::mojom::FormControlType;
  // 32 and -1 are cast to show that a number without a name ends as "none", just like the empty
  // optional. Two enumerators share the name "select-list", so the string does not always lead
  // back to one type.
  struct FormCase {
    std::optional<FormControlType> type;
    const char* name;
  } form_cases[] = {
      {FormControlType::kButtonButton, "button-button"},
      {FormControlType::kButtonSelectList, "select-list"},
      {FormControlType::kSelectList, "select-list"},
      {FormControlType::kInputDatetimeLocal, "input-datetime-local"},
      {FormControlType::kInputTelephone, "input-telephone"},
      {FormControlType::kTextArea, "text-area"},
      {std::nullopt, "none"},
      {static_cast<FormControlType>(32), "none"},
      {static_cast<FormControlType>(-1), "none"},
  };
  for (const FormCase& c : form_cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.name, gin::V8ToString(isolate(), ConvertFormControlTypeToJS(
                                                     isolate(), c.type)));
  }

  // This clipboard answers for the thread from here on. The test keeps a plain pointer to change
  // its contents, and TearDown removes the registration.
  ui::TestClipboard* clipboard = ui::TestClipboard::CreateForCurrentThread();
  // canPaste needs both bit 16 and some format in the copy-paste buffer. The first two rows differ
  // in the buffer alone, and the last has a full buffer without the bit. Bit 128 has no key in the
  // object, so its row is false throughout.
  struct EditCase {
    int flags;
    bool clipboard_has_data;
    const char* expected;
  } edit_cases[] = {
      {16, false,
       "{\"canUndo\":false,\"canRedo\":false,\"canCut\":false,\"canCopy\":"
       "false,"
       "\"canPaste\":false,\"canDelete\":false,\"canSelectAll\":false,"
       "\"canEditRichly\":false}"},
      {16, true,
       "{\"canUndo\":false,\"canRedo\":false,\"canCut\":false,\"canCopy\":"
       "false,"
       "\"canPaste\":true,\"canDelete\":false,\"canSelectAll\":false,"
       "\"canEditRichly\":false}"},
      {128, true,
       "{\"canUndo\":false,\"canRedo\":false,\"canCut\":false,\"canCopy\":"
       "false,"
       "\"canPaste\":false,\"canDelete\":false,\"canSelectAll\":false,"
       "\"canEditRichly\":false}"},
      {1 | 2 | 4 | 8 | 32 | 64 | 256, true,
       "{\"canUndo\":true,\"canRedo\":true,\"canCut\":true,\"canCopy\":true,"
       "\"canPaste\":false,\"canDelete\":true,\"canSelectAll\":true,"
       "\"canEditRichly\":true}"},
  };
  for (const EditCase& c : edit_cases) {
    SCOPED_TRACE(c.flags);
    clipboard->SetTypes(ui::ClipboardBuffer::kCopyPaste,
                        c.clipboard_has_data
                            ? std::vector<std::u16string>{u"text/plain"}
                            : std::vector<std::u16string>{});
    // The primary selection is not the clipboard.
    clipboard->SetTypes(ui::ClipboardBuffer::kSelection, {u"text/plain"});
    EXPECT_EQ(c.expected, Json(ConvertEditFlagsToJS(isolate(), c.flags)));
  }

  // Each bit sets exactly its own name.
  struct MediaFlag {
    int bit;
    const char* name;
  } media_flags[] = {
      {1, "inError"},
      {2, "isPaused"},
      {4, "isMuted"},
      {8, "isLooping"},
      {16, "canSave"},
      {32, "hasAudio"},
      {64, "canToggleControls"},
      {128, "isControlsVisible"},
      {256, "canPrint"},
      {512, "canRotate"},
      {1024, "canShowPictureInPicture"},
      {2048, "isShowingPictureInPicture"},
      {4096, "canLoop"},
  };
  // A mask of 0 still yields the full set of keys. Their order is that of the object and not of
  // the bits: isLooping is bit 8, the fourth, but comes sixth.
  EXPECT_EQ(
      "inError,isPaused,isMuted,canSave,hasAudio,isLooping,isControlsVisible,"
      "canToggleControls,canPrint,canRotate,canShowPictureInPicture,"
      "isShowingPictureInPicture,canLoop",
      [&] {
        context()
            ->Global()
            ->Set(context(), gin::StringToV8(isolate(), "f"),
                  ConvertMediaFlagsToJS(isolate(), 0))
            .Check();
        return RunScriptToString("Object.keys(f).join()");
      }());
  for (const MediaFlag& flag : media_flags) {
    SCOPED_TRACE(flag.name);
    context()
        ->Global()
        ->Set(context(), gin::StringToV8(isolate(), "f"),
              ConvertMediaFlagsToJS(isolate(), flag.bit))
        .Check();
    EXPECT_EQ(flag.name,
              RunScriptToString("Object.keys(f).filter(k => f[k]).join()"));
  }
}

TEST_F(BlinkConverterTest, CacheStatistics) {
  v8::HandleScope scope(isolate());
  // A count of 2^32 + 5 keeps its low 32 bits and reads 5, and 0xFFFFFFFF reads 4294967295 and not
  // -1, so the count is unsigned. The size 2^53 is the end of the range in which a double holds
  // each whole number, so it must come out exact. Groups that are not filled in are expected with
  // zeros.
  blink::WebCacheResourceTypeStats stats;
  // count, size, live, decoded, purged, purgeable.
  stats.images = {(1ull << 32) + 5, 1ull << 53, 7, 8, 9, 10};
  stats.scripts = {1, 2, 3, 4, 0, 0};
  stats.fonts = {0xFFFFFFFFull, 0, 0, 0, 0, 0};
  const std::string kEmpty = "{\"count\":0,\"size\":0,\"liveSize\":0}";
  // Three keys each: the other counters stay inside the renderer.
  EXPECT_EQ(
      "{\"images\":{\"count\":5,\"size\":9007199254740992,\"liveSize\":7},"
      "\"scripts\":{\"count\":1,\"size\":2,\"liveSize\":3},"
      "\"cssStyleSheets\":" + kEmpty + ",\"xslStyleSheets\":" + kEmpty +
      ",\"fonts\":{\"count\":4294967295,\"size\":0,\"liveSize\":0},"
      "\"other\":" + kEmpty + "}",
      Json(ConvertWebCacheResourceTypeStatsToJS(isolate(), stats)));
}

TEST_F(BlinkConverterTest, ReferrerPolicies) {
  v8::HandleScope scope(isolate());
  using network::mojom::ReferrerPolicy;
  // Indexed by the policy's number. The last entry is for 9, one past the named policies, and
  // shows the fallback to "no-referrer".
  const char* kNames[] = {"unsafe-url",
                          "default",
                          "no-referrer-when-downgrade",
                          "no-referrer",
                          "origin",
                          "no-referrer",  // 5 has no name of its own.
                          "strict-origin-when-cross-origin",
                          "same-origin",
                          "strict-origin",
                          "no-referrer"};
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kNames[i],
              gin::V8ToString(isolate(),
                              ConvertReferrerPolicyToJS(
                                  isolate(), static_cast<ReferrerPolicy>(i))));
  }

  // Apart from case the whole string must match: a trailing space is refused, and so is the number
  // 8, although 8 is the value of strict-origin.
  struct Case {
    const char* source;
    bool ok;
    ReferrerPolicy expected;
  } cases[] = {
      {"'strict-origin'", true, ReferrerPolicy::kStrictOrigin},
      {"'STRICT-ORIGIN'", true, ReferrerPolicy::kStrictOrigin},
      {"'Unsafe-Url'", true, ReferrerPolicy::kAlways},
      {"'no-referrer'", true, ReferrerPolicy::kNever},
      {"'origin-when-cross-origin'", false, {}},
      {"'strict-origin '", false, {}},
      {"''", false, {}},
      {"8", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // The preset has no name of its own, so no accepted string can produce it, and finding it
    // after a failure shows that the output was not written.
    ReferrerPolicy policy = ReferrerPolicy::kOriginWhenCrossOrigin;
    EXPECT_EQ(c.ok,
              ConvertReferrerPolicyFromJS(isolate(), Run(c.source), &policy));
    EXPECT_EQ(c.ok ? c.expected : ReferrerPolicy::kOriginWhenCrossOrigin,
              policy);
  }

  // GURL puts the scheme and host in lower case, drops port 80 as the default for http and
  // resolves "..", so /a/../b is already /b when the converter reads it.
  blink::mojom::Referrer referrer{GURL("HTTP://Example.COM:80/a/../b"),
                                  ReferrerPolicy::kOriginWhenCrossOrigin};
  EXPECT_EQ("{\"url\":\"http://example.com/b\",\"policy\":\"no-referrer\"}",
            Json(ConvertMojomReferrerToJS(isolate(), referrer)));
}

TEST_F(BlinkConverterTest, MenuSourceTypes) {
  v8::HandleScope scope(isolate());
  // These names are matched exactly, unlike those of the referrer policies, so 'touchmenu' and
  // 'Mouse' are refused. The expected number counts in the successful rows only.
  struct Case {
    const char* source;
    bool ok;
    int expected;
  } cases[] = {
      {"'none'", true, 0},
      {"'mouse'", true, 1},
      {"'keyboard'", true, 2},
      {"'touch'", true, 3},
      {"'touchMenu'", true, 4},
      {"'longPress'", true, 5},
      {"'longTap'", true, 6},
      {"'touchHandle'", true, 7},
      {"'stylus'", true, 8},
      {"'adjustSelection'", true, 9},
      {"'adjustSelectionReset'", true, 10},
      {"'touchmenu'", false, 0},
      {"'Mouse'", false, 0},
      {"''", false, 0},
      {"1", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // No row expects -5, so a failed conversion that wrote a default of 0 would be noticed.
    ui::MenuSourceType type = static_cast<ui::MenuSourceType>(-5);
    EXPECT_EQ(c.ok,
              ConvertMenuSourceTypeFromJS(isolate(), Run(c.source), &type));
    EXPECT_EQ(c.ok ? c.expected : -5, static_cast<int>(type));
  }
}

TEST_F(BlinkConverterTest, CloneableMessages) {
  v8::HandleScope scope(isolate());
  mojo::CloneableMessage message;
  // An assertion, because the rest of the test reads the message. The Map is there since JSON
  // would reduce it to an empty object; here it has to come back with a working get().
  ASSERT_TRUE(ConvertCloneableMessageFromJS(
      isolate(), Run("({a: [1, 'x'], b: new Map([[1, 2]])})"), &message));
  context()
      ->Global()
      ->Set(context(), gin::StringToV8(isolate(), "m"),
            ConvertCloneableMessageToJS(isolate(), message))
      .Check();
  EXPECT_EQ("1,x 2", RunScriptToString("`${m.a} ${m.b.get(1)}`"));

  // Must be in place before the failing call: it catches the exception that the serializer throws,
  // so none stays pending in the isolate, and keeps it for the check of its text below.
  v8::TryCatch try_catch(isolate());
  EXPECT_FALSE(
      ConvertCloneableMessageFromJS(isolate(), Run("(() => 1)"), &message));
  ASSERT_TRUE(try_catch.HasCaught());
  EXPECT_EQ("Error: An object could not be cloned.",
            gin::V8ToString(
                isolate(),
                try_catch.Exception()->ToString(context()).ToLocalChecked()));
}

}  // namespace
}  // namespace kestrune
