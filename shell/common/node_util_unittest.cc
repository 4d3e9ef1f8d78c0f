/*
 * Runs short scripts through CompileAndCall in a V8 isolate and checks the result, the logged
 * error and whether the isolate can still be used. All tests but the last swap in a table of test
 * bundles through a scoped object that puts the previous lookup back when it ends. The
 * compiled-code cache behind CompileAndCall lasts as long as the process and is keyed by bundle id
 * and parameter names, so it carries over between tests run in one process.
 */
#include "shell/common/node_util.h"

#include <cstring>
#include <string>
#include <vector>

#include "gin/converter.h"
#include "gin/test_support/v8_test.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "shell/common/js_bundles.h"
#include "shell/common/vyrk/test_support/scoped_log_capture.h"

namespace kestrune {
namespace {

// Returns an array so that one string shows both facts: 2 and 3 give "5,true". Strict mode is
// needed because in sloppy code a null receiver is replaced by the global object, and `this ===
// null` would be false.
constexpr char kSumSource[] = "'use strict'; return [a + b, this === null];";
constexpr char kThrowSource[] = "throw new Error('boom ' + detail);";
// Fails while compiling, so nothing is called; kThrowSource compiles and fails during the call.
constexpr char kSyntaxErrorSource[] = "return (;";
// TerminateExecution only requests a stop, which V8 acts on at a later check; the endless loop
// keeps the script from returning normally before that.
constexpr char kTerminateSource[] = "terminate(); for (;;) {}";
// Reads `a` if it is a parameter, else a global of that name; its inner
// function compiles lazily, on the first run.
constexpr char kRepeatSource[] =
    "const twice = (v) => v * 2; return typeof a === 'undefined' ? 'none' : twice(a);";

// The lengths leave out the terminating NUL. CompileAndCall gives V8 these bytes in place rather
// than a copy, so the arrays need static storage.
const JsBundle kTestBundles[] = {
    {"kestrune/js2c/test_sum", kSumSource, sizeof(kSumSource) - 1},
    {"kestrune/js2c/test_throw", kThrowSource, sizeof(kThrowSource) - 1},
    {"kestrune/js2c/test_syntax", kSyntaxErrorSource,
     sizeof(kSyntaxErrorSource) - 1},
    {"kestrune/js2c/test_terminate", kTerminateSource,
     sizeof(kTerminateSource) - 1},
    {"kestrune/js2c/test_repeat", kRepeatSource, sizeof(kRepeatSource) - 1},
};

const JsBundle* FindTestBundle(std::string_view id) {
  for (const JsBundle& bundle : kTestBundles) {
    if (id == bundle.id)
      return &bundle;
  }
  return nullptr;
}

class CompileAndCallTest : public gin::V8Test {
 protected:
  std::vector<v8::Local<v8::String>> Parameters(
      std::vector<std::string> names) {
    std::vector<v8::Local<v8::String>> result;
    for (const std::string& name : names)
      result.push_back(gin::StringToV8(isolate(), name));
    return result;
  }

