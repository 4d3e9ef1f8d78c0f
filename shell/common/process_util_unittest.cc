/*
 * Exercises the process-type predicates and the EmitWarning() helper. The predicates are driven by
 * scoped overrides, which nest, and by the command line's "type" switch. The warning tests run
 * scripts in a V8 context holding a fake `process` whose emitWarning records its calls in a global
 * array, and read that array back as text.
 */
#include "shell/common/process_util.h"

#include <string>

#include "base/command_line.h"
#include "gin/converter.h"
#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"

namespace kestrune {
namespace {

TEST(ProcessUtilTest, ProcessTypes) {
  struct Case {
    const char* type;
    bool browser, renderer, utility, zygote;
  };
  // Matching is exact: a different case ("Renderer") or a trailing space ("renderer ") matches
  // none of the four predicates, nor does "gpu-process", while the empty type counts as the
  // browser.
  const Case cases[] = {
      {"", true, false, false, false},
      {"renderer", false, true, false, false},
      {"utility", false, false, true, false},
      {"zygote", false, false, false, true},
      {"gpu-process", false, false, false, false},
      {"Renderer", false, false, false, false},
      {"renderer ", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ScopedProcessTypeForTesting scoped(c.type);
    EXPECT_EQ(c.type, GetProcessType());
    EXPECT_EQ(c.browser, IsBrowserProcess());
    EXPECT_EQ(c.renderer, IsRendererProcess());
    EXPECT_EQ(c.utility, IsUtilityProcess());
    EXPECT_EQ(c.zygote, IsZygoteProcess());
  }
}

TEST(ProcessUtilTest, NestedOverridesRestore) {
  ScopedProcessTypeForTesting outer("utility");
  {
    ScopedProcessTypeForTesting inner("renderer");
    EXPECT_TRUE(IsRendererProcess());
  }
  // The inner override ended with its block, so the outer "utility" must be back, not the state
  // without overrides.
  EXPECT_TRUE(IsUtilityProcess());
  EXPECT_FALSE(IsRendererProcess());
}

TEST(ProcessUtilTest, AnswersAreCachedAtFirstUse) {
  bool initialized_here = false;
  // The command line may exist already; only one created here is reset at the end, so that other
  // tests keep theirs.
  if (!base::CommandLine::InitializedForCurrentProcess()) {
    const char* argv[] = {"kestrune_unittests"};
    ASSERT_TRUE(base::CommandLine::Init(1, argv));
    initialized_here = true;
  }
  base::CommandLine* command_line = base::CommandLine::ForCurrentProcess();
  ASSERT_FALSE(command_line->HasSwitch("type"));

  // The test binary is a browser process.
  EXPECT_TRUE(IsBrowserProcess());
  EXPECT_FALSE(IsRendererProcess());
  EXPECT_FALSE(IsUtilityProcess());
  EXPECT_FALSE(IsZygoteProcess());

  // The predicates have answered by now, so the new switch must not change them, while
  // GetProcessType() still follows it: it gives "renderer" although IsBrowserProcess() stays true.
  command_line->AppendSwitchASCII("type", "renderer");
  EXPECT_EQ("renderer", GetProcessType());
  EXPECT_TRUE(IsBrowserProcess());
  EXPECT_FALSE(IsRendererProcess());
  command_line->RemoveSwitch("type");
  EXPECT_EQ("", GetProcessType());

  if (initialized_here)
    base::CommandLine::Reset();
}

class ProcessUtilEmitWarningTest : public gin::V8Test {
 protected:
  void SetUp() override {
    V8Test::SetUp();
    // Each record starts with whether the receiver was the emitWarning function itself, followed
    // by the arguments as passed.
    RunScript(
        "var calls = [];"
        "globalThis.process = { emitWarning(...args) {"
        "  calls.push([this === process.emitWarning, ...args]);"
        "} };");
  }
};

TEST_F(ProcessUtilEmitWarningTest, CallsEmitWarningOnce) {
  gin_helper::EmitWarning(context(), "Bad extension", "ExtensionLoadWarning");
  EXPECT_EQ("[[true,\"Bad extension\",\"ExtensionLoadWarning\",\"\"]]",
            RunScriptToString("JSON.stringify(calls)"));

  v8::HandleScope scope(isolate());
  // This overload gets the `process` object directly. In calls[1][1] the message has index 1
  // because index 0 holds the receiver flag.
  gin_helper::EmitWarning(isolate(), RunScript("process").As<v8::Object>(),
                          "second", "Warning");
  EXPECT_EQ("2 second", RunScriptToString("calls.length + ' ' + calls[1][1]"));
}

TEST_F(ProcessUtilEmitWarningTest, MissingEmitWarningDropsTheWarning) {
  const char* setups[] = {
      "delete process.emitWarning",
      "process.emitWarning = 'not a function'",
      "process = 5",
      "delete globalThis.process",
  };
  // The setups build on each other in one context, so their order matters: the second needs
  // `process` to be still an object, which the third replaces with a number.
  for (const char* setup : setups) {
    SCOPED_TRACE(setup);
    RunScript(setup);
    gin_helper::EmitWarning(context(), "dropped", "Warning");
    EXPECT_EQ("0", RunScriptToString("calls.length"));
  }
}

TEST_F(ProcessUtilEmitWarningTest, WorksOutsideTheBrowser) {
  ScopedProcessTypeForTesting renderer("renderer");
  gin_helper::EmitWarning(context(), "m", "T");
  EXPECT_EQ("1", RunScriptToString("calls.length"));
}

}  // namespace
}  // namespace kestrune
