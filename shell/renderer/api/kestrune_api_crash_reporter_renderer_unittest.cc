/*
 * Runs the binding's initialiser on real V8 contexts and drives the exported functions from
 * script, comparing the string each script evaluates to. InstallBinding puts the exports where
 * scripts find them as `binding`; one fixture does this in a Node context with recorded warnings,
 * the other in a plain context without Node. A separate test checks which process types select the
 * module. Crash keys outlive a single test, so the expectations look up or filter particular names
 * and do not compare the whole list.
 */
#include <optional>
#include <string>
#include <vector>

#include "gin/converter.h"
#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"
#include "shell/common/crash_keys.h"
#include "shell/common/node_bindings.h"
#include "shell/common/test_support/node_test_environment.h"

// The binding's registration macro is used at global scope, so this declaration must stay outside
// namespace kestrune to name the same object.
extern const ::kestrune::LinkedModule
    kestrune_linked_module_kestrune_renderer_crash_reporter;

namespace kestrune {
namespace {

const LinkedModule& RendererCrashReporter() {
  return kestrune_linked_module_kestrune_renderer_crash_reporter;
}

// Runs the module's initialiser on a fresh exports object of `context` and
// stores the exports as globalThis.binding there.
void InstallBinding(v8::Isolate* isolate, v8::Local<v8::Context> context) {
  // Object::New and the initialiser's own V8 calls work in the current context, so it has to be
  // entered first.
  v8::Context::Scope scope(context);
  v8::Local<v8::Object> exports = v8::Object::New(isolate);
  // The initialiser reads neither its second argument nor the private pointer, so undefined and
  // null will do.
  RendererCrashReporter().initializer(exports, v8::Undefined(isolate), context,
                                      nullptr);
  context->Global()
      ->Set(context, gin::StringToV8(isolate, "binding"), exports)
      .Check();
}

TEST(RendererCrashReporterRegistryTest, RegisteredForRenderersOnly) {
  // With a single module in the list, the size of the selection is 1 when it is chosen and 0 when
  // it is filtered out.
  const LinkedModule modules[] = {RendererCrashReporter()};
  struct Case {
    const char* process_type;
    size_t selected;
  } cases[] = {{"renderer", 1}, {"", 0}, {"utility", 0}, {"gpu-process", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.process_type);
    EXPECT_EQ(c.selected, SelectLinkedModules(c.process_type, modules,
                                              GetBuiltinBindingSetNames())
                              .size());
  }
}

// The dynamic crash keys are process-wide, so every key here has a prefix
// of its own.
class RendererCrashReporterTest : public gin::V8Test {
 protected:
  // The base class has to run first because the Node environment is built from its isolate. The
  // binding then goes into the environment's context, the one Run evaluates in.
  void SetUp() override {
    gin::V8Test::SetUp();
    node_env_.emplace(isolate(), loop(), platform());
    InstallBinding(isolate(), node_env_->context());
    // Warnings are recorded as they are emitted (Node delivers its own on a
    // later tick).
    ASSERT_EQ("ok", Run("globalThis.warnings = [];"
                        "process.emitWarning = (message, type) =>"
                        "  warnings.push(`${type}: ${message}`);"
                        "'ok'"));
  }
  // Reverse order of SetUp: the Node environment must go while the isolate it was built on still
  // exists.
  void TearDown() override {
    node_env_.reset();
    gin::V8Test::TearDown();
  }

  std::string Run(const std::string& source) { return node_env_->Run(source); }

