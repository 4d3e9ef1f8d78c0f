/*
 * Runs ContentMain inside the test process with a delegate that logs the hooks it receives, then
 * compares that log, the exit code and the global state left behind with what is expected.
 * ContentMainTest::Run supplies the command line; the delegate's public fields set the hooks'
 * answers before a run and hold what was observed after it. ExpectedCalls builds the log for runs
 * that get as far as RunProcess. The scheme registry and the feature list are process-wide, so the
 * tests reset or restore them around runs. The last test works on a SchemeRegistry of its own and
 * needs no fixture.
 */
#include "content/public/app/content_main.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/feature_list.h"
#include "content/public/app/content_main_delegate.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/common/content_client.h"
#include "content/public/common/scheme_registry.h"
#include "content/public/gpu/content_gpu_client.h"
#include "content/public/renderer/content_renderer_client.h"
#include "content/public/utility/content_utility_client.h"
#include "content/test_support/scoped_process_command_line.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace content {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Everything but kBrowserProcess reads as "child", so a renderer and a zygote leave the same
// suffix in the log.
const char* InvokedInName(ContentMainDelegate::InvokedIn invoked_in) {
  return invoked_in == ContentMainDelegate::InvokedIn::kBrowserProcess
             ? "browser"
             : "child";
}

class SchemeAddingClient : public ContentClient {
 public:
  // The names probe the registry's rules: the capital in "Recorded" has to be folded, "9invalid"
  // has to be refused for its leading digit, and the secure list needs an entry of its own because
  // membership is kept per list.
  void AddAdditionalSchemes(Schemes* schemes) override {
    schemes->standard_schemes.push_back("Recorded");
    schemes->standard_schemes.push_back("9invalid");
    schemes->secure_schemes.push_back("recorded");
  }
};

// Records every hook in the order the content main calls it.
class RecordingDelegate : public ContentMainDelegate {
 public:
  // An empty optional lets the run go on, which keeps "no answer" distinct from an exit code of 0.
  // The hooks read these fields during the run, so they are set before it.
  std::optional<int> basic_startup_exit;
  std::optional<int> pre_browser_main_exit;
  std::optional<int> post_early_initialization_exit;
  std::optional<int> run_process_exit;
  bool lock_scheme_registry = false;
  bool create_feature_list = false;
  bool create_content_client = true;

  // Nothing clears the log between runs, so a delegate whose whole log is compared serves one run
  // only.
  std::vector<std::string> calls;
  // Taken during the run, because the global client is unset again by the time ContentMain
  // returns.
  ContentClient* client_at_basic_startup = nullptr;
  bool schemes_registered_at_pre_sandbox = false;

  // The delegate owns what its Create hooks hand out as raw pointers, so the objects outlive
  // ContentMain and can still be compared afterwards.
  std::unique_ptr<ContentClient> content_client;
  // This and the three below stay null unless their hook ran, which is how a test tells that a run
  // ended before the client was made.
  std::unique_ptr<ContentBrowserClient> browser_client;
  std::unique_ptr<ContentGpuClient> gpu_client;
  std::unique_ptr<ContentRendererClient> renderer_client;
  std::unique_ptr<ContentUtilityClient> utility_client;

