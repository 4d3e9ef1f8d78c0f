/*
 * Checks how NodeBindings filters command-line switches, picks linked modules for a process type,
 * and answers V8's code generation callbacks in a context without Node. The argument and selection
 * tests call plain functions on local tables. The linked-module test instead goes through
 * process-wide registration: its modules are added during static initialization, before an
 * environment is created, and a later addition must fail.
 */
#include "shell/common/node_bindings.h"

#include <set>
#include <string>
#include <vector>

#include "gin/test_support/v8_test.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "shell/common/process_util.h"
#include "shell/common/test_support/node_test_environment.h"
#include "shell/common/vyrk/test_support/scoped_log_capture.h"

namespace kestrune {
namespace {

using ProcessKind = NodeBindings::ProcessKind;
using testing::ElementsAre;
using testing::HasSubstr;

// --- Node arguments --------------------------------------------------------

TEST(NodeBindingsArgsTest, PassesOnlyNodeSwitches) {
  // Expected right after the program name for the browser and renderer kinds, and absent for
  // utility and worker.
  constexpr char kRejections[] = "--unhandled-rejections=warn-with-error-code";
  // Near misses sit beside accepted switches: "--inspector" and "--trace-warningsx" only share a
  // prefix, and "-inspect" has a single dash. The program path must shrink to "kestrune", and
  // "app.js" after the "--" must be dropped.
  const std::vector<std::string> argv = {
      "/opt/app/kestrune",
      "--inspect=9229",
      "--inspector",
      "--trace-warnings",
      "--trace-warningsx",
      "--enable-logging",
      "--no-sandbox",
      "--dns-result-order=ipv4first",
      "--debug-port=5858",
      "-inspect",
      "--",
      "app.js",
  };
  struct Case {
    ProcessKind kind;
    // When false, "--inspect=9229" and "--debug-port=5858" disappear while "--trace-warnings" and
    // "--dns-result-order=ipv4first" stay.
    bool inspect_fuse;
    std::vector<std::string> expected;
  } cases[] = {
      {ProcessKind::kBrowser,
       true,
       {"kestrune", kRejections, "--inspect=9229", "--trace-warnings",
        "--dns-result-order=ipv4first", "--debug-port=5858", "--"}},
      {ProcessKind::kBrowser,
       false,
       {"kestrune", kRejections, "--trace-warnings",
        "--dns-result-order=ipv4first", "--"}},
      {ProcessKind::kUtility,
       false,
       {"kestrune", "--trace-warnings", "--dns-result-order=ipv4first", "--"}},
      // The kind's own options stay in front of the "--", after which Node
      // reads no option.
      {ProcessKind::kRenderer,
       false,
       {"kestrune", kRejections, "--no-experimental-fetch",
        "--force-context-aware", "--trace-warnings",
        "--dns-result-order=ipv4first", "--"}},
      {ProcessKind::kWorker,
       true,
       {"kestrune", "--no-experimental-fetch", "--inspect=9229",
        "--trace-warnings", "--dns-result-order=ipv4first",
        "--debug-port=5858", "--"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NodeBindings::BuildNodeArgs(argv, c.kind, c.inspect_fuse),
              c.expected)
        << NodeBindings::KindString(c.kind) << " inspect fuse "
        << c.inspect_fuse;
  }
}

// Covers accepted switches that the previous test's argv leaves out. The utility kind adds no
// options of its own, so with the fuse on the output must equal the input, in the same order.
TEST(NodeBindingsArgsTest, EveryListedSwitchPasses) {
  const std::vector<std::string> argv = {
      "kestrune",
      "--debug",
      "--debug-brk",
      "--inspect-brk=0",
      "--inspect-brk-node",
      "--inspect-port=0",
      "--inspect-publish-uid=http",
      "--no-deprecation",
      "--throw-deprecation",
      "--trace-deprecation",
  };
  std::vector<std::string> expected = {"kestrune"};
  expected.insert(expected.end(), argv.begin() + 1, argv.end());
  EXPECT_EQ(NodeBindings::BuildNodeArgs(argv, ProcessKind::kUtility, true),
            expected);
  // With the fuse off, the six debug and inspect switches go, including those with a value, and
  // the three deprecation switches remain.
  EXPECT_THAT(NodeBindings::BuildNodeArgs(argv, ProcessKind::kUtility, false),
              ElementsAre("kestrune", "--no-deprecation", "--throw-deprecation",
                          "--trace-deprecation"));
}

// --- Binding sets ------------------------------------------------------------

void InitNothing(v8::Local<v8::Object> exports,
                 v8::Local<v8::Value> module,
                 v8::Local<v8::Context> context,
                 void* priv) {}

// Keeps order and duplicates, so a module selected twice shows up in the comparison.
std::vector<std::string> Names(const std::vector<LinkedModule>& modules) {
  std::vector<std::string> names;
  for (const LinkedModule& module : modules)
    names.emplace_back(module.name);
  return names;
}

// The browser type takes its own set before the common one, while the other types take common
// first. "t_shared" is in several sets but must come out once, at its first position: for the
// browser that gives "t_browser_only", "t_shared", then only "t_common". "t_missing" has no module
// and is skipped, and an unlisted type such as "gpu-process" gets the common set alone.
TEST(NodeBindingsRegistryTest, SelectsTheSetsOfTheProcessType) {
  const std::string_view browser[] = {"t_browser_only", "t_shared"};
  const std::string_view common[] = {"t_common", "t_missing", "t_shared"};
  const std::string_view renderer[] = {"t_renderer"};
  const std::string_view utility[] = {"t_shared", "t_utility"};
  const BindingSetNames sets = {browser, common, renderer, utility};
  // Registered in an order unlike the sets', and without "t_missing".
  const LinkedModule modules[] = {
      {"t_utility", &InitNothing},      {"t_renderer", &InitNothing},
      {"t_common", &InitNothing},       {"t_shared", &InitNothing},
      {"t_browser_only", &InitNothing},
  };
  struct Case {
    const char* process_type;
    std::vector<std::string> expected;
  } cases[] = {
      {"", {"t_browser_only", "t_shared", "t_common"}},
      {"renderer", {"t_common", "t_shared", "t_renderer"}},
      {"utility", {"t_common", "t_shared", "t_utility"}},
      {"gpu-process", {"t_common", "t_shared"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Names(SelectLinkedModules(c.process_type, modules, sets)),
              c.expected)
        << "type \"" << c.process_type << "\"";
  }
}

TEST(NodeBindingsRegistryTest, BuiltinSetsPerProcess) {
  const BindingSetNames& sets = GetBuiltinBindingSetNames();
  std::set<std::string> distinct;
  std::vector<LinkedModule> all;
  for (auto set : {sets.browser, sets.common, sets.renderer, sets.utility}) {
    for (std::string_view name : set) {
      // A name found in several sets gets one module, because only its first insertion succeeds.
      // The name pointer refers to the string inside `distinct`, whose nodes don't move as the set
      // grows, so `distinct` must outlive `all`.
      if (distinct.emplace(name).second)
        all.push_back(
            {distinct.find(std::string(name))->c_str(), &InitNothing});
    }
  }
  // These totals are exact, so adding or removing a built-in binding means updating them. The
  // browser's 42 of 47 leaves five names that are in neither the browser nor the common set.
  EXPECT_EQ(distinct.size(), 47u);

  auto selected = [&](const char* type) {
    std::vector<std::string> names =
        Names(SelectLinkedModules(type, all, sets));
    // The set drops order and duplicates, which the test above already checks on small tables.
    return std::set<std::string>(names.begin(), names.end());
  };
  const std::set<std::string> browser = selected("");
  EXPECT_EQ(browser.size(), 42u);
  EXPECT_TRUE(browser.count("kestrune_common_clipboard"));
  EXPECT_TRUE(browser.count("kestrune_browser_app"));
  EXPECT_FALSE(browser.count("kestrune_renderer_ipc"));

  const std::set<std::string> renderer = selected("renderer");
  EXPECT_EQ(renderer.size(), 13u);
  EXPECT_TRUE(renderer.count("kestrune_renderer_ipc"));
  EXPECT_FALSE(renderer.count("kestrune_browser_app"));

  const std::set<std::string> utility = selected("utility");
  EXPECT_EQ(utility.size(), 12u);
  EXPECT_TRUE(utility.count("kestrune_common_net"));
  EXPECT_TRUE(utility.count("kestrune_utility_parent_port"));
  EXPECT_FALSE(utility.count("kestrune_browser_app"));
}

// Two modules known to this test binary only; the binary runs as the
// browser process, which registers the common set and not the renderer's.
void InitEcho(v8::Local<v8::Object> exports,
              v8::Local<v8::Value> module,
              v8::Local<v8::Context> context,
              void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  // Scripts read this property back, which proves that the init function ran on the exports they
  // received.
  exports
      ->Set(context, v8::String::NewFromUtf8Literal(isolate, "kind"),
            v8::String::NewFromUtf8Literal(isolate, "echo"))
      .Check();
}

// Runs during static initialization, before any test can trigger registration, after which
// additions are refused. Both modules share InitEcho, so the renderer one can only be unreachable
// because its set was not selected. The && makes the result false if either addition is refused.
const bool kTestModulesAdded =
    AddLinkedModuleForTesting(BindingSet::kCommon,
                              {"kestrune_common_test_echo", &InitEcho}) &&
    AddLinkedModuleForTesting(BindingSet::kRenderer,
                              {"kestrune_renderer_test_hidden", &InitEcho});

class NodeBindingsLinkedModuleTest : public gin::V8Test {};

TEST_F(NodeBindingsLinkedModuleTest, ReachableThroughLinkedBinding) {
  ASSERT_TRUE(kTestModulesAdded);
  // Creating the environment must leave the bindings initialized, and every lookup below goes
  // through it.
  test::TestNodeEnvironment node_env(isolate(), loop(), platform());
  EXPECT_TRUE(NodeBindings::IsInitialized());

  EXPECT_EQ(
      node_env.Run("process._linkedBinding('kestrune_common_test_echo').kind"),
      "echo");
  // Run() hands back the error text of a failing script, so a module held back from this process
  // gives the same message as the unknown name below.
  EXPECT_THAT(
      node_env.Run("process._linkedBinding('kestrune_renderer_test_hidden')"),
      HasSubstr("No such binding"));
  EXPECT_THAT(
      node_env.Run("process._linkedBinding('kestrune_browser_no_such')"),
      HasSubstr("No such binding"));

  // Registration is over: a second one changes nothing, late additions are
  // refused.
  NodeBindings::RegisterBuiltinBindings();
  EXPECT_EQ(
      node_env.Run("process._linkedBinding('kestrune_common_test_echo').kind"),
      "echo");
  // Starts just before the refused addition, so the single captured entry belongs to that refusal.
  vyrk::test::ScopedLogCapture capture;
  EXPECT_FALSE(AddLinkedModuleForTesting(
      BindingSet::kCommon, {"kestrune_common_test_late", &InitEcho}));
  EXPECT_EQ(capture.Take().size(), 1u);
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

using NodeBindingsCodeGenerationTest = gin::V8Test;

// A context without Node: a page's in a renderer, where the page engine's
// answer holds; nowhere else should there be one, and it gets nothing.
TEST_F(NodeBindingsCodeGenerationTest, PageContextsFollowThePageEngine) {
  struct Case {
    const char* process_type;
    bool allowed;
  };
  // The empty type stands for the browser process. Only the renderer may say yes, because only
  // there can a context without Node be a page's.
  const Case cases[] = {{"renderer", true}, {"", false}, {"utility", false}};
  v8::Local<v8::String> source =
      v8::String::NewFromUtf8Literal(isolate(), "1 + 1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.process_type);
    ScopedProcessTypeForTesting type(c.process_type);
    EXPECT_EQ(c.allowed,
              NodeBindings::AllowWasmCodeGenerationCallback(context(), source));
    // The final false is V8's is_code_like flag: the source is an ordinary string.
    v8::ModifyCodeGenerationFromStringsResult result =
        NodeBindings::ModifyCodeGenerationFromStringsCallback(context(), source,
                                                              false);
    EXPECT_EQ(c.allowed, result.codegen_allowed);
    // An empty modified source tells V8 to use the original string, so even the allowed case must
    // not rewrite it.
    EXPECT_TRUE(result.modified_source.IsEmpty());
  }
}

}  // namespace
}  // namespace kestrune
