/*
 * Exercises the life of wrapped objects against a real V8 isolate: making wrappers, calling
 * through them, unwrapping, and deletion from either side. Two small classes serve as subjects,
 * one with a type name and one without, so that class checks and error texts can be compared.
 * Counter keeps a static count of its living instances, which is how the collection tests see that
 * a deletion happened, and happened once. Objects are created with new and, once wrapped, belong
 * to their wrappers unless a test deletes them itself.
 */
#include "gin/wrappable.h"

#include <string>

#include "gin/converter.h"
#include "gin/handle.h"
#include "gin/object_template_builder.h"
#include "gin/per_isolate_data.h"
#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"

namespace gin {
namespace {

class Counter : public Wrappable<Counter> {
 public:
  // The address of this static identifies the class; its content is the same as that of Anonymous.
  static WrapperInfo kWrapperInfo;
  static int live_count;

  Counter() { ++live_count; }
  ~Counter() override { --live_count; }

  ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override {
    // Starting from the base builder passes on GetTypeName(), which supplies the class name in the
    // "Illegal invocation" message.
    return Wrappable<Counter>::GetObjectTemplateBuilder(isolate)
        .SetMethod("add", &Counter::Add)
        .SetProperty("value", &Counter::value, &Counter::set_value)
        .SetValue("kind", std::string("counter"));
  }
  const char* GetTypeName() override { return "Counter"; }

  int32_t Add(int32_t by) { return value_ += by; }
  int32_t value() const { return value_; }
  void set_value(int32_t value) { value_ = value; }

 private:
  int32_t value_ = 0;
};

WrapperInfo Counter::kWrapperInfo = {kEmbedderNativeGin};
int Counter::live_count = 0;

// A class without a type name, and a second class to tell apart from
// Counter.
class Anonymous : public Wrappable<Anonymous> {
 public:
  static WrapperInfo kWrapperInfo;

  ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override {
    return Wrappable<Anonymous>::GetObjectTemplateBuilder(isolate).SetMethod(
        "ping", &Anonymous::Ping);
  }

  std::string Ping() { return "pong"; }
};

WrapperInfo Anonymous::kWrapperInfo = {kEmbedderNativeGin};

class GinWrappableTest : public V8Test {
 protected:
  void SetUp() override {
    V8Test::SetUp();
    // The count is static and outlives each test, so objects left over from an earlier one must
    // not show up here.
    Counter::live_count = 0;
  }