  ContentClient* CreateContentClient() override {
    calls.push_back("CreateContentClient");
    if (!create_content_client)
      return nullptr;
    content_client = std::make_unique<SchemeAddingClient>();
    return content_client.get();
  }
  std::optional<int> BasicStartupComplete() override {
    calls.push_back("BasicStartupComplete");
    client_at_basic_startup = GetContentClient();
    return basic_startup_exit;
  }
  bool ShouldLockSchemeRegistry() override {
    calls.push_back("ShouldLockSchemeRegistry");
    return lock_scheme_registry;
  }
  void PreSandboxStartup() override {
    calls.push_back("PreSandboxStartup");
    // The fixture empties the registry first, so true here means that this run had added the
    // client's schemes before it reached this hook.
    schemes_registered_at_pre_sandbox =
        GetSchemeRegistry().Contains(SchemeList::kStandard, "recorded");
  }
  void SandboxInitialized(const std::string& process_type) override {
    // The browser's type is empty, so its entry reads "SandboxInitialized()".
    calls.push_back("SandboxInitialized(" + process_type + ")");
  }
  std::optional<int> PreBrowserMain() override {
    calls.push_back("PreBrowserMain");
    return pre_browser_main_exit;
  }
  bool ShouldCreateFeatureList(InvokedIn invoked_in) override {
    calls.push_back(std::string("ShouldCreateFeatureList(") +
                    InvokedInName(invoked_in) + ")");
    return create_feature_list;
  }
  bool ShouldInitializeMojo(InvokedIn invoked_in) override {
    calls.push_back(std::string("ShouldInitializeMojo(") +
                    InvokedInName(invoked_in) + ")");
    return false;
  }
  std::optional<int> PostEarlyInitialization(InvokedIn invoked_in) override {
    calls.push_back(std::string("PostEarlyInitialization(") +
                    InvokedInName(invoked_in) + ")");
    return post_early_initialization_exit;
  }
  // The variant carries the decision: an int is the exit code of a process the delegate has dealt
  // with itself, while handing the params back leaves the work to the content main, which then
  // makes the client for the process kind.
  std::variant<int, MainFunctionParams> RunProcess(
      const std::string& process_type,
      MainFunctionParams params) override {
    calls.push_back("RunProcess(" + process_type + ")");
    if (run_process_exit)
      return *run_process_exit;
    return params;
  }
  void ZygoteStarting(
      std::vector<std::unique_ptr<ZygoteForkDelegate>>* delegates) override {
    // Adds no fork delegate; the entry alone shows that the zygote's own code was reached.
    calls.push_back("ZygoteStarting");
  }
  void ProcessExiting(const std::string& process_type) override {
    calls.push_back("ProcessExiting(" + process_type + ")");
  }
  ContentBrowserClient* CreateContentBrowserClient() override {
    calls.push_back("CreateContentBrowserClient");
    // Assigning destroys a client from an earlier call, so the pointer handed out is valid until
    // the next call or the end of the delegate. The other Create hooks work the same way.
    browser_client = std::make_unique<ContentBrowserClient>();
    return browser_client.get();
  }
  ContentGpuClient* CreateContentGpuClient() override {
    calls.push_back("CreateContentGpuClient");
    gpu_client = std::make_unique<ContentGpuClient>();
    return gpu_client.get();
  }
  ContentRendererClient* CreateContentRendererClient() override {
    calls.push_back("CreateContentRendererClient");
    renderer_client = std::make_unique<ContentRendererClient>();
    return renderer_client.get();
  }
  ContentUtilityClient* CreateContentUtilityClient() override {
    calls.push_back("CreateContentUtilityClient");
    utility_client = std::make_unique<ContentUtilityClient>();
    return utility_client.get();
  }
};

class ContentMainTest : public ::testing::Test {
 protected:
  // The registry outlives each test, so a scheme or a lock left by one would reach the next.
  // Resetting at both ends also protects tests that do not use this fixture.
  void SetUp() override { GetSchemeRegistry().ResetForTesting(); }
  void TearDown() override { GetSchemeRegistry().ResetForTesting(); }

  // Runs the content main in this process as if started with `args`.
  int Run(RecordingDelegate* delegate, std::vector<std::string> args) {
    // The first element of a command line is the program name, so callers pass switches only:
    // {"--type=utility"} becomes kestrune --type=utility. `args` is a copy, and the caller's
    // vector stays as it was.
    args.insert(args.begin(), "kestrune");
    // Has to stay in scope until ContentMain has returned, so that the whole run sees these
    // switches.
    ScopedProcessCommandLine command_line(args);
    ContentMainParams params(delegate);
    return ContentMain(std::move(params));
  }
};

