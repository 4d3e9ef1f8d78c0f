/*
 * Checks how POSIX locale settings become locale names, how a temporary LC_ALL override is undone,
 * and how the browser main parts handle their singletons, exit codes and an early quit. The locale
 * cases change the real process environment through scoped objects, so each block leaves it as it
 * found it. The main parts cases share a fixture that supplies a task environment; they call
 * WillRunMainMessageLoop() before running the loop, because that call ties a quit to it.
 */
#include "shell/browser/kestrune_browser_main_parts.h"

#include <memory>
#include <optional>
#include <string>

#include "base/command_line.h"
#include "base/environment.h"
#include "base/run_loop.h"
#include "base/test_support/scoped_environment_variable.h"
#include "base/test_support/task_environment.h"
#include "content/public/common/main_function_params.h"
#include "content/test_support/scoped_browser_main_loop.h"
#include "gtest/gtest.h"
#include "shell/browser/browser.h"

namespace kestrune {
namespace {

// The codeset and modifier are cut off and the underscore becomes a hyphen, so
// "pt_BR.ISO-8859-1@latin" gives "pt-BR". "C" and "POSIX" name no language and map to "en-US",
// with or without a codeset. A name with only a region keeps it behind "und".
TEST(SystemLocaleNameTest, FromPosixNames) {
  struct Case {
    const char* posix;
    const char* expected;
  } cases[] = {
      {"fr_FR.UTF-8", "fr-FR"},
      {"de_DE@euro", "de-DE"},
      {"pt_BR.ISO-8859-1@latin", "pt-BR"},
      {"ja", "ja"},
      {"en_GB", "en-GB"},
      {"C", "en-US"},
      {"C.UTF-8", "en-US"},
      {"POSIX", "en-US"},
      {"_US", "und-US"},
      {"", "und"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, SystemLocaleNameFromPosix(c.posix)) << c.posix;
}

TEST(SystemLocaleNameTest, FirstNonEmptyVariableWins) {
  std::unique_ptr<base::Environment> env = base::Environment::Create();
  {
    base::test::ScopedEnvironmentVariable lc_all("LC_ALL", "");
    base::test::ScopedEnvironmentVariable messages("LC_MESSAGES", std::nullopt);
    base::test::ScopedEnvironmentVariable lang("LANG", "es_ES.UTF-8");
    EXPECT_EQ("es-ES", SystemLocaleName(env.get()));
  }
  {
    base::test::ScopedEnvironmentVariable lc_all("LC_ALL", "it_IT");
    // LC_MESSAGES is left as the machine has it here; the result holds regardless because LC_ALL
    // is looked at first.
    base::test::ScopedEnvironmentVariable lang("LANG", "es_ES.UTF-8");
    EXPECT_EQ("it-IT", SystemLocaleName(env.get()));
  }
  {
    base::test::ScopedEnvironmentVariable lc_all("LC_ALL", std::nullopt);
    base::test::ScopedEnvironmentVariable messages("LC_MESSAGES", std::nullopt);
    base::test::ScopedEnvironmentVariable lang("LANG", std::nullopt);
    EXPECT_EQ("en-US", SystemLocaleName(env.get()));
  }
}

// The "lang" switch's value is LC_ALL only while the bundle loads; whatever
// LC_ALL was before comes back, an unset one unset.
TEST(ScopedLcAllOverrideTest, RestoresEarlierState) {
  // In `before` and `during`, nullopt stands for an unset variable, which is not the same as one
  // set to an empty value.
  struct Case {
    std::optional<std::string> before;
    std::string lang;
    std::optional<std::string> during;
  } cases[] = {
      {std::nullopt, "fr", "fr"},
      {"de_DE.UTF-8", "fr", "fr"},
      {"", "fr", "fr"},
      {std::nullopt, "", std::nullopt},
      {"de_DE.UTF-8", "", "de_DE.UTF-8"},
  };
  std::unique_ptr<base::Environment> env = base::Environment::Create();
  auto lc_all = [&]() -> std::optional<std::string> {
    std::string value;
    // GetVar() reports whether the variable exists, which keeps unset and empty apart.
    if (!env->GetVar("LC_ALL", &value))
      return std::nullopt;
    return value;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before.value_or("<unset>") + " lang=" + c.lang);
    // Sets the starting state. It outlives the override in the inner block, so the last check sees
    // what the override's destructor restored, not what this object restores.
    base::test::ScopedEnvironmentVariable scoped("LC_ALL", c.before);
    {
      ScopedLcAllOverride override_lc_all(env.get(), c.lang);
      EXPECT_EQ(c.during, lc_all());
    }
    EXPECT_EQ(c.before, lc_all());
  }
}

// The task environment is a fixture member, so it exists before the parts a test body creates and
// is destroyed after them.
class KestruneBrowserMainPartsTest : public testing::Test {
 protected:
  base::test::TaskEnvironment task_environment_;
};

TEST_F(KestruneBrowserMainPartsTest, OwnsTheLifecycleSingleton) {
  EXPECT_EQ(nullptr, KestruneBrowserMainParts::Get());
  {
    KestruneBrowserMainParts parts;
    EXPECT_EQ(&parts, KestruneBrowserMainParts::Get());
    ASSERT_NE(nullptr, parts.browser());
    EXPECT_EQ(parts.browser(), Browser::Get());
    EXPECT_NE(nullptr, parts.browser_process());
    ASSERT_NE(nullptr, parts.node_bindings());
    EXPECT_EQ(NodeBindings::ProcessKind::kBrowser,
              parts.node_bindings()->kind());
  }
  // Destroying the parts must clear both global pointers, or a later test would start with
  // dangling ones.
  EXPECT_EQ(nullptr, KestruneBrowserMainParts::Get());
  EXPECT_EQ(nullptr, Browser::Get());
}

// Before the loop is set up no exit code can be stored; from then on
// Browser::Exit() stores it as the browser main loop's result and ends the
// loop.
TEST_F(KestruneBrowserMainPartsTest, ExitCodeReachesTheMainLoop) {
  base::CommandLine command_line(base::CommandLine::NO_PROGRAM);
  content::ScopedBrowserMainLoop main_loop(&command_line);
  KestruneBrowserMainParts parts;

  EXPECT_FALSE(parts.SetExitCode(7));
  EXPECT_EQ(0, parts.GetExitCode());
  EXPECT_EQ(0, main_loop.result_code());

  auto run_loop = std::make_unique<base::RunLoop>();
  parts.WillRunMainMessageLoop(run_loop);
  // The loop is passed by reference to its owning pointer, so the callee could take it; the test
  // still needs it to call Run() below.
  ASSERT_TRUE(run_loop);
  EXPECT_EQ(0, parts.GetExitCode());

  parts.browser()->Exit(3);
  EXPECT_EQ(3, parts.GetExitCode());
  EXPECT_EQ(3, main_loop.result_code());
  EXPECT_TRUE(parts.browser()->is_shutting_down());
  run_loop->Run();  // Returns only because the exit quit it.
}

// A quit that completed before the loop was set up ends the loop as soon
// as it runs.
TEST_F(KestruneBrowserMainPartsTest, QuitBeforeTheLoopEndsItAtOnce) {
  KestruneBrowserMainParts parts;
  parts.browser()->Quit();
  ASSERT_TRUE(parts.browser()->is_shutting_down());

  auto run_loop = std::make_unique<base::RunLoop>();
  parts.WillRunMainMessageLoop(run_loop);
  // Would block if the earlier quit had not been carried over to this loop.
  run_loop->Run();
  EXPECT_TRUE(run_loop->AnyQuitCalled());
  EXPECT_EQ(0, parts.GetExitCode());
}

}  // namespace
}  // namespace kestrune