  std::vector<std::string> LogTexts(vyrk::test::ScopedLogCapture& capture) {
    std::vector<std::string> texts;
    for (const auto& message : capture.Take()) {
      EXPECT_EQ(message.severity, logging::LOGGING_ERROR);
      texts.push_back(message.text);
    }
    return texts;
  }
};

TEST_F(CompileAndCallTest, RunsTheBundleAsAFunction) {
  util::ScopedJsBundleLookupForTesting lookup(&FindTestBundle);
  vyrk::test::ScopedLogCapture capture;
  auto parameters = Parameters({"a", "b"});
  std::vector<v8::Local<v8::Value>> arguments = {v8::Number::New(isolate(), 2),
                                                 v8::Number::New(isolate(), 3)};

  v8::Local<v8::Value> result;
  ASSERT_TRUE(util::CompileAndCall(context(), "kestrune/js2c/test_sum",
                                   &parameters, &arguments, nullptr)
                  .ToLocal(&result));
  v8::Local<v8::String> text;
  ASSERT_TRUE(result->ToString(context()).ToLocal(&text));
  // The receiver is null.
  EXPECT_EQ(gin::V8ToString(isolate(), text), "5,true");
  EXPECT_TRUE(LogTexts(capture).empty());
}

// A bundle run again and again (from the code kept after its first runs)
// still gives each run's own answer, in fresh contexts too, and the same
// bundle with other parameter names is its own function.
TEST_F(CompileAndCallTest, RunsAgainFromKeptCodeWithItsOwnParameters) {
  util::ScopedJsBundleLookupForTesting lookup(&FindTestBundle);
  vyrk::test::ScopedLogCapture capture;
  // Passes `value` once per name, so the arguments match the parameters in number, and reports a
  // failure as a string that no expectation equals.
  auto run = [&](v8::Local<v8::Context> context,
                 std::vector<std::string> names, double value) {
    v8::Context::Scope scope(context);
    auto parameters = Parameters(names);
    std::vector<v8::Local<v8::Value>> arguments;
    for (size_t i = 0; i < names.size(); ++i)
      arguments.push_back(v8::Number::New(isolate(), value));
    v8::Local<v8::Value> result;
    if (!util::CompileAndCall(context, "kestrune/js2c/test_repeat", &parameters,
                              &arguments, nullptr)
             .ToLocal(&result))
      return std::string("failed");
    v8::Local<v8::String> text;
    if (!result->ToString(context).ToLocal(&text))
      return std::string("failed");
    return gin::V8ToString(isolate(), text);
  };
  // A key's code is stored at its second run and used from the third. With {"a"} run twice a pass,
  // it is stored at the end of pass 1; with {"b"} run once a pass, it is stored in pass 2 and
  // first used in pass 3. Four passes thus cover plain, storing and cached runs of both.
  for (int i = 1; i <= 4; ++i) {
    v8::Local<v8::Context> fresh = v8::Context::New(isolate());
    EXPECT_EQ(std::to_string(i * 2), run(fresh, {"a"}, i)) << i;
    // With the parameter named b, `a` is undeclared and typeof gives 'undefined'. Code cached for
    // {"a"} must not be used here, which is why the key includes the names.
    EXPECT_EQ("none", run(fresh, {"b"}, i)) << i;
    EXPECT_EQ(std::to_string(i * 20), run(context(), {"a"}, i * 10)) << i;
  }
  EXPECT_TRUE(LogTexts(capture).empty());
}

TEST_F(CompileAndCallTest, LogsOneLineNamingTheBundleOnFailure) {
  util::ScopedJsBundleLookupForTesting lookup(&FindTestBundle);
  struct Case {
    const char* id;
    const char* message_part;
  } cases[] = {
      {"kestrune/js2c/test_throw", "Error: boom 7"},
      {"kestrune/js2c/test_syntax", "SyntaxError"},
  };
  for (const Case& c : cases) {
    vyrk::test::ScopedLogCapture capture;
    auto parameters = Parameters({"detail"});
    std::vector<v8::Local<v8::Value>> arguments = {
        v8::Number::New(isolate(), 7)};
    EXPECT_TRUE(
        util::CompileAndCall(context(), c.id, &parameters, &arguments, nullptr)
            .IsEmpty());
    std::vector<std::string> logs = LogTexts(capture);
    ASSERT_EQ(logs.size(), 1u) << c.id;
    EXPECT_THAT(logs[0],
                testing::StartsWith(std::string("Failed to CompileAndCall "
                                                "kestrune script (") +
                                    c.id + "): "));
    EXPECT_THAT(logs[0], testing::HasSubstr(c.message_part));
    // The caller goes on with a usable isolate.
    EXPECT_EQ(RunScriptToString("1 + 1"), "2");
  }
}

TEST_F(CompileAndCallTest, TerminationIsNamedAsSuch) {
  util::ScopedJsBundleLookupForTesting lookup(&FindTestBundle);
  vyrk::test::ScopedLogCapture capture;
  v8::Local<v8::Function> terminate =
      v8::Function::New(context(),
                        [](const v8::FunctionCallbackInfo<v8::Value>& info) {
                          info.GetIsolate()->TerminateExecution();
                        })
          .ToLocalChecked();
  auto parameters = Parameters({"terminate"});
  std::vector<v8::Local<v8::Value>> arguments = {terminate};
  EXPECT_TRUE(util::CompileAndCall(context(), "kestrune/js2c/test_terminate",
                                   &parameters, &arguments, nullptr)
                  .IsEmpty());
  // Clears a termination that may still be pending, which could otherwise stop later script in
  // this isolate.
  isolate()->CancelTerminateExecution();
  // A termination throws no Error object, so the text comes from the HasTerminated branch of
  // ExceptionText, not from a V8 message.
  EXPECT_THAT(LogTexts(capture),
              testing::ElementsAre(
                  "Failed to CompileAndCall kestrune script "
                  "(kestrune/js2c/test_terminate): script execution has been "
                  "terminated"));
}

// The lookup's null ends the call before the parameters, the arguments or the cache are touched,
// so null pointers are enough here.
TEST_F(CompileAndCallTest, UnknownBundleGivesNothingQuietly) {
  util::ScopedJsBundleLookupForTesting lookup(&FindTestBundle);
  vyrk::test::ScopedLogCapture capture;
  EXPECT_TRUE(util::CompileAndCall(context(), "kestrune/js2c/missing", nullptr,
                                   nullptr, nullptr)
                  .IsEmpty());
  EXPECT_TRUE(LogTexts(capture).empty());
}

TEST_F(CompileAndCallTest, RunsAnEmbeddedBundle) {
  // The real node_init bundle marks the global object it ran in.
  v8::Local<v8::Object> stand_in = v8::Object::New(isolate());
  auto parameters = Parameters({"process", "require"});
  std::vector<v8::Local<v8::Value>> arguments = {stand_in, stand_in};
  vyrk::test::ScopedLogCapture capture;
  // The returned value is not needed: a script error would be logged, and an unknown id, which
  // logs nothing, would leave the global mark unset.
  util::CompileAndCall(context(), "kestrune/js2c/node_init", &parameters,
                       &arguments, nullptr);
  EXPECT_TRUE(LogTexts(capture).empty());
  EXPECT_EQ(RunScriptToString("globalThis.__kestruneBundle"), "node_init");
}

}  // namespace
}  // namespace kestrune