// An empty `process_type` means the browser, which adds PreBrowserMain. `kind_calls` go between
// RunProcess and ProcessExiting, as a kind's client is made only once the delegate has handed the
// params back. For "gpu-process" with {"CreateContentGpuClient"} the result is five opening
// entries, three ending in "(child)", then RunProcess(gpu-process), CreateContentGpuClient and
// ProcessExiting(gpu-process), eleven in all.
std::vector<std::string> ExpectedCalls(const std::string& process_type,
                                       std::vector<std::string> kind_calls) {
  const bool browser = process_type.empty();
  const std::string invoked_in = browser ? "(browser)" : "(child)";
  std::vector<std::string> calls = {
      "CreateContentClient",
      "BasicStartupComplete",
      "ShouldLockSchemeRegistry",
      "PreSandboxStartup",
      "SandboxInitialized(" + process_type + ")",
  };
  if (browser)
    calls.push_back("PreBrowserMain");
  calls.push_back("ShouldCreateFeatureList" + invoked_in);
  calls.push_back("ShouldInitializeMojo" + invoked_in);
  calls.push_back("PostEarlyInitialization" + invoked_in);
  calls.push_back("RunProcess(" + process_type + ")");
  calls.insert(calls.end(), kind_calls.begin(), kind_calls.end());
  calls.push_back("ProcessExiting(" + process_type + ")");
  return calls;
}

TEST_F(ContentMainTest, RunsTheHooksInOrderForEveryProcessKind) {
  struct Case {
    std::string type;
    std::vector<std::string> kind_calls;
    int exit_code;
  };
  // "ppapi" makes no client yet ends with 0, while an unknown kind ends with 1. Both still pass
  // through all the common hooks, ProcessExiting included.
  const Case cases[] = {
      {"", {"CreateContentBrowserClient"}, 0},
      {"renderer", {"CreateContentRendererClient"}, 0},
      {"utility", {"CreateContentUtilityClient"}, 0},
      {"gpu-process", {"CreateContentGpuClient"}, 0},
      {"zygote", {"ZygoteStarting"}, 0},
      {"ppapi", {}, 0},
      {"no-such-kind", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type \"" + c.type + "\"");
    // SetUp runs once for the whole loop, so without this the schemes of one row would still be
    // there for the next.
    GetSchemeRegistry().ResetForTesting();
    RecordingDelegate delegate;
    std::vector<std::string> args;
    // The browser is started with no --type switch at all, not with an empty one.
    if (!c.type.empty())
      args.push_back("--type=" + c.type);
    EXPECT_EQ(c.exit_code, Run(&delegate, args));
    EXPECT_THAT(delegate.calls,
                ElementsAreArray(ExpectedCalls(c.type, c.kind_calls)));

    // The kind's client hangs off the content client.
    ContentClient* client = delegate.content_client.get();
    ASSERT_TRUE(client);
    // Clients that the kind does not use are null on both sides, so these lines also show that no
    // other client was set. For "gpu-process" the first three compare null with null.
    EXPECT_EQ(delegate.browser_client.get(), client->browser());
    EXPECT_EQ(delegate.renderer_client.get(), client->renderer());
    EXPECT_EQ(delegate.utility_client.get(), client->utility());
    EXPECT_EQ(delegate.gpu_client.get(), client->gpu());
  }
}

