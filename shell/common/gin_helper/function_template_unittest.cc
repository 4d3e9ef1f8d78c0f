/*
 * Runs native callbacks as global JavaScript functions and compares what scripts get back, either
 * a result or the text of the thrown error. Install() wraps each callback with
 * CreateFunctionTemplate() and publishes it, and the tests then call it by name. Together they
 * cover how arguments are read and failures reported, which parameters are supplied without an
 * argument, how the holder is checked, and when microtasks queued by a callback run.
 */
#include "shell/common/gin_helper/function_template.h"

#include <optional>
#include <string>

#include "gin/converter.h"
#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/error_thrower.h"
#include "shell/common/process_util.h"

namespace gin_helper {
namespace {

class GinHelperFunctionTemplateTest : public gin::V8Test {
 protected:
  // Makes the function in the test context and sets it as a global. A later call with the same
  // name replaces the earlier function.
  template <typename F>
  void Install(const char* name, F callback, int flags = 0) {
    v8::HandleScope scope(isolate());
    v8::Local<v8::Function> function =
        CreateFunctionTemplate(isolate(), std::move(callback), flags)
            ->GetFunction(context())
            .ToLocalChecked();
    context()
        ->Global()
        ->Set(context(), gin::StringToV8(isolate(), name), function)
        .Check();
  }
};

TEST_F(GinHelperFunctionTemplateTest, ArgumentsReaderDoesNotSkipFailures) {
  // The same argument may be tried as several types.
  Install("describe", [](Arguments* args) {
    std::string result;
    // A failed GetNext() leaves the position unchanged, which the second attempt depends on. For
    // describe(1, 'a'), 1 reads as a number, then 'a' fails as a number and is read again as text,
    // giving "n1sa".
    while (args->Length() > args->next_index()) {
      int32_t number = 0;
      std::string text;
      if (args->GetNext(&number)) {
        result += "n" + std::to_string(number);
      } else if (args->GetNext(&text)) {
        result += "s" + text;
      } else {
        args->ThrowConversionError();
        // The script never sees this value, because the exception is already pending.
        return std::string();
      }
    }
    return result;
  });
  EXPECT_EQ("n1sa", RunScriptToString("describe(1, 'a')"));
  EXPECT_EQ(
      "<exception: TypeError: Error processing argument at index 2, "
      "conversion failure from boolean>",
      RunScriptToString("describe(1, 'a', true)"));

  Install("needsTwo", [](Arguments* args) {
    int32_t a = 0;
    int32_t b = 0;
    // The || stops at the first failure, so needsTwo('1', 2) reports index 0. In needsTwo(1) the
    // second read finds nothing left, which gives the "insufficient" message instead.
    if (!args->GetNext(&a) || !args->GetNext(&b))
      args->ThrowConversionError();
  });
  EXPECT_EQ("<exception: TypeError: Insufficient number of arguments.>",
            RunScriptToString("needsTwo(1)"));
  EXPECT_EQ(
      "<exception: TypeError: Error processing argument at index 0, "
      "conversion failure from string>",
      RunScriptToString("needsTwo('1', 2)"));

  Install("fails", [](Arguments* args) { args->ThrowError("plain failure"); });
  EXPECT_EQ("true plain failure",
            RunScriptToString("try { fails() } catch (e) {"
                              "  (e.constructor === Error) + ' ' + e.message"
                              "}"));
}

TEST_F(GinHelperFunctionTemplateTest, ReadEveryArgumentReportsTheLastFailure) {
  // Every parameter is read; the error of the last one that failed is
  // what the caller gets, and the callback never runs on a failure.
  int calls = 0;
  // With pair('1'), the conversion failure at index 0 is thrown first and is then replaced by the
  // missing second argument's error.
  Install(
      "pair",
      [&calls](int32_t a, const std::string& b) {
        ++calls;
        return b + std::to_string(a);
      },
      ReadEveryArgument);
  struct {
    const char* call;
    const char* expected;
  } cases[] = {
      {"pair(1, 'x')", "x1"},
      {"pair('1', 'x')",
       "<exception: TypeError: Error processing argument at index 0, "
       "conversion failure from string>"},
      {"pair(1, 2)",
       "<exception: TypeError: Error processing argument at index 1, "
       "conversion failure from number>"},
      {"pair('1', 2)",
       "<exception: TypeError: Error processing argument at index 1, "
       "conversion failure from number>"},
      {"pair('1')", "<exception: TypeError: Insufficient number of arguments.>"},
      {"pair()", "<exception: TypeError: Insufficient number of arguments.>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(c.expected, RunScriptToString(c.call));
  }
  // Only pair(1, 'x') converts completely, so the callback ran once over the whole table.
  EXPECT_EQ(1, calls);
}

TEST_F(GinHelperFunctionTemplateTest, InjectedParameters) {
  // Only `value` uses up an argument, although it is the third parameter. For inject(3) it reads
  // index 0 and Length() is 1, hence "3/1/same".
  Install("inject", [](v8::Isolate* isolate, ErrorThrower thrower,
                       int32_t value, gin::Arguments* args) {
    // Throwing does not leave the callback: the return below still runs, but the caller gets the
    // pending RangeError.
    if (value < 0)
      thrower.ThrowRangeError("negative");
    return std::to_string(value) + "/" + std::to_string(args->Length()) + "/" +
           (isolate == thrower.isolate() ? "same" : "other");
  });
  EXPECT_EQ("3/1/same", RunScriptToString("inject(3)"));
  EXPECT_EQ("<exception: RangeError: negative>",
            RunScriptToString("inject(-1)"));

  // A missing argument and undefined both leave `b` empty, while '5' is an error rather than a
  // missing value, as strings are not converted to numbers.
  Install("opt", [](std::string a, std::optional<int32_t> b) {
    return a + (b ? std::to_string(*b) : "-");
  });
  EXPECT_EQ("x-", RunScriptToString("opt('x')"));
  EXPECT_EQ("x-", RunScriptToString("opt('x', undefined)"));
  EXPECT_EQ("x5", RunScriptToString("opt('x', 5)"));
  EXPECT_EQ(
      "<exception: TypeError: Error processing argument at index 1, "
      "conversion failure from string>",
      RunScriptToString("opt('x', '5')"));
}

TEST_F(GinHelperFunctionTemplateTest, HolderFirstCallbacks) {
  // Flag bit 0 on a lambda: the holder is the first parameter, and a
  // receiver without internal fields counts as destroyed.
  Install(
      "holderKeys",
      [](v8::Local<v8::Object> holder) { return holder->InternalFieldCount(); },
      HolderIsFirstArgument);
  EXPECT_EQ("<exception: TypeError: Object has been destroyed>",
            RunScriptToString("holderKeys.call({})"));

  v8::HandleScope scope(isolate());
  v8::Local<v8::ObjectTemplate> one_field = v8::ObjectTemplate::New(isolate());
  one_field->SetInternalFieldCount(1);
  v8::Local<v8::Object> live =
      one_field->NewInstance(context()).ToLocalChecked();
  // Any non-null aligned pointer in field 0 makes the holder count as live. The callback takes the
  // holder as a plain object, so the pointer is never followed.
  static int marker = 0;
  live->SetAlignedPointerInInternalField(0, &marker);
  context()
      ->Global()
      ->Set(context(), gin::StringToV8(isolate(), "live"), live)
      .Check();
  EXPECT_EQ("1", RunScriptToString("holderKeys.call(live)"));
}

TEST_F(GinHelperFunctionTemplateTest, BoundMethodsRunInsideMicrotasksScope) {
  Install("enqueue", [](v8::Isolate* isolate, v8::Local<v8::Function> fn) {
    isolate->EnqueueMicrotask(fn);
  });
  // Evaluated twice in the same context: `var` permits the repeated declaration, and the
  // assignment sets `ran` back to false.
  const char kScript[] =
      "var ran = false;"
      "enqueue(() => { ran = true; });"
      "ran";

  // Browser: no V8 scope and no checkpoint at the end of the call.
  EXPECT_EQ("false", RunScriptToString(kScript));
  isolate()->PerformMicrotaskCheckpoint();
  EXPECT_EQ("true", RunScriptToString("ran"));

  // Elsewhere the call's V8 scope runs microtasks when it closes.
  kestrune::ScopedProcessTypeForTesting renderer("renderer");
  // Under the scoped policy V8 drains the queue when the outermost running scope closes. That is
  // the end of enqueue(), so the script's last statement already reads true.
  isolate()->SetMicrotasksPolicy(v8::MicrotasksPolicy::kScoped);
  EXPECT_EQ("true", RunScriptToString(kScript));
  isolate()->SetMicrotasksPolicy(v8::MicrotasksPolicy::kExplicit);
}

}  // namespace
}  // namespace gin_helper
