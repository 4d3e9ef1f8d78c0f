/*
 * Checks the trial registry and its parameters through the public functions: creation and refusal,
 * activation by reading a group, parsing and writing the string form, reset, and parameter lookup.
 * The registry is shared by the whole process, so the fixture empties it around each test, and the
 * counts checked here depend on that.
 */
#include "base/metrics/field_trial.h"

#include <gtest/gtest.h>

#include "base/metrics/field_trial_params.h"

namespace base {
namespace {

// Resetting before as well as after protects a test from trials left by other code in the same
// process, and protects later code from this test's trials.
class FieldTrialTest : public testing::Test {
 protected:
  void SetUp() override { FieldTrialList::ResetForTesting(); }
  void TearDown() override { FieldTrialList::ResetForTesting(); }
};

TEST_F(FieldTrialTest, CreateAndFind) {
  FieldTrial* trial = FieldTrialList::CreateFieldTrial("Study", "GroupA");
  ASSERT_NE(nullptr, trial);
  EXPECT_EQ("Study", trial->trial_name());
  EXPECT_EQ(trial, FieldTrialList::Find("Study"));
  EXPECT_EQ(nullptr, FieldTrialList::Find("Other"));
  EXPECT_TRUE(FieldTrialList::TrialExists("Study"));

  // Same group again: the same trial. Another group: refused.
  EXPECT_EQ(trial, FieldTrialList::CreateFieldTrial("Study", "GroupA"));
  EXPECT_EQ(nullptr, FieldTrialList::CreateFieldTrial("Study", "GroupB"));
  EXPECT_EQ("GroupA", trial->GetGroupNameWithoutActivation());

  // One bad pair per rule: empty trial, empty group, '/' in either name, and a leading '*' on the
  // trial. The count of 1 afterwards shows that no refused call registered anything.
  for (auto [name, group] :
       {std::pair{"", "G"}, std::pair{"T", ""}, std::pair{"a/b", "G"},
        std::pair{"T", "g/h"}, std::pair{"*T", "G"}}) {
    SCOPED_TRACE(std::string(name) + "/" + group);
    EXPECT_EQ(nullptr, FieldTrialList::CreateFieldTrial(name, group));
  }
  EXPECT_EQ(1u, FieldTrialList::GetFieldTrialCount());
}

TEST_F(FieldTrialTest, ReadingTheGroupActivates) {
  FieldTrial* trial = FieldTrialList::CreateFieldTrial("Study", "G");
  EXPECT_FALSE(FieldTrialList::IsTrialActive("Study"));
  // This accessor must come before FindFullName, which activates the trial; in the other order the
  // inactive check would fail.
  EXPECT_EQ("G", trial->GetGroupNameWithoutActivation());
  EXPECT_FALSE(trial->IsActive());
  EXPECT_EQ("G", FieldTrialList::FindFullName("Study"));
  EXPECT_TRUE(FieldTrialList::IsTrialActive("Study"));
  EXPECT_EQ("", FieldTrialList::FindFullName("Missing"));

  std::vector<FieldTrial::ActiveGroup> active;
  FieldTrialList::GetActiveFieldTrialGroups(&active);
  ASSERT_EQ(1u, active.size());
  EXPECT_EQ("Study", active[0].trial_name);
  EXPECT_EQ("G", active[0].group_name);
}

TEST_F(FieldTrialTest, CreateTrialsFromString) {
  // Splits into T1, G1, *T2 and G2. The mark is removed from the second trial's name, so it is
  // found as "T2" and is already active.
  EXPECT_TRUE(FieldTrialList::CreateTrialsFromString("T1/G1/*T2/G2/"));
  EXPECT_EQ("G1", FieldTrialList::Find("T1")->GetGroupNameWithoutActivation());
  EXPECT_FALSE(FieldTrialList::IsTrialActive("T1"));
  EXPECT_TRUE(FieldTrialList::IsTrialActive("T2"));
  // The trailing slash is optional and re-stating a trial is fine.
  EXPECT_TRUE(FieldTrialList::CreateTrialsFromString("T1/G1/T3/G3"));
  EXPECT_TRUE(FieldTrialList::CreateTrialsFromString(""));
  // T1, T2 and T3: restating T1 in its own group added nothing.
  EXPECT_EQ(3u, FieldTrialList::GetFieldTrialCount());
}

TEST_F(FieldTrialTest, CreateTrialsFromStringRejectsBadInputAtomically) {
  FieldTrialList::CreateFieldTrial("Existing", "A");
  const char* bad[] = {
      "T1/G1/T2",   // Odd number of names.
      "T1/G1/T2/",  // Same, with the final slash.
      "T1//",       // Empty group.
      "/G1/",       // Empty trial.
      "T1/G1//G2/",
      "*/G1/",  // '*' alone is no name.
      "/",
      "//",
      "T1/G1/Existing/B/",  // Conflicts with an existing trial.
      "T1/G1/T1/G2/",       // Conflicts within the string.
  };
  // Many of these inputs begin with a valid T1/G1 pair, so a parser that created trials as it read
  // would leave T1 behind. The inputs share one registry, and the final count of 1 is the
  // "Existing" trial alone.
  for (const char* input : bad) {
    SCOPED_TRACE(input);
    EXPECT_FALSE(FieldTrialList::CreateTrialsFromString(input));
    // Nothing from a rejected string is kept.
    EXPECT_FALSE(FieldTrialList::TrialExists("T1"));
  }
  EXPECT_EQ(1u, FieldTrialList::GetFieldTrialCount());
}

TEST_F(FieldTrialTest, AllStatesRoundTrip) {
  ASSERT_TRUE(FieldTrialList::CreateTrialsFromString("B/Two/A/One/"));
  // Called for its side effect: it activates B and leaves A inactive. B was given first, yet the
  // output starts with A because the registry is sorted by name.
  FieldTrialList::FindFullName("B");
  const std::string states = FieldTrialList::AllStatesToString();
  EXPECT_EQ("A/One/*B/Two/", states);

  FieldTrialList::ResetForTesting();
  EXPECT_EQ("", FieldTrialList::AllStatesToString());
  // The reset emptied the registry, so the '*' in the string is the only source of B's active
  // state in the second dump.
  ASSERT_TRUE(FieldTrialList::CreateTrialsFromString(states));
  EXPECT_EQ(states, FieldTrialList::AllStatesToString());
}

TEST_F(FieldTrialTest, ResetKeepsOldPointersUsable) {
  FieldTrial* trial = FieldTrialList::CreateFieldTrial("Study", "G");
  FieldTrialList::ResetForTesting();
  EXPECT_FALSE(FieldTrialList::TrialExists("Study"));
  EXPECT_EQ("G", trial->group_name());
  // The retired trial still occupies its memory, so the new one cannot get the same address. The
  // different group is accepted because the name was forgotten.
  EXPECT_NE(trial, FieldTrialList::CreateFieldTrial("Study", "Other"));
}

TEST_F(FieldTrialTest, Params) {
  FieldTrialList::CreateFieldTrial("Study", "G");
  EXPECT_TRUE(AssociateFieldTrialParams("Study", "G", {{"k", "v"}}));
  // The first association for a group stays.
  EXPECT_FALSE(AssociateFieldTrialParams("Study", "G", {{"k", "w"}}));
  // Parameters of groups this process is not in are not visible.
  EXPECT_TRUE(AssociateFieldTrialParams("Study", "H", {{"k", "h"}}));

  FieldTrialParams params;
  // The lookup reads the group name to build its key, which is why the trial is active two lines
  // further on.
  EXPECT_TRUE(GetFieldTrialParams("Study", &params));
  EXPECT_EQ((FieldTrialParams{{"k", "v"}}), params);
  EXPECT_TRUE(FieldTrialList::IsTrialActive("Study"));
  EXPECT_EQ("v", GetFieldTrialParamValue("Study", "k"));
  EXPECT_EQ("", GetFieldTrialParamValue("Study", "missing"));
  EXPECT_FALSE(GetFieldTrialParams("NoSuchStudy", &params));

  FieldTrialList::ResetForTesting();
  FieldTrialList::CreateFieldTrial("Study", "G");
  // Recreating the same trial and group does not bring the parameters back, which shows that the
  // reset cleared both registries.
  EXPECT_FALSE(GetFieldTrialParams("Study", &params));
}

}  // namespace
}  // namespace base
