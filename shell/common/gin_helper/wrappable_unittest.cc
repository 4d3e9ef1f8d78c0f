/*
 * Exercises the one-field wrapper model mostly from script: construction, argument errors,
 * destroy(), the "_init" hook, collection and native deletion. TestWindow is the sample class, and
 * its static counters show how many native objects exist and how often attaching finished. The
 * fixture zeroes the counters, registers the constructor and publishes it as a global, so scripts
 * can use `new TestWindow(...)`. TwoFields follows gin's own model, for checking that code for one
 * model leaves wrappers of the other alone.
 */
#include "shell/common/gin_helper/wrappable.h"

#include <string>

#include "gin/converter.h"
#include "gin/object_template_builder.h"
#include "gin/test_support/v8_test.h"
#include "gin/wrappable.h"
#include "gtest/gtest.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/destroyable.h"
#include "shell/common/gin_helper/object_template_builder.h"
#include "shell/common/gin_helper/wrappable_base.h"

namespace gin_helper {
namespace {

class TestWindow : public Wrappable<TestWindow> {
 public:
  // Static, so it can be read after the objects are gone. The constructor raises it and the
  // destructor lowers it, while after_init_count only rises.
  static int live_count;
  static int after_init_count;

  explicit TestWindow(std::string title) : title_(std::move(title)) {
    ++live_count;
  }
  ~TestWindow() override { --live_count; }

  // Runs for `new TestWindow(title)` after the title has been converted; a failed conversion
  // throws first and no window is made. Once attached, the window belongs to its wrapper:
  // collecting that deletes it.
  static void New(Arguments* args, std::string title) {
    auto* window = new TestWindow(std::move(title));
    window->InitFromConstructorCall(args);
  }

  // `prototype` is the whole constructor template. The methods go on its PrototypeTemplate(), so
  // instances share them. SetConstructor() calls this before it registers the template.
  static void BuildPrototype(v8::Isolate* isolate,
                             v8::Local<v8::FunctionTemplate> prototype) {
    prototype->SetClassName(gin::StringToV8(isolate, "TestWindow"));
    Destroyable::MakeDestroyable(isolate, prototype);
    ObjectTemplateBuilder(isolate, prototype->PrototypeTemplate())
        .SetMethod("getTitle", &TestWindow::GetTitle)
        .SetMethod("setSize", &TestWindow::SetSize)
        .SetProperty("area", &TestWindow::area);
  }

  std::string GetTitle() const { return title_; }
  void SetSize(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
  }
  // Script reads this as a property, without a call: after setSize(3, 4), `w.area` is 12.
  int32_t area() const { return width_ * height_; }

 protected:
  // The last step of InitWithWrapper(), reached even when "_init" throws.
  void AfterInit(v8::Isolate* isolate) override { ++after_init_count; }

 private:
  std::string title_;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

int TestWindow::live_count = 0;
int TestWindow::after_init_count = 0;

// A class of the platform's two-field model, for telling the models apart.
class TwoFields : public gin::Wrappable<TwoFields> {
 public:
  static gin::WrapperInfo kWrapperInfo;
};

// gin tells classes apart by the address of this struct, so a class needs one of its own.
gin::WrapperInfo TwoFields::kWrapperInfo = {gin::kEmbedderNativeGin};

class GinHelperWrappableTest : public gin::V8Test {
 protected:
  void SetUp() override {
    V8Test::SetUp();
    // Static counters would otherwise carry over from the previous test.
    TestWindow::live_count = 0;
    TestWindow::after_init_count = 0;
    v8::HandleScope scope(isolate());
    // Must come before GetConstructor(): with nothing registered, that call would make and
    // register a template whose `new` throws "Illegal constructor".
    TestWindow::SetConstructor(isolate(), &TestWindow::New);
    SetGlobal("TestWindow", TestWindow::GetConstructor(isolate())
                                ->GetFunction(context())
                                .ToLocalChecked());
  }

