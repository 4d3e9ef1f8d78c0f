/*
 * Checks that the binding stores the prototype script gives it, once, and refuses a value that is
 * no object. Each test calls the module's initializer directly, reaches the function through the
 * global `binding`, and then looks at what native code has stored.
 */
#include <string>

#include "gin/converter.h"
#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"
#include "shell/common/gin_helper/event_emitter.h"
#include "shell/common/node_bindings.h"

// Declared here because the module has no header; the symbol is defined where the module is
// registered, and its name ends in the module's name.
extern const ::kestrune::LinkedModule
    kestrune_linked_module_kestrune_browser_event_emitter;

namespace kestrune {
namespace {

class EventEmitterBindingTest : public gin::V8Test {
 protected:
  void TearDown() override {
    // The stored prototype lives outside the fixture, so it would leak into the next test. It is
    // cleared while this test's V8 environment still exists.
    gin_helper::internal::ClearEventEmitterPrototypeForTesting();
    gin::V8Test::TearDown();
  }

  // Loads the module into a new exports object, kept as global `binding`.
  void LoadBinding() {
    v8::HandleScope handle_scope(isolate());
    v8::Local<v8::Object> exports = v8::Object::New(isolate());
    kestrune_linked_module_kestrune_browser_event_emitter.initializer(
        exports, v8::Undefined(isolate()), context(), nullptr);
    ASSERT_TRUE(
        context()
            ->Global()
            ->Set(context(), gin::StringToV8(isolate(), "binding"), exports)
            .FromJust());
  }

  // Whether the stored prototype is the global `expected`.
  bool StoredPrototypeIs(const char* expected) {
    v8::HandleScope handle_scope(isolate());
    if (!gin_helper::internal::HasEventEmitterPrototype())
      return false;
    v8::Local<v8::Value> object = RunScript(expected);
    // Compares identity, not content: two separate empty objects do not match. A script that fails
    // gives an empty handle, which counts as no match.
    return !object.IsEmpty() &&
           gin_helper::internal::GetEventEmitterPrototype(isolate()) == object;
  }
};

TEST_F(EventEmitterBindingTest, HandsThePrototypeOverOnce) {
  EXPECT_STREQ(kestrune_linked_module_kestrune_browser_event_emitter.name,
               "kestrune_browser_event_emitter");
  LoadBinding();
  // Both objects are empty and differ in identity alone, which is what StoredPrototypeIs tells
  // apart.
  ASSERT_FALSE(
      RunScript("globalThis.first = {}; globalThis.second = {};").IsEmpty());
  EXPECT_EQ(RunScriptToString("binding.setEventEmitterPrototype(first)"),
            "undefined");
  EXPECT_TRUE(StoredPrototypeIs("first"));
  EXPECT_EQ(RunScriptToString("binding.setEventEmitterPrototype(second)"),
            "<exception: TypeError: One-time callback was called more than "
            "once>");
  // The refused second call must also leave the first prototype in place.
  EXPECT_TRUE(StoredPrototypeIs("first"));
}

TEST_F(EventEmitterBindingTest, RefusesANonObject) {
  LoadBinding();
  std::string result =
      RunScriptToString("binding.setEventEmitterPrototype(42)");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; the
  // rest of the message is checked separately below.
  EXPECT_EQ(result.rfind("<exception: TypeError: Error processing argument", 0),
            0u)
      << result;
  EXPECT_NE(result.find("conversion failure from number"), std::string::npos)
      << result;
  // The argument fails to convert before the native function runs, so nothing may have been
  // stored.
  EXPECT_FALSE(gin_helper::internal::HasEventEmitterPrototype());
}

}  // namespace
}  // namespace kestrune
