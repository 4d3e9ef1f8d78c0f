/*
 * Checks how override strings are parsed, how overrides tie features to field trials and
 * parameters, and how the process-wide list is installed and replaced. Most tests build a list
 * with Install and then query two features with opposite defaults, so an override shows up as a
 * departure from the default. The list and the trials are global state, which the fixture clears
 * before a test and resets after it.
 */
#include "base/feature_list.h"

#include <gtest/gtest.h>

#include "base/metrics/field_trial.h"
#include "base/metrics/field_trial_params.h"

namespace base {
namespace {

BASE_FEATURE(kFeatureOnByDefault, "OnByDefault", FEATURE_ENABLED_BY_DEFAULT);
BASE_FEATURE(kFeatureOffByDefault, "OffByDefault", FEATURE_DISABLED_BY_DEFAULT);

// Each test starts with no installed list and no trials, and puts back
// whatever list was installed before.
class FeatureListTest : public testing::Test {
 protected:
  // The installed list is taken out and kept, so queries in the test start from plain defaults.
  void SetUp() override {
    saved_ = FeatureList::ClearInstanceForTesting();
    FieldTrialList::ResetForTesting();
  }
  void TearDown() override {
    // Destroys the list the test left installed and puts the saved one back. If none was saved,
    // the process ends up with no list again.
    FeatureList::RestoreInstanceForTesting(std::move(saved_));
    FieldTrialList::ResetForTesting();
  }

  // Parses before installing, since an installed list refuses overrides. Going through
  // RestoreInstanceForTesting lets a test call this repeatedly; SetInstance would ignore every
  // list after the first.
  static void Install(const std::string& enable, const std::string& disable) {
    auto list = std::make_unique<FeatureList>();
    list->InitializeFromCommandLine(enable, disable);
    FeatureList::RestoreInstanceForTesting(std::move(list));
  }

