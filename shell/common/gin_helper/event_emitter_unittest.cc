/*
 * Checks that native objects reach JavaScript listeners, and that a listener's answer comes back
 * to native code. The fixture evaluates a scripted emitter and registers its prototype before each
 * test, so on() and emit() work without a Node environment. TestWindow gets that prototype on a
 * wrapper attached by hand, while TestContents gets it through the mixin and a gin handle. The
 * remaining tests cover the event object itself and the free calling functions, using plain script
 * objects as receivers. One of them starts a Node environment, because the tick queue can only be
 * observed there.
 */
#include "shell/common/gin_helper/event_emitter.h"

#include <string>

#include "gin/converter.h"
#include "gin/handle.h"
#include "gin/object_template_builder.h"
#include "gin/test_support/v8_test.h"
#include "gin/wrappable.h"
#include "gtest/gtest.h"
#include "shell/common/gin_helper/event.h"
#include "shell/common/gin_helper/event_emitter_caller.h"
#include "shell/common/test_support/node_test_environment.h"

namespace gin_helper {
namespace {

// A small stand-in for Node's EventEmitter.prototype: on() and emit().
constexpr char kFakeEventEmitterPrototype[] = R"((function () {
  function FakeEmitter() {}
  FakeEmitter.prototype.on = function (name, listener) {
    this._events = this._events || {};
    (this._events[name] = this._events[name] || []).push(listener);
    return this;
  };
  FakeEmitter.prototype.emit = function (name, ...args) {
    const listeners = (this._events && this._events[name]) || [];
    for (const listener of listeners) listener.apply(this, args);
    return listeners.length > 0;
  };
  return FakeEmitter.prototype;
})())";

// The emitter prototype is registered outside the fixture object, so SetUp and TearDown must stay
// paired: a registration left behind would refer to an object of an isolate that is gone.
class EventEmitterTest : public gin::V8Test {
 protected:
  void SetUp() override {
    gin::V8Test::SetUp();
    v8::HandleScope handle_scope(isolate());
    v8::Local<v8::Value> prototype = RunScript(kFakeEventEmitterPrototype);
    ASSERT_TRUE(prototype->IsObject());
    // The local handle dies with this scope; the global one keeps the prototype reachable for the
    // test body.
    emitter_prototype_.Reset(isolate(), prototype.As<v8::Object>());
    internal::SetEventEmitterPrototype(isolate(), prototype.As<v8::Object>());
  }

  // Undoes SetUp in reverse. Both references to the prototype are dropped before the base class
  // tears down the isolate that they belong to.
  void TearDown() override {
    internal::ClearEventEmitterPrototypeForTesting();
    emitter_prototype_.Reset();
    gin::V8Test::TearDown();
  }

  // Publishes a value to the scripts under `name`. A failing ASSERT here returns from this helper
  // only, so the calling test carries on without the global.
  void SetGlobal(const char* name, v8::Local<v8::Value> value) {
    ASSERT_FALSE(value.IsEmpty());
    // Set() yields an empty Maybe when it throws; FromMaybe(false) turns that into an ordinary
    // assertion failure.
    ASSERT_TRUE(context()
                    ->Global()
                    ->Set(context(), gin::StringToV8(isolate(), name), value)
                    .FromMaybe(false));
  }

  v8::Local<v8::Object> emitter_prototype() {
    return emitter_prototype_.Get(isolate());
  }

 private:
  v8::Global<v8::Object> emitter_prototype_;
};

// An emitter of the one-field model, like the window classes.
class TestWindow : public EventEmitter<TestWindow> {
 public:
  // Sets nothing but the class name: on() and emit() come from the object given to Attach().
  static void BuildPrototype(v8::Isolate* isolate,
                             v8::Local<v8::FunctionTemplate> templ) {
    templ->SetClassName(gin::StringToV8(isolate, "TestWindow"));
  }

  // Attaches a new wrapper whose prototype chain reaches `emitter`, as the
  // start-up bundle arranges for the real classes.
  void Attach(v8::Isolate* isolate, v8::Local<v8::Object> emitter) {
    // Needs an entered context, which the fixture provides.
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Object> wrapper = GetConstructor(isolate)
                                        ->InstanceTemplate()
                                        ->NewInstance(context)
                                        .ToLocalChecked();
    // Replaces the wrapper's direct prototype, so the chain goes straight to `emitter` and skips
    // the prototype made from the class template.
    ASSERT_TRUE(wrapper->SetPrototype(context, emitter).FromJust());
    InitWithWrapper(isolate, wrapper);
  }
};

