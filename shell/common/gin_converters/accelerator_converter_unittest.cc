/*
 * Runs small scripts through the accelerator converter and compares the resulting key, modifiers,
 * shifted character and log output with tables of expected values. The fixture swaps in a log
 * handler for the length of each test, so warnings become part of the expected result. Two further
 * tests pin down how accelerators compare with each other and the exact JSON of the click event
 * object.
 */
#include "shell/common/gin_converters/accelerator_converter.h"

#include <string>
#include <vector>

#include "base/logging.h"
#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"
#include "ui/events/event_constants.h"

namespace kestrune {
namespace {

// The log handler is a plain function pointer and can carry no state, so it finds the running
// fixture's list here. Null outside a test.
std::vector<std::string>* g_logs = nullptr;

// Stores each message as "SEVERITY: text", the form the tables below use. Returning true tells the
// logging library that the message is dealt with, so expected warnings stay out of the test
// output.
bool CaptureLogs(logging::LogSeverity severity,
                 const char*,
                 int,
                 size_t start,
                 const std::string& message) {
  if (g_logs) {
    // start is where the text begins after the file and line prefix. Dropping the prefix and the
    // trailing newlines keeps the expected strings independent of where the message was logged.
    std::string text = message.substr(start);
    while (!text.empty() && text.back() == '\n')
      text.pop_back();
    g_logs->push_back(std::string(logging::LogSeverityName(severity)) + ": " +
                      text);
  }
  return true;
}

class AcceleratorConverterTest : public gin::V8Test {
 protected:
  void SetUp() override {
    gin::V8Test::SetUp();
    // Saved before the swap so that TearDown can put back whatever handler was installed, not just
    // clear it.
    previous_handler_ = logging::GetLogMessageHandler();
    g_logs = &logs_;
    logging::SetLogMessageHandler(&CaptureLogs);
  }
  void TearDown() override {
    // The handler goes back before the pointer is cleared, the reverse of SetUp. logs_ dies with
    // the fixture, so g_logs must not outlive it.
    logging::SetLogMessageHandler(previous_handler_);
    g_logs = nullptr;
    gin::V8Test::TearDown();
  }

  std::vector<std::string> logs_;