  // Makes local handles, so the caller needs an open handle scope. Check() ends the process if the
  // property cannot be set.
  void SetGlobal(const char* name, v8::Local<v8::Value> value) {
    context()
        ->Global()
        ->Set(context(), StringToV8(isolate(), name), value)
        .Check();
  }
};

TEST_F(GinWrappableTest, WrapperIsMadeOnceAndCallsReachTheObject) {
  v8::HandleScope scope(isolate());
  Counter* counter = new Counter();
  Handle<Counter> handle = CreateHandle(isolate(), counter);
  ASSERT_FALSE(handle.IsEmpty());
  EXPECT_EQ(counter, handle.get());
  v8::Local<v8::Object> again = counter->GetWrapper(isolate()).ToLocalChecked();
  EXPECT_TRUE(again->StrictEquals(handle.ToV8()));
  EXPECT_TRUE(PerIsolateData::From(isolate())
                  ->GetObjectTemplate(&Counter::kWrapperInfo)
                  ->InternalFieldCount() == kNumberOfInternalFields);

  SetGlobal("c", handle.ToV8());
  // The script's result is its last expression: add(2) leaves 2, then add(3) returns 5.
  EXPECT_EQ("5", RunScriptToString("c.add(2); c.add(3)"));
  EXPECT_EQ("5", RunScriptToString("c.value"));
  EXPECT_EQ("9", RunScriptToString("c.value = 9; c.value"));
  EXPECT_EQ(9, counter->value());
  EXPECT_EQ("counter", RunScriptToString("c.kind"));
  // Arguments are not coerced as in plain JavaScript: the string '1' is refused, not read as the
  // number 1.
  EXPECT_EQ(
      "<exception: TypeError: Error processing argument at index 0, "
      "conversion failure from string>",
      RunScriptToString("c.add('1')"));
}

TEST_F(GinWrappableTest, UnwrapOnlyTheExpectedClass) {
  v8::HandleScope scope(isolate());
  Counter* counter = new Counter();
  Anonymous* anonymous = new Anonymous();
  v8::Local<v8::Value> counter_wrapper = ConvertToV8(isolate(), counter);
  v8::Local<v8::Value> anonymous_wrapper = ConvertToV8(isolate(), anonymous);

  EXPECT_EQ(counter, UnwrapNative<Counter>(isolate(), counter_wrapper));
  EXPECT_EQ(anonymous, UnwrapNative<Anonymous>(isolate(), anonymous_wrapper));
  EXPECT_EQ(nullptr, UnwrapNative<Counter>(isolate(), anonymous_wrapper));
  EXPECT_EQ(nullptr, UnwrapNative<Anonymous>(isolate(), counter_wrapper));

  // Objects with two internal fields that hold something else.
  v8::Local<v8::ObjectTemplate> other = v8::ObjectTemplate::New(isolate());
  other->SetInternalFieldCount(kNumberOfInternalFields);
  // This object passes the field count test, so only the comparison of field 0 can turn it away.
  v8::Local<v8::Object> foreign =
      other->NewInstance(context()).ToLocalChecked();
  EXPECT_EQ(nullptr, UnwrapNative<Counter>(isolate(), foreign));
  // V8 stores only aligned pointers in these fields, meaning the lowest bit is clear; the address
  // of an int qualifies.
  static int not_a_wrapper_info = 0;
  foreign->SetAlignedPointerInInternalField(kWrapperInfoIndex,
                                            &not_a_wrapper_info);
  EXPECT_EQ(nullptr, UnwrapNative<Counter>(isolate(), foreign));

  // The first two are objects without internal fields; the other four are no objects at all and
  // stop at the earlier test.
  const char* others[] = {"({})", "[]", "1", "'s'", "null", "undefined"};
  for (const char* source : others)
    EXPECT_EQ(nullptr, UnwrapNative<Counter>(isolate(), RunScript(source)))
        << source;
  // An object inheriting from a wrapper is not the wrapper.
  SetGlobal("c", counter_wrapper);
  // Object.create(c) finds c's properties through its prototype, but internal fields are not
  // inherited.
  EXPECT_EQ(nullptr,
            UnwrapNative<Counter>(isolate(), RunScript("Object.create(c)")));

  // Starts out non-null, so the check below proves that a failed conversion overwrites the output
  // with null.
  Counter* out = counter;
  EXPECT_FALSE(ConvertFromV8(isolate(), RunScript("({})"), &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_TRUE(ConvertToV8(isolate(), static_cast<Counter*>(nullptr))->IsNull());
}

TEST_F(GinWrappableTest, IllegalInvocation) {
  v8::HandleScope scope(isolate());
  SetGlobal("c", ConvertToV8(isolate(), new Counter()));
  SetGlobal("a", ConvertToV8(isolate(), new Anonymous()));
  EXPECT_EQ("pong", RunScriptToString("a.ping()"));
  const char kCounterMessage[] =
      "<exception: TypeError: Illegal invocation: Function must be called on "
      "an object of type Counter>";
  // Three wrong receivers in turn: a plain object, a wrapper of another class, and a bare call
  // with no object in front.
  EXPECT_EQ(kCounterMessage, RunScriptToString("c.add.call({}, 1)"));
  EXPECT_EQ(kCounterMessage, RunScriptToString("c.add.call(a, 1)"));
  EXPECT_EQ(kCounterMessage, RunScriptToString("const f = c.add; f(1)"));
  // Accessors check their receiver too.
  EXPECT_EQ(kCounterMessage,
            RunScriptToString("Object.getOwnPropertyDescriptor(c, 'value')"
                              ".get.call(a)"));
  // Anonymous has no type name, so the message ends without naming the expected class.
  EXPECT_EQ("<exception: TypeError: Illegal invocation>",
            RunScriptToString("a.ping.call(c)"));
}

TEST_F(GinWrappableTest, CollectedWrapperDeletesTheObject) {
  {
    // Local handles keep the wrappers alive, so this scope must close before the collection.
    v8::HandleScope scope(isolate());
    ConvertToV8(isolate(), new Counter());
    ConvertToV8(isolate(), new Counter());
    EXPECT_EQ(2, Counter::live_count);
  }
  CollectGarbage();
  EXPECT_EQ(0, Counter::live_count);

  // A wrapper that JavaScript still holds keeps its object.
  {
    v8::HandleScope scope(isolate());
    SetGlobal("kept", ConvertToV8(isolate(), new Counter()));
  }
  CollectGarbage();
  EXPECT_EQ(1, Counter::live_count);
  // Drops the last reference; until here the global variable alone kept the wrapper, and with it
  // the object, alive.
  RunScript("kept = null");
  CollectGarbage();
  EXPECT_EQ(0, Counter::live_count);
}

// Exit clean-up deletes objects whatever the collector is doing: one whose
// wrapper was collected but whose deletion is still pending must neither get
// a second wrapper nor be deleted twice.
TEST_F(GinWrappableTest, ObjectDeletedBetweenTheTwoPassesIsDeletedOnce) {
  Counter* counter = new Counter();
  // Tells when the collector took the wrapper.
  v8::Global<v8::Value> watch;
  {
    v8::HandleScope scope(isolate());
    // A second handle to the same wrapper. Made weak without a callback, it is simply emptied by
    // V8 when the wrapper is collected, which the loop below can poll.
    watch.Reset(isolate(), ConvertToV8(isolate(), counter));
    watch.SetWeak();
  }
  // Collections that allocations bring about, unlike forced ones, leave
  // the deletion to a task.
  for (int i = 0; i < 1000 && !watch.IsEmpty(); ++i) {
    // A scope for each round keeps script results from piling up. The loop stops as soon as the
    // wrapper is gone, or after 1000 rounds of 10,000 arrays.
    v8::HandleScope scope(isolate());
    RunScript("for (let i = 0; i < 1e4; i++) new Array(8);");
  }
  ASSERT_TRUE(watch.IsEmpty()) << "the wrapper was never collected";
  // Still 1: the first pass has run, but the second, which deletes, is waiting.
  ASSERT_EQ(1, Counter::live_count);
  {
    v8::HandleScope scope(isolate());
    EXPECT_TRUE(counter->GetWrapper(isolate()).IsEmpty())
        << "the collected wrapper was made again";
  }
  // The destructor empties the token, so the second pass run by RunPendingTasks() finds no object
  // and frees the token alone. A second deletion would take the count to -1.
  delete counter;
  EXPECT_EQ(0, Counter::live_count);
  RunPendingTasks();
  EXPECT_EQ(0, Counter::live_count);
}

TEST_F(GinWrappableTest, DeletedObjectNoLongerUnwraps) {
  v8::HandleScope scope(isolate());
  Counter* counter = new Counter();
  v8::Local<v8::Value> wrapper = ConvertToV8(isolate(), counter);
  SetGlobal("c", wrapper);
  // The global and the local handle keep the wrapper alive beyond its object. Script can still
  // look up c.add, but the receiver unwraps to null and the call fails as for a wrong class.
  delete counter;
  EXPECT_EQ(nullptr, UnwrapNative<Counter>(isolate(), wrapper));
  EXPECT_EQ(
      "<exception: TypeError: Illegal invocation: Function must be called on "
      "an object of type Counter>",
      RunScriptToString("c.add(1)"));
}

}  // namespace
}  // namespace gin