// Each block uses a different code, so the result shows which hook ended the run. An exit from
// BasicStartupComplete skips ProcessExiting; the three later exits still reach it.
TEST_F(ContentMainTest, ExitCodesFromHooksEndTheRunWhereTheyAreReturned) {
  {
    SCOPED_TRACE("BasicStartupComplete");
    RecordingDelegate delegate;
    delegate.basic_startup_exit = 3;
    EXPECT_EQ(3, Run(&delegate, {"--type=renderer"}));
    EXPECT_THAT(delegate.calls,
                ElementsAre("CreateContentClient", "BasicStartupComplete"));
    // Nothing was registered: the run ended before the schemes.
    EXPECT_FALSE(GetSchemeRegistry().IsRegistered());
  }
  {
    SCOPED_TRACE("PreBrowserMain");
    RecordingDelegate delegate;
    delegate.pre_browser_main_exit = 5;
    // Runs without --type, because PreBrowserMain is called for the browser only.
    EXPECT_EQ(5, Run(&delegate, {}));
    EXPECT_THAT(delegate.calls,
                ElementsAre("CreateContentClient", "BasicStartupComplete",
                            "ShouldLockSchemeRegistry", "PreSandboxStartup",
                            "SandboxInitialized()", "PreBrowserMain",
                            "ProcessExiting()"));
  }
  {
    SCOPED_TRACE("PostEarlyInitialization");
    RecordingDelegate delegate;
    delegate.post_early_initialization_exit = 9;
    EXPECT_EQ(9, Run(&delegate, {"--type=utility"}));
    EXPECT_EQ("ProcessExiting(utility)", delegate.calls.back());
    EXPECT_FALSE(delegate.utility_client);
  }
  {
    SCOPED_TRACE("RunProcess");
    RecordingDelegate delegate;
    delegate.run_process_exit = 7;
    EXPECT_EQ(7, Run(&delegate, {"--type=renderer"}));
    // The empty second argument is the point: an exit code from RunProcess leaves out the creation
    // of the renderer client but no other entry.
    EXPECT_THAT(delegate.calls,
                ElementsAreArray(ExpectedCalls("renderer", {})));
    EXPECT_FALSE(delegate.renderer_client);
  }
}

TEST_F(ContentMainTest, ContentClientIsSetForTheRunOnly) {
  RecordingDelegate delegate;
  EXPECT_EQ(0, Run(&delegate, {"--type=utility"}));
  ASSERT_TRUE(delegate.content_client);
  EXPECT_EQ(delegate.content_client.get(), delegate.client_at_basic_startup);
  // Unset before ContentMain returns, so the delegate can destroy its client without leaving a
  // dangling global pointer.
  EXPECT_EQ(nullptr, GetContentClient());

  // Without an embedder client the platform's empty one stands in.
  RecordingDelegate no_client;
  no_client.create_content_client = false;
  EXPECT_EQ(0, Run(&no_client, {"--type=utility"}));
  EXPECT_NE(nullptr, no_client.client_at_basic_startup);
  EXPECT_EQ(nullptr, GetContentClient());
}

TEST_F(ContentMainTest, MissingDelegateFails) {
  // Calls ContentMain directly instead of through Run, so the test binary's own command line stays
  // in force.
  EXPECT_EQ(1, ContentMain(ContentMainParams(nullptr)));
}

TEST_F(ContentMainTest, FillsTheSchemeRegistryBeforePreSandboxStartup) {
  RecordingDelegate delegate;
  EXPECT_EQ(0, Run(&delegate, {"--type=renderer"}));
  EXPECT_TRUE(delegate.schemes_registered_at_pre_sandbox);

  SchemeRegistry& registry = GetSchemeRegistry();
  // The platform's own schemes come first, the client's invalid name is
  // dropped and its name is stored lower-cased.
  std::vector<std::string> standard =
      registry.GetSchemes(SchemeList::kStandard);
  ASSERT_FALSE(standard.empty());
  EXPECT_EQ("http", standard.front());
  // The client's schemes are appended, which is also why "later" is looked for at the end further
  // down.
  EXPECT_EQ("recorded", standard.back());
  EXPECT_FALSE(registry.Contains(SchemeList::kStandard, "9invalid"));
  EXPECT_TRUE(registry.Contains(SchemeList::kSecure, "RECORDED"));
  EXPECT_FALSE(registry.Contains(SchemeList::kCspBypassing, "recorded"));

  // Open unless the delegate asked for a lock.
  EXPECT_FALSE(registry.IsLocked());
  EXPECT_TRUE(registry.AddScheme(SchemeList::kStandard, "later"));

  // A second run in the same process does not register again.
  RecordingDelegate again;
  again.lock_scheme_registry = true;
  EXPECT_EQ(0, Run(&again, {"--type=renderer"}));
  std::vector<std::string> after = registry.GetSchemes(SchemeList::kStandard);
  // `standard` is a copy made before "later" was added, so one extra entry is exactly that
  // addition, and the earlier schemes were not appended again behind it.
  EXPECT_EQ(standard.size() + 1, after.size());
  EXPECT_EQ("later", after.back());
}