  // The caller needs an open HandleScope. Check() crashes the test if the property cannot be set.
  void SetGlobal(const char* name, v8::Local<v8::Value> value) {
    context()
        ->Global()
        ->Set(context(), gin::StringToV8(isolate(), name), value)
        .Check();
  }
};

TEST_F(GinHelperWrappableTest, ConstructAndCall) {
  // A top-level `const` stays visible to later scripts in the same context, so the checks below go
  // on using `w`.
  EXPECT_EQ("main", RunScriptToString("const w = new TestWindow('main');"
                                      "w.getTitle()"));
  EXPECT_EQ(1, TestWindow::live_count);
  EXPECT_EQ(1, TestWindow::after_init_count);
  EXPECT_EQ("true", RunScriptToString("w instanceof TestWindow"));
  EXPECT_EQ("TestWindow", RunScriptToString("w.constructor.name"));
  EXPECT_EQ("12", RunScriptToString("w.setSize(3, 4); w.area"));

  v8::HandleScope scope(isolate());
  v8::Local<v8::Value> wrapper = RunScript("w");
  TestWindow* window = nullptr;
  // Goes from the wrapper to the native pointer through the converter for one-field classes. The
  // way back below must give the identical object, because ToV8() returns the attached wrapper and
  // makes no new one.
  ASSERT_TRUE(gin::ConvertFromV8(isolate(), wrapper, &window));
  EXPECT_EQ("main", window->GetTitle());
  EXPECT_TRUE(window->GetWrapper()->StrictEquals(wrapper));
  EXPECT_EQ(isolate(), window->isolate());
  EXPECT_TRUE(gin::ConvertToV8(isolate(), window)->StrictEquals(wrapper));
}

TEST_F(GinHelperWrappableTest, ConstructorErrors) {
  struct Case {
    const char* source;
    const char* result;
  };
  // Conversion is strict: the number 1 is not turned into the string "1".
  const Case cases[] = {
      {"TestWindow('x')", "<exception: Error: Requires constructor call>"},
      {"new TestWindow()",
       "<exception: TypeError: Insufficient number of arguments.>"},
      {"new TestWindow(1)",
       "<exception: TypeError: Error processing argument at index 0, "
       "conversion failure from number>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.result, RunScriptToString(c.source)) << c.source;
  // The errors arise before New() creates a window, so neither counter moves.
  EXPECT_EQ(0, TestWindow::live_count);
  EXPECT_EQ(0, TestWindow::after_init_count);
}

TEST_F(GinHelperWrappableTest, MethodArgumentErrors) {
  RunScript("var w = new TestWindow('t')");
  struct Case {
    const char* source;
    const char* result;
  };
  // Argument indexes count from 0, so the 'x' in setSize(1, 'x') is reported at index 1, and null
  // is not coerced to 0. The last row shows that `w` still works after the failed calls: 1 * 2 =
  // 2.
  const Case cases[] = {
      {"w.setSize(1)",
       "<exception: TypeError: Insufficient number of arguments.>"},
      {"w.setSize(1, 'x')",
       "<exception: TypeError: Error processing argument at index 1, "
       "conversion failure from string>"},
      {"w.setSize(null, 2)",
       "<exception: TypeError: Error processing argument at index 0, "
       "conversion failure from null>"},
      {"w.setSize(1, 2); w.area", "2"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.result, RunScriptToString(c.source)) << c.source;
}

TEST_F(GinHelperWrappableTest, DestroyAndIsDestroyed) {
  RunScript("var w = new TestWindow('t')");
  EXPECT_EQ("false", RunScriptToString("w.isDestroyed()"));
  EXPECT_EQ("undefined", RunScriptToString("w.destroy()"));
  // destroy() deletes the native object at once, without waiting for a collection.
  EXPECT_EQ(0, TestWindow::live_count);
  EXPECT_EQ("true", RunScriptToString("w.isDestroyed()"));
  // A second destroy() finds nothing to delete.
  EXPECT_EQ("undefined", RunScriptToString("w.destroy()"));
  EXPECT_EQ(0, TestWindow::live_count);

  // The destructor cleared field 0, so there is no native receiver to call: both the method and
  // the property getter throw.
  const char kDestroyed[] = "<exception: TypeError: Object has been destroyed>";
  EXPECT_EQ(kDestroyed, RunScriptToString("w.getTitle()"));
  EXPECT_EQ(kDestroyed, RunScriptToString("w.area"));
  // Receivers without an internal field count as destroyed.
  EXPECT_EQ(kDestroyed,
            RunScriptToString("TestWindow.prototype.getTitle.call({})"));
  EXPECT_EQ("true",
            RunScriptToString("TestWindow.prototype.isDestroyed.call({})"));
  EXPECT_EQ("undefined",
            RunScriptToString("TestWindow.prototype.destroy.call({})"));

  // The shared functions have no prototype and are the same for every
  // object.
  EXPECT_EQ("false", RunScriptToString("'prototype' in w.destroy"));
  EXPECT_EQ("true", RunScriptToString("new TestWindow('a').destroy === "
                                      "new TestWindow('b').destroy"));
}

TEST_F(GinHelperWrappableTest, DestroyLeavesOtherModelsAlone) {
  v8::HandleScope scope(isolate());
  TwoFields* two_fields = new TwoFields();
  SetGlobal("two", gin::ConvertToV8(isolate(), two_fields));
  // A two-field wrapper is not a TestWindow, yet it is not reported as destroyed, unlike a plain
  // object with no internal field.
  EXPECT_EQ("false",
            RunScriptToString("TestWindow.prototype.isDestroyed.call(two)"));
  EXPECT_EQ("undefined",
            RunScriptToString("TestWindow.prototype.destroy.call(two)"));
  // Unwrapping still gives the same pointer, so destroy() did not clear the fields of the foreign
  // wrapper.
  EXPECT_EQ(two_fields,
            gin::UnwrapNative<TwoFields>(isolate(), RunScript("two")));
}

TEST_F(GinHelperWrappableTest, FromWrapper) {
  v8::HandleScope scope(isolate());
  v8::Local<v8::Value> window = RunScript("new TestWindow('x')");
  WrappableBase* native = WrappableBase::FromWrapper(isolate(), window);
  ASSERT_NE(nullptr, native);
  EXPECT_EQ("x", static_cast<TestWindow*>(native)->GetTitle());

  v8::Local<v8::Value> two_fields =
      gin::ConvertToV8(isolate(), new TwoFields());
  // The field count is 2 and not 1, so FromWrapper() returns null before it reads a pointer.
  EXPECT_EQ(nullptr, WrappableBase::FromWrapper(isolate(), two_fields));
  TestWindow* out = nullptr;
  EXPECT_FALSE(gin::ConvertFromV8(isolate(), two_fields, &out));
  // Numbers, strings, null and undefined fail the object check; `({})` and `[]` pass it but have
  // no internal field.
  for (const char* source : {"({})", "[]", "7", "'w'", "null", "undefined"}) {
    EXPECT_EQ(nullptr, WrappableBase::FromWrapper(isolate(), RunScript(source)))
        << source;
  }

  SetGlobal("w", window);
  RunScript("w.destroy()");
  // The wrapper still has its one field, so here the null is the content of that field.
  EXPECT_EQ(nullptr, WrappableBase::FromWrapper(isolate(), window));
}

TEST_F(GinHelperWrappableTest, InitHook) {
  // Not a function: nothing is called and attaching succeeds.
  EXPECT_EQ("main", RunScriptToString("TestWindow.prototype._init = 5;"
                                      "new TestWindow('main').getTitle()"));
  EXPECT_EQ(1, TestWindow::after_init_count);

  // A function: called once, on the new object, without arguments.
  EXPECT_EQ("1 true 0", RunScriptToString(
                            "let calls = [];"
                            "TestWindow.prototype._init = function(...args) {"
                            "  calls.push([this, args.length]);"
                            "};"
                            "const w = new TestWindow('b');"
                            "calls.length + ' ' + (calls[0][0] === w) + ' ' + "
                            "calls[0][1]"));
  // The count runs on through the test: one for 'main', one for 'b'.
  EXPECT_EQ(2, TestWindow::after_init_count);

  // A throwing hook: the exception reaches the script, the object is still
  // attached.
  EXPECT_EQ("<exception: Error: from init>",
            RunScriptToString("TestWindow.prototype._init = () => {"
                              "  throw new Error('from init');"
                              "};"
                              "new TestWindow('c')"));
  // The throw did not stop attaching, so AfterInit() ran for 'c' as well.
  EXPECT_EQ(3, TestWindow::after_init_count);
  // Window 'c' exists although the script got an exception and no reference to it; no collection
  // has been requested so far.
  EXPECT_EQ(3, TestWindow::live_count);
}

TEST_F(GinHelperWrappableTest, CollectedWrapperDeletesTheObject) {
  // The script ends in `undefined` so that its result is not the last window, which a handle to
  // the result could keep alive.
  RunScript("new TestWindow('a'); new TestWindow('b'); undefined");
  EXPECT_EQ(2, TestWindow::live_count);
  CollectGarbage();
  EXPECT_EQ(0, TestWindow::live_count);

  RunScript("var kept = new TestWindow('kept'); undefined");
  // The global variable still refers to the wrapper, so this collection must spare it. Only after
  // `kept = null` may the next one delete the window.
  CollectGarbage();
  EXPECT_EQ(1, TestWindow::live_count);
  EXPECT_EQ("kept", RunScriptToString("kept.getTitle()"));
  RunScript("kept = null");
  CollectGarbage();
  EXPECT_EQ(0, TestWindow::live_count);
}

TEST_F(GinHelperWrappableTest, NativeDeletionEmptiesTheWrapper) {
  v8::HandleScope scope(isolate());
  v8::Local<v8::Value> wrapper = RunScript("var w = new TestWindow('x'); w");
  // Deletes through the base pointer; the virtual destructor runs ~TestWindow() first. The
  // variable `w` keeps the wrapper alive, now with an empty field 0.
  delete WrappableBase::FromWrapper(isolate(), wrapper);
  EXPECT_EQ(0, TestWindow::live_count);
  EXPECT_EQ("true", RunScriptToString("w.isDestroyed()"));
  EXPECT_EQ("<exception: TypeError: Object has been destroyed>",
            RunScriptToString("w.getTitle()"));
}

TEST_F(GinHelperWrappableTest, BaseOnlyClassCannotBeConstructed) {
  class BaseOnly : public Wrappable<BaseOnly> {
   public:
    static void BuildPrototype(v8::Isolate* isolate,
                               v8::Local<v8::FunctionTemplate> prototype) {
      prototype->SetClassName(gin::StringToV8(isolate, "BaseOnly"));
    }
  };
  v8::HandleScope scope(isolate());
  // SetConstructor() was not called for this class, so the first GetConstructor() makes and
  // registers a template. The second call must return that same one.
  v8::Local<v8::FunctionTemplate> templ = BaseOnly::GetConstructor(isolate());
  EXPECT_TRUE(templ == BaseOnly::GetConstructor(isolate()));
  SetGlobal("BaseOnly", templ->GetFunction(context()).ToLocalChecked());
  EXPECT_EQ("<exception: TypeError: Illegal constructor>",
            RunScriptToString("new BaseOnly()"));
}

using GinHelperWrappableDeathTest = GinHelperWrappableTest;

TEST_F(GinHelperWrappableDeathTest, AttachingTwiceIsFatal) {
  v8::HandleScope scope(isolate());
  v8::Local<v8::Value> wrapper = RunScript("new TestWindow('x')");
  WrappableBase* window = WrappableBase::FromWrapper(isolate(), wrapper);
  ASSERT_NE(nullptr, window);
  v8::Local<v8::FunctionTemplate> templ = v8::FunctionTemplate::New(isolate());
  // `other` has the required single field, so the second attach is the only rule broken.
  templ->InstanceTemplate()->SetInternalFieldCount(1);
  v8::Local<v8::Object> other =
      templ->InstanceTemplate()->NewInstance(context()).ToLocalChecked();
  // The statement runs in a child process, so the crash does not end the test run and `window`
  // keeps its first wrapper here.
  EXPECT_DEATH(window->InitWithWrapper(isolate(), other),
               "a wrapper is already attached");
}

}  // namespace
}  // namespace gin_helper