  // Optional so that it can be built after the base SetUp and destroyed before the base TearDown,
  // not with the fixture object.
  std::optional<test::TestNodeEnvironment> node_env_;
};

TEST_F(RendererCrashReporterTest, ExportsTheThreeFunctions) {
  // Object.keys lists properties in insertion order, so this also fixes the order of the SetMethod
  // calls.
  EXPECT_EQ("addExtraParameter,removeExtraParameter,getParameters",
            Run("Object.keys(binding).join()"));
}

TEST_F(RendererCrashReporterTest, AddRemoveAndList) {
  // A fixed key of the process is not a parameter.
  crash_keys::SetPlatformCrashKey();
  // Keys are process-wide, so only this test's own prefix is listed.
  const std::string script = R"js(
    const p = (name) => 'rcr-list-' + name;
    const results = [];
    const params = () => {
      const all = binding.getParameters();
      return Object.keys(all).filter((k) => k.startsWith('rcr-list-'))
          .map((k) => `${k}=${all[k]}`).join(',');
    };
    results.push(String(binding.addExtraParameter(p('a'), 'first')));
    binding.addExtraParameter(p('a'), 'second');
    binding.addExtraParameter(p('b'), 'b');
    results.push(params());
    results.push(String(binding.removeExtraParameter(p('a'))));
    results.push(params());
    binding.removeExtraParameter(p('never-added'));
    binding.addExtraParameter(p('a'), 'again');
    results.push(params());
    results.push('platform' in binding.getParameters());
    results.join(' | ');
  )js";
  // The second add of `a` replaces "first". Removing a name that was never added changes nothing.
  // The re-added `a` is listed before `b` because GetParameters returns a std::map, which sorts by
  // name and not by time of adding.
  EXPECT_EQ(
      "undefined | rcr-list-a=second,rcr-list-b=b | undefined | "
      "rcr-list-b=b | rcr-list-a=again,rcr-list-b=b | false",
      Run(script));
}

TEST_F(RendererCrashReporterTest, KeyNameLimitWarnsThroughTheNodeProcess) {
  // The prefix has 7 characters, so 7 + 32 = 39 and 7 + 33 = 40: the two names sit on either side
  // of the limit.
  const std::string key39 = "rcr-39-" + std::string(32, 'k');
  const std::string key40 = "rcr-40-" + std::string(33, 'k');
  ASSERT_EQ(39u, key39.size());
  ASSERT_EQ(40u, key40.size());
  EXPECT_EQ("true,false",
            Run("binding.addExtraParameter('" + key39 +
                "', 'kept');"
                "binding.addExtraParameter('" +
                key40 +
                "', 'dropped');"
                "const all = binding.getParameters();"
                "[all['" +
                key39 + "'] === 'kept', '" + key40 + "' in all].join()"));
  // Comparing the joined list shows that exactly one warning was emitted, so the 39-byte name
  // caused none. The leading "kestrune" is the warning's type, put there by the recorder in SetUp.
  EXPECT_EQ("kestrune: The crash key name, \"" + key40 +
                "\", is longer than 40 bytes, ignoring it.",
            Run("warnings.join('\\n')"));
}

TEST_F(RendererCrashReporterTest, ArgumentErrors) {
  struct Case {
    const char* call;
    const char* error;
  } cases[] = {
      {"binding.addExtraParameter('rcr-k')",
       "TypeError: Insufficient number of arguments."},
      {"binding.addExtraParameter()",
       "TypeError: Insufficient number of arguments."},
      {"binding.addExtraParameter('rcr-k', 1)",
       "TypeError: Error processing argument at index 1, conversion failure "
       "from number"},
      {"binding.addExtraParameter({}, 'v')",
       "TypeError: Error processing argument at index 0, conversion failure "
       "from object"},
      {"binding.removeExtraParameter()",
       "TypeError: Insufficient number of arguments."},
      {"binding.removeExtraParameter(null)",
       "TypeError: Error processing argument at index 0, conversion failure "
       "from null"},
  };
  // The try statement's completion value is what Run returns, so a call that wrongly succeeds
  // shows up as 'no error'.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(c.error, Run(std::string("try { ") + c.call +
                           "; 'no error' } catch (e) { String(e) }"));
  }
  // A missing or unconvertible argument stops the call before the crash key is set, so none of the
  // cases above leaves `rcr-k` behind. The number 1 is refused, not turned into a string.
  EXPECT_EQ("false", Run("'rcr-k' in binding.getParameters()"));
}

// A sandboxed renderer's context has no Node environment: a refused key
// is only ignored.
class RendererCrashReporterWithoutNodeTest : public gin::V8Test {};

TEST_F(RendererCrashReporterWithoutNodeTest, RefusedKeyIsIgnoredSilently) {
  InstallBinding(isolate(), context());
  // 12 characters of prefix plus 28 make 40, the shortest length that is refused.
  const std::string key40 = "rcr-sandbox-" + std::string(28, 'k');
  ASSERT_EQ(40u, key40.size());
  // The page's own `process.emitWarning` is a decoy: the count of 0 shows that a global of that
  // name is not called when the context has no Node environment. The short key shows that adding
  // still works after a refusal.
  EXPECT_EQ("0,false,true",
            RunScriptToString(
                "let calls = 0;"
                "globalThis.process = { emitWarning() { calls++; } };"
                "binding.addExtraParameter('" +
                key40 +
                "', 'dropped');"
                "binding.addExtraParameter('rcr-sandbox-short', 'kept');"
                "const all = binding.getParameters();"
                "[calls, '" +
                key40 +
                "' in all,"
                " all['rcr-sandbox-short'] === 'kept'].join()"));
}

}  // namespace
}  // namespace kestrune