 private:
  std::unique_ptr<FeatureList> saved_;
};

TEST_F(FeatureListTest, DefaultsWithoutInstance) {
  EXPECT_EQ(nullptr, FeatureList::GetInstance());
  EXPECT_TRUE(FeatureList::IsEnabled(kFeatureOnByDefault));
  EXPECT_FALSE(FeatureList::IsEnabled(kFeatureOffByDefault));
  EXPECT_FALSE(FeatureList::GetStateIfOverridden(kFeatureOnByDefault));
}

TEST_F(FeatureListTest, CommandLineParsing) {
  // Expected values are the final states of the two features. For example "OffByDefault:odd" has a
  // parameter key without a value, so the whole entry is dropped and the feature stays off.
  struct {
    const char* enable;
    const char* disable;
    bool on_by_default_enabled;
    bool off_by_default_enabled;
  } cases[] = {
      {"", "", true, false},
      {"OffByDefault", "", true, true},
      {"", "OnByDefault", false, false},
      {"OffByDefault", "OnByDefault", false, true},
      {" OffByDefault , ,X", " OnByDefault ", false, true},
      // In both lists: disable wins.
      {"OnByDefault,OffByDefault", "OnByDefault,OffByDefault", false, false},
      // Trial and parameter suffixes do not change the name.
      {"OffByDefault<Study", "OnByDefault<Other.Group", false, true},
      {"OffByDefault<Study.G:k/v", "", true, true},
      {"OffByDefault:k/v", "", true, true},
      // Names are matched exactly.
      {"offbydefault,OffByDefaul,OffByDefaultX", "onbydefault", true, false},
      // Malformed entries are skipped, well-formed neighbours still count.
      {"<Study,OffByDefault<,OffByDefault<.G,:k/v", "", true, false},
      {"OffByDefault:odd", "", true, false},
      {"Bad Name,OffByDefault", "", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.enable) + " | " + c.disable);
    Install(c.enable, c.disable);
    EXPECT_EQ(c.on_by_default_enabled,
              FeatureList::IsEnabled(kFeatureOnByDefault));
    EXPECT_EQ(c.off_by_default_enabled,
              FeatureList::IsEnabled(kFeatureOffByDefault));
    // Some rows create trials, such as "Study" in group "G". Dropping them keeps later rows from
    // finding them.
    FieldTrialList::ResetForTesting();
  }
}

TEST_F(FeatureListTest, StateIfOverridden) {
  Install("OnByDefault", "");
  // Overridden to the default state still counts as overridden.
  EXPECT_EQ(std::optional<bool>(true),
            FeatureList::GetStateIfOverridden(kFeatureOnByDefault));
  EXPECT_EQ(std::nullopt,
            FeatureList::GetStateIfOverridden(kFeatureOffByDefault));
  // The overload taking a state also compares the stored one, so asking about the disable state is
  // false for a feature enabled by the flag.
  FeatureList* list = FeatureList::GetInstance();
  EXPECT_TRUE(list->IsFeatureOverridden("OnByDefault"));
  EXPECT_TRUE(list->IsFeatureOverriddenFromCommandLine("OnByDefault"));
  EXPECT_TRUE(list->IsFeatureOverriddenFromCommandLine(
      "OnByDefault", FeatureList::OVERRIDE_ENABLE_FEATURE));
  EXPECT_FALSE(list->IsFeatureOverriddenFromCommandLine(
      "OnByDefault", FeatureList::OVERRIDE_DISABLE_FEATURE));
  EXPECT_FALSE(list->IsFeatureOverridden("OffByDefault"));
}

TEST_F(FeatureListTest, TrialAssociation) {
  FieldTrial* existing = FieldTrialList::CreateFieldTrial("Existing", "G");
  // Neither entry names a group, so trials are only looked up. "Missing" is not found, and
  // OnByDefault is overridden without a trial.
  Install("OffByDefault<Existing", "OnByDefault<Missing");
  // An existing trial is attached; a missing one without a group is not
  // created.
  EXPECT_EQ(existing, FeatureList::GetFieldTrial(kFeatureOffByDefault));
  EXPECT_EQ(nullptr, FeatureList::GetFieldTrial(kFeatureOnByDefault));
  EXPECT_FALSE(FieldTrialList::TrialExists("Missing"));

  // Querying the feature activates its trial.
  EXPECT_FALSE(existing->IsActive());
  EXPECT_TRUE(FeatureList::IsEnabled(kFeatureOffByDefault));
  EXPECT_TRUE(existing->IsActive());
}

TEST_F(FeatureListTest, TrialGroupAndParamsFromCommandLine) {
  // The value "a%20b%2Fc" contains an escaped slash. It survives as one value, "a b/c", because
  // the text is split on '/' before unescaping.
  Install("OffByDefault<Study.Arm:size/10/label/a%20b%2Fc", "");
  FieldTrial* trial = FeatureList::GetFieldTrial(kFeatureOffByDefault);
  ASSERT_NE(nullptr, trial);
  EXPECT_EQ("Study", trial->trial_name());
  EXPECT_EQ("Arm", trial->GetGroupNameWithoutActivation());

  FieldTrialParams params;
  EXPECT_TRUE(GetFieldTrialParamsByFeature(kFeatureOffByDefault, &params));
  EXPECT_EQ((FieldTrialParams{{"label", "a b/c"}, {"size", "10"}}), params);
  EXPECT_EQ(10,
            GetFieldTrialParamByFeatureAsInt(kFeatureOffByDefault, "size", 0));
  // "a b/c" is not a number, so the fallback 7 comes back.
  EXPECT_EQ(7,
            GetFieldTrialParamByFeatureAsInt(kFeatureOffByDefault, "label", 7));
  // The defaults 1 and "fallback" differ from anything in the parameters, so the results show
  // which source was used: size is found, "none" is not.
  constexpr FeatureParam<int> kSize{&kFeatureOffByDefault, "size", 1};
  constexpr FeatureParam<std::string> kMissing{&kFeatureOffByDefault, "none",
                                               "fallback"};
  EXPECT_EQ(10, kSize.Get());
  EXPECT_EQ("fallback", kMissing.Get());
}

TEST_F(FeatureListTest, ParamsWithoutTrialGetSyntheticTrial) {
  // The enable entry names no trial, so one is made from the feature name to carry the parameters.
  // The disable entry must still be well formed, but its parameters are dropped and no trial is
  // made.
  Install("OffByDefault:mode/fast", "OnByDefault:ignored/x");
  FieldTrial* trial = FeatureList::GetFieldTrial(kFeatureOffByDefault);
  ASSERT_NE(nullptr, trial);
  EXPECT_EQ("StudyOffByDefault", trial->trial_name());
  EXPECT_EQ("GroupOffByDefault", trial->GetGroupNameWithoutActivation());
  EXPECT_EQ("fast",
            GetFieldTrialParamValueByFeature(kFeatureOffByDefault, "mode"));
  // Disabled features expose no parameters.
  EXPECT_EQ(nullptr, FeatureList::GetFieldTrial(kFeatureOnByDefault));
  EXPECT_EQ("",
            GetFieldTrialParamValueByFeature(kFeatureOnByDefault, "ignored"));
  // The default is true, so a true result means that "ignored/x" was not picked up.
  constexpr FeatureParam<bool> kFlag{&kFeatureOnByDefault, "ignored", true};
  EXPECT_TRUE(kFlag.Get());
}

TEST_F(FeatureListTest, UseDefaultEntryAttachesTrialOnly) {
  FieldTrialList::CreateFieldTrial("Study", "G");
  // The '*' entry stores OVERRIDE_USE_DEFAULT, so the feature has an entry and a trial but no
  // overridden state.
  Install("*OffByDefault<Study", "");
  EXPECT_FALSE(FeatureList::IsEnabled(kFeatureOffByDefault));
  EXPECT_EQ(std::nullopt,
            FeatureList::GetStateIfOverridden(kFeatureOffByDefault));
  EXPECT_NE(nullptr, FeatureList::GetFieldTrial(kFeatureOffByDefault));
  // The state queries above activated the trial although they reported no override.
  EXPECT_TRUE(FieldTrialList::IsTrialActive("Study"));
}

TEST_F(FeatureListTest, FirstRegistrationWins) {
  auto list = std::make_unique<FeatureList>();
  EXPECT_TRUE(list->RegisterOverride("OffByDefault",
                                     FeatureList::OVERRIDE_ENABLE_FEATURE));
  EXPECT_FALSE(list->RegisterOverride("OffByDefault",
                                      FeatureList::OVERRIDE_DISABLE_FEATURE));
  // The name is already taken, so this disable entry is not stored and the override keeps its
  // non-command-line origin.
  list->InitializeFromCommandLine("", "OffByDefault");
  EXPECT_FALSE(list->IsFeatureOverriddenFromCommandLine("OffByDefault"));
  EXPECT_FALSE(
      list->RegisterOverride("", FeatureList::OVERRIDE_ENABLE_FEATURE));
  FeatureList::SetInstance(std::move(list));
  EXPECT_TRUE(FeatureList::IsEnabled(kFeatureOffByDefault));

  // Installed lists are frozen.
  EXPECT_FALSE(FeatureList::GetInstance()->RegisterOverride(
      "OnByDefault", FeatureList::OVERRIDE_DISABLE_FEATURE));
  // The refused registration left no trace, and the feature still has its default state.
  EXPECT_TRUE(FeatureList::IsEnabled(kFeatureOnByDefault));
}

TEST_F(FeatureListTest, SecondSetInstanceIsIgnored) {
  Install("OffByDefault", "");
  FeatureList* first = FeatureList::GetInstance();
  auto second = std::make_unique<FeatureList>();
  second->InitializeFromCommandLine("", "OnByDefault");
  // The second list is destroyed inside this call. Its disable entry never takes effect, so
  // OnByDefault stays on below.
  FeatureList::SetInstance(std::move(second));
  EXPECT_EQ(first, FeatureList::GetInstance());
  EXPECT_TRUE(FeatureList::IsEnabled(kFeatureOnByDefault));
  EXPECT_FALSE(FeatureList::InitializeInstance("", "OffByDefault"));
  EXPECT_TRUE(FeatureList::IsEnabled(kFeatureOffByDefault));

  // The returned list is destroyed at once, so the pointer in first must not be used after this
  // line. With nothing installed, InitializeInstance can succeed.
  FeatureList::ClearInstanceForTesting();
  EXPECT_TRUE(FeatureList::InitializeInstance("", "OnByDefault"));
  EXPECT_FALSE(FeatureList::IsEnabled(kFeatureOnByDefault));
}

TEST_F(FeatureListTest, GetFeatureOverridesRoundTrips) {
  // The entries below name "Study" without a group, so it has to exist beforehand or the "<Study"
  // suffixes would be missing from the output.
  FieldTrialList::CreateFieldTrial("Study", "G");
  Install("Zeta,OffByDefault<Study,*Alpha<Study", "OnByDefault,Beta");
  std::string enable;
  std::string disable;
  FeatureList::GetInstance()->GetFeatureOverrides(&enable, &disable);
  // Sorting goes by feature name and the '*' is added afterwards, so "*Alpha" comes first because
  // of its A.
  EXPECT_EQ("*Alpha<Study,OffByDefault<Study,Zeta", enable);
  EXPECT_EQ("Beta,OnByDefault", disable);

  // A second list built from the strings is equivalent.
  FeatureList copy;
  // The copy is never installed; the string getters work on any list object. Its trial links
  // resolve because "Study" still exists.
  copy.InitializeFromCommandLine(enable, disable);
  std::string enable2;
  std::string disable2;
  copy.GetFeatureOverrides(&enable2, &disable2);
  EXPECT_EQ(enable, enable2);
  EXPECT_EQ(disable, disable2);

  // Programmatic overrides are not command-line ones.
  FeatureList mixed;
  mixed.RegisterOverride("Manual", FeatureList::OVERRIDE_ENABLE_FEATURE);
  mixed.InitializeFromCommandLine("FromFlag", "");
  // Both strings still hold the earlier results. The getter clears them first, which is why
  // disable is expected to be empty.
  mixed.GetCommandLineFeatureOverrides(&enable, &disable);
  EXPECT_EQ("FromFlag", enable);
  EXPECT_EQ("", disable);
}

TEST_F(FeatureListTest, SplitFeatureListString) {
  // The doubled and the trailing comma each produce an empty piece, and both are dropped. The
  // views point into the string literal, so they stay valid for the comparison.
  EXPECT_EQ((std::vector<std::string_view>{"A", "B<T", "C:x/y"}),
            FeatureList::SplitFeatureListString(" A,,B<T , C:x/y,"));
  EXPECT_TRUE(FeatureList::SplitFeatureListString("").empty());
}

}  // namespace
}  // namespace base