TEST_F(ContentMainTest, LockedSchemeRegistryRefusesAdditions) {
  RecordingDelegate delegate;
  delegate.lock_scheme_registry = true;
  EXPECT_EQ(0, Run(&delegate, {"--type=renderer"}));
  EXPECT_TRUE(GetSchemeRegistry().IsLocked());
  EXPECT_FALSE(GetSchemeRegistry().AddScheme(SchemeList::kStandard, "late"));
  EXPECT_FALSE(GetSchemeRegistry().Contains(SchemeList::kStandard, "late"));
  // What was registered before the lock stays.
  EXPECT_TRUE(GetSchemeRegistry().Contains(SchemeList::kStandard, "recorded"));
}

TEST_F(ContentMainTest, BuildsTheFeatureListFromSwitchesWhenAsked) {
  // Sets aside the list the test binary may have installed; otherwise the null check in the second
  // block could see that one. The last line puts it back.
  std::unique_ptr<base::FeatureList> saved =
      base::FeatureList::ClearInstanceForTesting();
  {
    RecordingDelegate delegate;
    delegate.create_feature_list = true;
    EXPECT_EQ(0, Run(&delegate, {"--type=utility", "--enable-features=Alpha",
                                 "--disable-features=Beta"}));
    base::FeatureList* list = base::FeatureList::GetInstance();
    ASSERT_TRUE(list);
    // Overridden means named by either switch, so the disabled Beta counts as much as the enabled
    // Alpha, and Gamma, named by neither, does not.
    EXPECT_TRUE(list->IsFeatureOverriddenFromCommandLine("Alpha"));
    EXPECT_TRUE(list->IsFeatureOverriddenFromCommandLine("Beta"));
    EXPECT_FALSE(list->IsFeatureOverriddenFromCommandLine("Gamma"));
    // The returned owner is discarded, which destroys this run's list and lets the next block
    // start with none.
    base::FeatureList::ClearInstanceForTesting();
  }
  {
    RecordingDelegate delegate;
    // The switch alone builds nothing: create_feature_list is false by default, and the delegate's
    // answer decides.
    EXPECT_EQ(0, Run(&delegate, {"--type=utility", "--enable-features=Alpha"}));
    EXPECT_EQ(nullptr, base::FeatureList::GetInstance());
  }
  base::FeatureList::RestoreInstanceForTesting(std::move(saved));
}

TEST(SchemeRegistryTest, AddsValidNamesOnceAndLowerCased) {
  SchemeRegistry registry;
  EXPECT_TRUE(registry.AddScheme(SchemeList::kStreaming, "My-App+1.x"));
  // A duplicate still returns true, as the scheme is in the list afterwards. Both spellings fold
  // to one entry.
  EXPECT_TRUE(registry.AddScheme(SchemeList::kStreaming, "my-app+1.x"));
  EXPECT_THAT(registry.GetSchemes(SchemeList::kStreaming),
              ElementsAre("my-app+1.x"));
  EXPECT_TRUE(registry.Contains(SchemeList::kStreaming, "MY-APP+1.X"));
  EXPECT_FALSE(registry.Contains(SchemeList::kCodeCache, "my-app+1.x"));

  // Each name breaks one rule: empty, leading digit, leading hyphen, space, colon, slash. Digits,
  // '+', '-' and '.' are accepted after a first letter, as "My-App+1.x" shows.
  for (const char* bad : {"", "1app", "-app", "my app", "app:", "ap/p"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(registry.AddScheme(SchemeList::kStreaming, bad));
  }
  EXPECT_EQ(1u, registry.GetSchemes(SchemeList::kStreaming).size());
}

}  // namespace
}  // namespace content
