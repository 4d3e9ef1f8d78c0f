/*
 * Checks how command-line switches combine with the framework's built-in feature choices, and how
 * forced field trials are created. The fixture swaps out the process-wide command line and feature
 * list around each test. A test sets its switches, runs the initializer and reads the result
 * through the engine's global lookups, so the switches must be set first.
 */
#include "shell/browser/feature_list.h"

#include <memory>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/feature_list.h"
#include "base/metrics/field_trial.h"
#include "gtest/gtest.h"

namespace kestrune {
namespace {

// The engine's features with the engine's defaults: the framework's choices
// must flip both.
BASE_FEATURE(kWebSQLAccess, "kWebSQLAccess", base::FEATURE_DISABLED_BY_DEFAULT);
BASE_FEATURE(kSpareRendererForSitePerProcess,
             "SpareRendererForSitePerProcess",
             base::FEATURE_ENABLED_BY_DEFAULT);
// A control that the framework does not touch: it shows that switches alone still work.
BASE_FEATURE(kOtherFeature,
             "KestruneTestOtherFeature",
             base::FEATURE_DISABLED_BY_DEFAULT);

// Runs each test with its own process command line and feature list, and
// puts the previous ones back.
class KestruneFeatureListTest : public testing::Test {
 protected:
  void SetUp() override {
    // Remembered so that TearDown resets the command line only if this fixture created it.
    initialized_here_ = !base::CommandLine::InitializedForCurrentProcess();
    if (initialized_here_)
      base::CommandLine::Init(0, nullptr);
    saved_argv_ = base::CommandLine::ForCurrentProcess()->argv();
    // Takes ownership of the installed list, which may be null, so that the test starts with none.
    saved_list_ = base::FeatureList::ClearInstanceForTesting();
  }
  void TearDown() override {
    // The test's own list has to go before the saved one is put back.
    base::FeatureList::ClearInstanceForTesting();
    base::FeatureList::RestoreInstanceForTesting(std::move(saved_list_));
    base::CommandLine::ForCurrentProcess()->InitFromArgv(saved_argv_);
    if (initialized_here_)
      base::CommandLine::Reset();
  }

  static void SetSwitches(const std::vector<std::string>& switches) {
    // The first entry is the program name, so switches start at the second. An empty vector leaves
    // a command line with no switches.
    std::vector<std::string> argv = {"kestrune"};
    argv.insert(argv.end(), switches.begin(), switches.end());
    base::CommandLine::ForCurrentProcess()->InitFromArgv(argv);
  }

 private:
  bool initialized_here_ = false;
  base::CommandLine::StringVector saved_argv_;
  std::unique_ptr<base::FeatureList> saved_list_;
};

// With no switches the lists become ",kWebSQLAccess" to enable and
// ",SpareRendererForSitePerProcess" to disable, giving true, false, false. In the last case the
// other feature stands in both lists and ends up off.
TEST_F(KestruneFeatureListTest, FrameworkOverridesAndSwitches) {
  struct Case {
    std::vector<std::string> switches;
    bool web_sql;
    bool spare_renderer;
    bool other;
  } cases[] = {
      {{}, true, false, false},
      {{"--enable-features=", "--disable-features="}, true, false, false},
      {{"--enable-features=KestruneTestOtherFeature"}, true, false, true},
      // The disable list is read first, so a switch can turn WebSQL off but
      // cannot bring the spare renderer back.
      {{"--disable-features=kWebSQLAccess"}, false, false, false},
      {{"--enable-features=SpareRendererForSitePerProcess"},
       true,
       false,
       false},
      {{"--disable-features=KestruneTestOtherFeature",
        "--enable-features=KestruneTestOtherFeature"},
       true,
       false,
       false},
  };
  for (const Case& c : cases) {
    // All cases share one test, so a failure has to name the switches it happened with.
    SCOPED_TRACE(testing::PrintToString(c.switches));
    SetSwitches(c.switches);
    InitializeFeatureList();
    ASSERT_NE(nullptr, base::FeatureList::GetInstance());
    EXPECT_EQ(c.web_sql, base::FeatureList::IsEnabled(kWebSQLAccess));
    EXPECT_EQ(c.spare_renderer,
              base::FeatureList::IsEnabled(kSpareRendererForSitePerProcess));
    EXPECT_EQ(c.other, base::FeatureList::IsEnabled(kOtherFeature));
  }
}

TEST_F(KestruneFeatureListTest, SecondInitializationReplacesTheList) {
  SetSwitches({"--enable-features=KestruneTestOtherFeature"});
  InitializeFeatureList();
  // Without this check the later EXPECT_FALSE would also pass if the switch had never worked.
  ASSERT_TRUE(base::FeatureList::IsEnabled(kOtherFeature));
  SetSwitches({});
  InitializeFeatureList();
  EXPECT_FALSE(base::FeatureList::IsEnabled(kOtherFeature));
  EXPECT_TRUE(base::FeatureList::IsEnabled(kWebSQLAccess));
}

TEST_F(KestruneFeatureListTest, ForcedFieldTrials) {
  base::FieldTrialList::ResetForTesting();
  // Names and groups alternate, so this makes KestruneTrial with group Arm and Active with group
  // On; the leading "*" activates the second at creation.
  SetSwitches({"--force-fieldtrials=KestruneTrial/Arm/*Active/On/"});
  InitializeFieldTrials();
  EXPECT_EQ("Arm", base::FieldTrialList::FindFullName("KestruneTrial"));
  EXPECT_TRUE(base::FieldTrialList::IsTrialActive("Active"));

  // An unusable value (odd number of names) creates nothing.
  base::FieldTrialList::ResetForTesting();
  SetSwitches({"--force-fieldtrials=Lonely/Group/Odd"});
  InitializeFieldTrials();
  // Zero rather than one: the complete pair Lonely/Group is not kept either.
  EXPECT_EQ(0u, base::FieldTrialList::GetFieldTrialCount());

  SetSwitches({});
  InitializeFieldTrials();
  EXPECT_EQ(0u, base::FieldTrialList::GetFieldTrialCount());
  // The fixture does not restore field trials, so the test clears them itself.
  base::FieldTrialList::ResetForTesting();
}

}  // namespace
}  // namespace kestrune