 private:
  logging::LogMessageHandlerFunction previous_handler_ = nullptr;
};

constexpr int kShift = ui::EF_SHIFT_DOWN;
constexpr int kCtrl = ui::EF_CONTROL_DOWN;
constexpr int kAlt = ui::EF_ALT_DOWN;
constexpr int kCmd = ui::EF_COMMAND_DOWN;
constexpr int kAltGr = ui::EF_ALTGR_DOWN;

TEST_F(AcceleratorConverterTest, Parsing) {
  struct Case {
    const char* source;  // A script giving the value.
    bool ok;
    int key_code;
    int modifiers;
    char16_t shifted_char;  // 0 for none.
    std::vector<std::string> logs;
  } cases[] = {
      {"'CommandOrControl+Q'", true, 81, kCtrl, 0, {}},
      {"'Command+H'", true, 72, kCmd, 0, {}},
      {"'Super+Alt+Option+F5'", true, 0x74, kCmd | kAlt, 0, {}},
      {"'AltGr+E'", true, 69, kAltGr, 0, {}},
      // The plus key, named or shifted, brings Shift with it.
      {"'Ctrl+Shift+Plus'", true, 187, kCtrl | kShift, u'+', {}},
      {"'Ctrl+Plus'", true, 187, kCtrl | kShift, u'+', {}},
      {"'CommandOrControl+Plus'", true, 187, kCtrl | kShift, u'+', {}},
      {"'Ctrl+Shift+='", true, 187, kCtrl | kShift, 0, {}},
      {"'Ctrl+='", true, 187, kCtrl, 0, {}},
      {"'Shift+?'", true, 191, kShift, u'?', {}},
      // Case, order and spaces around tokens do not matter.
      {"'ctrl+a'", true, 65, kCtrl, 0, {}},
      {"'CTRL+A'", true, 65, kCtrl, 0, {}},
      {"' Ctrl \\t+  A '", true, 65, kCtrl, 0, {}},
      {"'A+Ctrl'", true, 65, kCtrl, 0, {}},
      // With two keys the last wins.
      {"'Ctrl+A+B'", true, 66, kCtrl, 0, {}},
      // An unknown token before the key is logged and skipped...
      {"'Ctrl+Foo+A'",
       true,
       65,
       kCtrl,
       0,
       {"WARNING: Invalid accelerator token: Foo"}},
      // ...after it, it takes the key's place and the whole string fails.
      {"'Ctrl+A+Foo'",
       false,
       0,
       0,
       0,
       {"WARNING: Invalid accelerator token: Foo",
        "WARNING: Ctrl+A+Foo doesn't contain a valid key"}},
      {"'Ctrl+'",
       false,
       0,
       0,
       0,
       {"WARNING: Ctrl+ doesn't contain a valid key"}},
      {"'Ctrl++'",
       false,
       0,
       0,
       0,
       {"WARNING: Ctrl++ doesn't contain a valid key"}},
      {"'Ctrl+Shift'",
       false,
       0,
       0,
       0,
       {"WARNING: Ctrl+Shift doesn't contain a valid key"}},
      {"''", false, 0, 0, 0, {"WARNING:  doesn't contain a valid key"}},
      // Non-ASCII text fails before any token is looked at.
      {"'Ctrl+\\u00e9+Foo'",
       false,
       0,
       0,
       0,
       {"ERROR: The accelerator string can only contain ASCII characters, "
        "invalid string: \"Ctrl+\xC3\xA9+Foo\""}},
      // Only strings are parsed.
      {"65", false, 0, 0, 0, {}},
      {"({toString() { return 'Ctrl+A'; }})", false, 0, 0, 0, {}},
      {"null", false, 0, 0, 0, {}},
  };
  v8::HandleScope scope(isolate());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // The list is shared by all cases, so messages from the previous one have to go.
    logs_.clear();
    v8::Local<v8::Value> value = RunScript(c.source);
    ASSERT_FALSE(value.IsEmpty());
    // The accelerator starts with a key, a modifier and a shifted character that no case expects.
    // A failed parse must leave all three alone, and a successful one must overwrite them:
    // 'Ctrl+=' expects no shifted character, so a leftover 'x' would show up.
    ui::Accelerator accelerator(ui::VKEY_ESCAPE, ui::EF_FUNCTION_DOWN);
    accelerator.shifted_char = u'x';
    // ASSERT rather than EXPECT, because the checks below depend on which way the conversion went.
    ASSERT_EQ(c.ok, ConvertAcceleratorFromJS(isolate(), value, &accelerator));
    // Compares the number and order of messages too; cases with an empty list require silence.
    EXPECT_EQ(c.logs, logs_);
    if (!c.ok) {
      // Left as it was.
      EXPECT_EQ(ui::VKEY_ESCAPE, accelerator.key_code());
      EXPECT_EQ(ui::EF_FUNCTION_DOWN, accelerator.modifiers());
      EXPECT_EQ(u'x', accelerator.shifted_char);
      continue;
    }
    EXPECT_EQ(c.key_code, accelerator.key_code());
    EXPECT_EQ(c.modifiers, accelerator.modifiers());
    EXPECT_EQ(ui::Accelerator::KeyState::PRESSED, accelerator.key_state());
    // The table writes 0 for "none", while the accelerator holds an empty optional, so 0 is mapped
    // to nullopt before comparing.
    EXPECT_EQ(
        c.shifted_char ? std::optional<char16_t>(c.shifted_char) : std::nullopt,
        accelerator.shifted_char);
  }
}

TEST_F(AcceleratorConverterTest, Ordering) {
  using ui::Accelerator;
  // The shifted character and flags outside Shift, Control, Alt, Command,
  // Function and AltGr do not take part.
  Accelerator plus(ui::VKEY_OEM_PLUS, kCtrl | kShift);
  plus.shifted_char = u'+';
  Accelerator equals(ui::VKEY_OEM_PLUS,
                     kCtrl | kShift | ui::EF_LEFT_MOUSE_BUTTON);
  EXPECT_TRUE(plus == equals);
  // Neither may sort before the other, or the ordering would disagree with == and an ordered
  // container could hold both.
  EXPECT_FALSE(plus < equals || equals < plus);

  // Each row sets one field against a less important one. A with Control sorts before the next key
  // without modifiers, so the key code outranks modifiers; Z pressed sorts before A released, so
  // the key state outranks the key code.
  struct Case {
    Accelerator smaller;
    Accelerator larger;
  } cases[] = {
      {Accelerator(ui::VKEY_A, kCtrl),
       Accelerator(static_cast<ui::KeyboardCode>(ui::VKEY_A + 1), 0)},
      {Accelerator(ui::VKEY_A, kShift), Accelerator(ui::VKEY_A, kCtrl)},
      {Accelerator(ui::VKEY_Z, kAltGr),
       Accelerator(ui::VKEY_A, 0, Accelerator::KeyState::RELEASED)},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.smaller < c.larger);
    EXPECT_FALSE(c.larger < c.smaller);
    EXPECT_FALSE(c.smaller == c.larger);
  }
}

TEST_F(AcceleratorConverterTest, EventFromFlags) {
  struct Case {
    int flags;
    const char* json;
  } cases[] = {
      {0,
       R"({"shiftKey":false,"ctrlKey":false,"altKey":false,"metaKey":false,)"
       R"("triggeredByAccelerator":true})"},
      {kShift | kCtrl | kAlt | kCmd,
       R"({"shiftKey":true,"ctrlKey":true,"altKey":true,"metaKey":true,)"
       R"("triggeredByAccelerator":true})"},
      // Any mouse button makes it a click.
      {ui::EF_LEFT_MOUSE_BUTTON | kCtrl,
       R"({"shiftKey":false,"ctrlKey":true,"altKey":false,"metaKey":false,)"
       R"("triggeredByAccelerator":false})"},
      {ui::EF_FORWARD_MOUSE_BUTTON,
       R"({"shiftKey":false,"ctrlKey":false,"altKey":false,"metaKey":false,)"
       R"("triggeredByAccelerator":false})"},
      // Lock keys are no modifiers of the event.
      {ui::EF_CAPS_LOCK_ON | kAltGr,
       R"({"shiftKey":false,"ctrlKey":false,"altKey":false,"metaKey":false,)"
       R"("triggeredByAccelerator":true})"},
  };
  for (const Case& c : cases) {
    v8::HandleScope handle_scope(isolate());
    v8::Local<v8::Object> event = CreateEventFromFlags(isolate(), c.flags);
    // JSON.stringify writes string keys in the order they were added, so this comparison fixes the
    // property order of CreateEventFromFlags as well as the values.
    EXPECT_EQ(gin::V8ToString(
                  isolate(),
                  v8::JSON::Stringify(context(), event).ToLocalChecked()),
              c.json)
        << c.flags;
  }
}

}  // namespace
}  // namespace kestrune
