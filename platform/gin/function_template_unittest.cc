/*
 * Runs short scripts against native callables and compares the result, or the formatted exception,
 * as a string. Install wraps a callable with CreateFunctionTemplate and sets it on the global
 * object of the fixture's context, where RunScriptToString can then call it by name. The accessor
 * test and the lifetime test bypass Install: one needs property callback info instead of a
 * function call, the other a context that it can let go.
 */
#include "gin/function_template.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/functional/bind.h"
#include "base/functional/callback.h"
#include "gin/arguments.h"
#include "gin/converter.h"
#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"

namespace gin {
namespace {

// Tells a call that was refused before reaching Add from one that ran. It is shared by the whole
// process, so a test must zero it before each script.
int g_add_calls = 0;

int32_t Add(int32_t a, int32_t b) {
  ++g_add_calls;
  return a + b;
}

class GinFunctionTemplateTest : public V8Test {
 protected:
  template <typename F>
  void Install(const char* name, F callback, InvokerOptions options = {}) {
    // The template and function handles die with this scope; the function stays reachable through
    // the global property set below.
    v8::HandleScope scope(isolate());
    v8::Local<v8::Function> function =
        CreateFunctionTemplate(isolate(), std::move(callback), options)
            ->GetFunction(context())
            .ToLocalChecked();
    context()
        ->Global()
        ->Set(context(), StringToV8(isolate(), name), function)
        .Check();
  }
};

TEST_F(GinFunctionTemplateTest, ArgumentErrors) {
  Install("add", &Add);
  struct Case {
    const char* source;
    const char* result;
    // Whether Add itself must have been entered, which the result string alone does not prove.
    bool runs;
  };
  // Surplus arguments are ignored, while missing ones are reported apart from ones that do not
  // convert. Conversion is strict: null and undefined do not become 0, and 2.5 is rejected, not
  // truncated to 2. Arguments are read from left to right, so the index names the first one that
  // failed.
  const Case cases[] = {
      {"add(1, 2)", "3", true},
      {"add(1, 2, 'extra')", "3", true},
      {"add(1)", "<exception: TypeError: Insufficient number of arguments.>",
       false},
      {"add()", "<exception: TypeError: Insufficient number of arguments.>",
       false},
      {"add(1, 'x')",
       "<exception: TypeError: Error processing argument at index 1, "
       "conversion failure from string>",
       false},
      {"add('x', 2)",
       "<exception: TypeError: Error processing argument at index 0, "
       "conversion failure from string>",
       false},
      {"add(1, null)",
       "<exception: TypeError: Error processing argument at index 1, "
       "conversion failure from null>",
       false},
      {"add(1, undefined)",
       "<exception: TypeError: Error processing argument at index 1, "
       "conversion failure from undefined>",
       false},
      {"add(1, {})",
       "<exception: TypeError: Error processing argument at index 1, "
       "conversion failure from object>",
       false},
      {"add(1, () => 2)",
       "<exception: TypeError: Error processing argument at index 1, "
       "conversion failure from function>",
       false},
      {"add(1, 2.5)",
       "<exception: TypeError: Error processing argument at index 1, "
       "conversion failure from number>",
       false},
  };
  for (const Case& c : cases) {
    g_add_calls = 0;
    EXPECT_EQ(c.result, RunScriptToString(c.source)) << c.source;
    EXPECT_EQ(c.runs ? 1 : 0, g_add_calls) << c.source;
  }
}

// An accessor call carries no arguments, so Length is 0 and GetNext fails without a value to
// blame. ThrowError must then choose the accessor wording over the one about an argument index.
void AccessorGetter(v8::Local<v8::Name> name,
                    const v8::PropertyCallbackInfo<v8::Value>& info) {
  Arguments args(info);
  int32_t value = 0;
  EXPECT_TRUE(args.is_for_property());
  EXPECT_EQ(0, args.Length());
  EXPECT_FALSE(args.GetNext(&value));
  args.ThrowError();
}

TEST_F(GinFunctionTemplateTest, AccessorArgumentError) {
  v8::HandleScope scope(isolate());
  context()
      ->Global()
      ->SetAccessor(context(), StringToV8(isolate(), "prop"), &AccessorGetter)
      .Check();
  EXPECT_EQ(
      "<exception: TypeError: Error processing property accessor arguments.>",
      RunScriptToString("prop"));
}

TEST_F(GinFunctionTemplateTest, CallableKinds) {
  int base = 10;
  // Captures by reference, so the function sees later changes to base: 10 + 5 gives 15 at first,
  // and once noresult has stored the list's size, 3 + 10 gives 13.
  Install("lambda", [&base](int32_t x) { return base + x; });
  Install("stdFunction", std::function<std::string(std::string)>(
                             [](std::string s) { return s + "!"; }));
  // The bound 3 comes first and is not part of the callback's remaining signature, so the script
  // supplies just x: 3 * 7 is 21.
  Install("callback",
          base::BindRepeating(
              [](int32_t bound, int32_t x) { return bound * x; }, 3));
  Install("noresult", [&base](const std::vector<int32_t>& list) {
    base = static_cast<int>(list.size());
  });
  EXPECT_EQ("15", RunScriptToString("lambda(5)"));
  EXPECT_EQ("hi!", RunScriptToString("stdFunction('hi')"));
  EXPECT_EQ("21", RunScriptToString("callback(7)"));
  // A void callable sets no return value, which the script sees as undefined. The array arrives as
  // a vector of three elements, hence the 3 in base.
  EXPECT_EQ("undefined", RunScriptToString("noresult([1, 2, 3])"));
  EXPECT_EQ(3, base);
  EXPECT_EQ("13", RunScriptToString("lambda(10)"));
}

TEST_F(GinFunctionTemplateTest, SpecialParameters) {
  // The Arguments and the isolate do not consume JavaScript arguments.
  Install("info", [](v8::Isolate* isolate, int32_t first, Arguments* args) {
    std::vector<std::string> rest;
    // Takes what is left after first: for info(1, 'a', 'b') that is two strings, while Length
    // still counts all three arguments. In info(1, 2) the number 2 does not convert to a string,
    // so the call reports false and the text says "bad".
    bool ok = args->GetRemaining(&rest);
    return std::to_string(first) + "/" + std::to_string(args->Length()) + "/" +
           (ok ? std::to_string(rest.size()) : "bad") + "/" +
           (args->IsConstructCall() ? "new" : "call") + "/" +
           (isolate == args->isolate() ? "same" : "other");
  });
  EXPECT_EQ("1/3/2/call/same", RunScriptToString("info(1, 'a', 'b')"));
  EXPECT_EQ("1/2/bad/call/same", RunScriptToString("info(1, 2)"));
  // The callback returns a string here too, but a constructor call discards a primitive result and
  // yields the new object.
  EXPECT_EQ("true", RunScriptToString("typeof new info(4) === 'object'"));

  // A trailing optional may be missing or undefined, not of the wrong type.
  Install("opt", [](int32_t a, std::optional<std::string> b) {
    return b ? *b + std::to_string(a) : std::string("none");
  });
  EXPECT_EQ("none", RunScriptToString("opt(1)"));
  EXPECT_EQ("none", RunScriptToString("opt(1, undefined)"));
  EXPECT_EQ("x1", RunScriptToString("opt(1, 'x')"));
  // The optional is skipped just for a missing or undefined value; a number goes through the
  // normal string conversion and fails there.
  EXPECT_EQ(
      "<exception: TypeError: Error processing argument at index 1, "
      "conversion failure from number>",
      RunScriptToString("opt(1, 2)"));
}

TEST_F(GinFunctionTemplateTest, HolderFirstLambdaUsesIllegalInvocation) {
  // A holder-first callback whose receiver does not convert.
  Install(
      "needsArray",
      [](v8::Local<v8::Array> holder) { return holder->Length(); },
      InvokerOptions{true, "Thing"});
  // The array is passed as the receiver and the call has no arguments, so a length of 2 shows that
  // the parameter was filled from the holder.
  EXPECT_EQ("2", RunScriptToString("needsArray.call([1, 2])"));
  EXPECT_EQ(
      "<exception: TypeError: Illegal invocation: Function must be called on "
      "an object of type Thing>",
      RunScriptToString("needsArray.call({})"));
}

TEST_F(GinFunctionTemplateTest, CallbackIsReleasedWithItsFunction) {
  // Observes the captured token without keeping it alive, so its expiry shows that the callable
  // was destroyed.
  std::weak_ptr<int> watch;
  {
    v8::HandleScope scope(isolate());
    // Each context caches the functions made from templates, so the
    // function lives as long as its context: use a context of its own.
    v8::Local<v8::Context> other = v8::Context::New(isolate());
    v8::Context::Scope context_scope(other);
    auto token = std::make_shared<int>(5);
    watch = token;
    v8::Local<v8::Function> function =
        CreateFunctionTemplate(isolate(), [token]() { return *token; })
            ->GetFunction(other)
            .ToLocalChecked();
    // Leaves the copy inside the stored lambda as the owner; otherwise this local would keep the
    // token alive and hide an early release from the check below.
    token.reset();
    v8::Local<v8::Value> result =
        function->Call(other, v8::Undefined(isolate()), 0, nullptr)
            .ToLocalChecked();
    EXPECT_EQ(5, result.As<v8::Int32>()->Value());
    CollectGarbage();
    EXPECT_FALSE(watch.expired()) << "released while the function lives";
  }
  // Comes after the block, since its handle scope would keep both the context and the function
  // reachable through any number of collections.
  isolate()->ContextDisposedNotification();
  CollectGarbage();
  CollectGarbage();
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace gin