// Emit() returns whether the default was prevented, not whether a listener ran: the second case
// has a listener and still expects false. In the third, the first listener cancels and the second
// reads true, which shows that both receive the same event object.
TEST_F(EventEmitterTest, EmitPassesAnEventFirstAndReadsDefaultPrevented) {
  struct Case {
    const char* name;
    const char* listeners;
    bool expected;
    const char* seen;
  } cases[] = {
      {"no listener", "", false, ""},
      {"listener lets it happen",
       "w.on('close', (e, a, b) => seen.push(typeof e.preventDefault, a, b));",
       false, "function,7,text"},
      {"listener cancels",
       "w.on('close', (e) => e.preventDefault());"
       "w.on('close', (e) => seen.push(e.defaultPrevented));",
       true, "true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    v8::HandleScope handle_scope(isolate());
    auto* window = new TestWindow();
    window->Attach(isolate(), emitter_prototype());
    SetGlobal("w", window->GetWrapper());
    // `seen` starts empty for each case, so values pushed by an earlier case cannot satisfy a
    // later one.
    ASSERT_FALSE(RunScript(std::string("globalThis.seen = [];") + c.listeners)
                     .IsEmpty());
    // The event takes the first listener parameter, so 7 and "text" arrive as a and b and the
    // second case joins to "function,7,text".
    EXPECT_EQ(window->Emit("close", 7, std::string("text")), c.expected);
    EXPECT_EQ(RunScriptToString("seen.join()"), c.seen);
    // The window is owned here, not by its wrapper, which the global `w` still holds until the
    // next case overwrites it.
    delete window;
  }
}

// Attach() is not called, so there is no object to emit on and the result must be the "not
// prevented" one.
TEST_F(EventEmitterTest, EmitWithoutWrapperRunsNoJavaScript) {
  TestWindow window;
  EXPECT_FALSE(window.Emit("close"));
}

// The rows share `ev` and depend on their order: defaultPrevented stays false through the
// assignment and the illegal call, and turns true at the String(ev.preventDefault()) row. The
// native check after the loop relies on that row too.
TEST_F(EventEmitterTest, EventObject) {
  v8::HandleScope handle_scope(isolate());
  SetGlobal("Event", Event::GetConstructor(context()));
  gin::Handle<Event> event = Event::Create(isolate());
  ASSERT_FALSE(event.IsEmpty());
  SetGlobal("ev", event.ToV8());
  struct Case {
    const char* script;
    const char* expected;
  } cases[] = {
      {"ev.defaultPrevented", "false"},
      // Read-only: assignment in sloppy mode is ignored.
      {"ev.defaultPrevented = true; ev.defaultPrevented", "false"},
      {"ev.preventDefault.call({})",
       "<exception: TypeError: Illegal invocation: Function must be called on "
       "an object of type Event>"},
      {"String(ev.preventDefault())", "undefined"},
      {"ev.defaultPrevented", "true"},
      {"ev instanceof Event", "true"},
      {"const e = new Event(); e.preventDefault(); e.defaultPrevented", "true"},
      {"Event().defaultPrevented", "false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(RunScriptToString(c.script), c.expected);
  }
  EXPECT_TRUE(event->GetDefaultPrevented());
}

// Each object's run() is called with 2 and 3, so the first row gives 2 + 3 = 5 and the second,
// which ignores its second argument, gives 10 + 2 = 12.
TEST_F(EventEmitterTest, CallJsMethodResults) {
  struct Case {
    const char* object;
    const char* expected;
  } cases[] = {
      {"({ run(a, b) { return a + b; } })", "5"},
      // The receiver is the object.
      {"({ x: 10, run(a) { return this.x + a; } })", "12"},
      // A throwing method gives false; the caller goes on.
      {"({ run() { throw new Error('boom'); } })", "false"},
      {"({})", "undefined"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    v8::HandleScope handle_scope(isolate());
    v8::Local<v8::Value> object = RunScript(c.object);
    ASSERT_TRUE(object->IsObject());
    // Without a Node environment nobody would report the exception.
    v8::TryCatch try_catch(isolate());
    v8::Local<v8::Value> result =
        CallMethod(isolate(), object.As<v8::Object>(), "run", 2, 3);
    // Even the throwing row must give a usable handle, since ToString() below is called on it.
    ASSERT_FALSE(result.IsEmpty());
    EXPECT_EQ(gin::V8ToString(isolate(),
                              result->ToString(context()).ToLocalChecked()),
              c.expected);
  }
}

// The target's emit() returns its arguments as JSON, so one string comparison covers their number,
// order and values. For a count of 6 the expected text is ["name",0,1,null,3,4,5].
TEST_F(EventEmitterTest, EmitEventValuePassesEveryArgumentInOrder) {
  v8::HandleScope handle_scope(isolate());
  v8::Local<v8::Value> target =
      RunScript("({ emit(...args) { return JSON.stringify(args); } })");
  ASSERT_TRUE(target->IsObject());
  // Short lists and lists past the ones kept on the stack alike; an empty
  // handle arrives as undefined (null once stringified).
  for (size_t count : {0u, 1u, 6u, 7u, 8u, 12u}) {
    SCOPED_TRACE(count);
    ValueVector args;
    std::string expected = "[\"name\"";
    for (size_t i = 0; i < count; ++i) {
      if (i == 2) {
        // Index 2 is the empty handle, so the counts 0 and 1 contain none and the larger ones
        // contain exactly one.
        args.emplace_back();
        expected += ",null";
      } else {
        args.push_back(v8::Number::New(isolate(), static_cast<double>(i)));
        expected += "," + std::to_string(i);
      }
    }
    expected += "]";
    v8::Local<v8::Value> result =
        EmitEventValue(isolate(), target.As<v8::Object>(), "name", args);
    EXPECT_EQ(gin::V8ToString(isolate(), result), expected);
  }
}

TEST_F(EventEmitterTest, CallJsMethodRunsInANodeCallbackScope) {
  kestrune::test::TestNodeEnvironment node_env(isolate(), loop(),
                                               gin::V8Test::platform());
  v8::HandleScope handle_scope(isolate());
  v8::Local<v8::Context> node_context = node_env.context();
  // The environment is looked up from the current context, so the Node context has to be entered
  // for the call to take the callback scope path.
  v8::Context::Scope context_scope(node_context);
  // emit() only queues the change to `ticked` and returns at once. The value can therefore become
  // 42 only if the tick queue runs after the method has returned.
  ASSERT_EQ(node_env.Run("globalThis.ticked = false;"
                         "globalThis.target = { emit(name, value) {"
                         "  process.nextTick(() => { ticked = value; });"
                         "  return name; } };"
                         "typeof target"),
            "object");
  v8::Local<v8::Object> target =
      node_context->Global()
          ->Get(node_context, gin::StringToV8(isolate(), "target"))
          .ToLocalChecked()
          .As<v8::Object>();
  v8::Local<v8::Value> result = EmitEvent(isolate(), target, "go", 42);
  EXPECT_EQ(gin::V8ToString(isolate(), result), "go");
  // Closing the callback scope ran Node's tick queue.
  EXPECT_EQ(node_env.Run("ticked"), "42");
}

// An emitter of the platform binding layer's model.
class TestContents : public gin::Wrappable<TestContents>,
                     public EventEmitterMixin<TestContents> {
 public:
  // gin tells wrapped classes apart by the address of this record, so the class needs its own.
  static gin::WrapperInfo kWrapperInfo;

  // Builds on the mixin's template and adds getTitle() to it. Both bases are involved, so the
  // mixin's builder is named explicitly.
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override {
    return EventEmitterMixin<TestContents>::GetObjectTemplateBuilder(isolate)
        .SetMethod("getTitle", &TestContents::GetTitle);
  }
  const char* GetTypeName() override { return "TestContents"; }

  std::string GetTitle() { return "title"; }
};

gin::WrapperInfo TestContents::kWrapperInfo = {gin::kEmbedderNativeGin};

TEST_F(EventEmitterTest, MixinClassesInheritFromTheEmitterPrototype) {
  v8::HandleScope handle_scope(isolate());
  // The handle's wrapper owns the object and frees it on garbage collection, so unlike TestWindow
  // it is not deleted here.
  gin::Handle<TestContents> contents =
      gin::CreateHandle(isolate(), new TestContents());
  ASSERT_FALSE(contents.IsEmpty());
  SetGlobal("c", contents.ToV8());
  SetGlobal("emitterPrototype", emitter_prototype());
  EXPECT_EQ(RunScriptToString("c.getTitle()"), "title");
  EXPECT_EQ(RunScriptToString("c.constructor.name"), "TestContents");
  EXPECT_EQ(RunScriptToString("emitterPrototype.isPrototypeOf(c)"), "true");
  ASSERT_FALSE(RunScript("globalThis.got = [];"
                         "c.on('ready', (e, n) => { got.push(n);"
                         "  e.preventDefault(); })")
                   .IsEmpty());
  // True comes from the listener's preventDefault(), and the 3 in `got` shows that the native
  // argument followed the event.
  EXPECT_TRUE(contents->Emit("ready", 3));
  EXPECT_EQ(RunScriptToString("got.join()"), "3");
}

}  // namespace
}  // namespace gin_helper
