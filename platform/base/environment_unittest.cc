/*
 * Exercises reading, writing and removing variables through the real process environment, and the
 * rewriting of "K=V" arrays by AlterEnvironment. The fixture clears its two variable names before
 * and after a test, so tests sharing the process do not see each other's leftovers. The
 * AlterEnvironment cases need no fixture because they pass in their own arrays.
 */
#include "base/environment.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace base {
namespace {

// The two names differ only in letter case, so GetVar on one falls back to the other. Both must be
// cleared, or a leftover would make an absence check fail.
constexpr char kVar[] = "KESTRUNE_ENV_TEST_VAR";
constexpr char kVarLower[] = "kestrune_env_test_var";

class EnvironmentTest : public testing::Test {
 protected:
  void SetUp() override {
    env_->UnSetVar(kVar);
    env_->UnSetVar(kVarLower);
  }
  void TearDown() override { SetUp(); }

  std::unique_ptr<Environment> env_ = Environment::Create();
};

TEST_F(EnvironmentTest, SetGetUnset) {
  // The sentinel shows that a failed GetVar leaves the output string alone.
  std::string value = "untouched";
  EXPECT_FALSE(env_->GetVar(kVar, &value));
  EXPECT_EQ("untouched", value);
  EXPECT_FALSE(env_->HasVar(kVar));

  ASSERT_TRUE(env_->SetVar(kVar, "a=b c"));
  EXPECT_TRUE(env_->GetVar(kVar, &value));
  EXPECT_EQ("a=b c", value);

  // Set but empty is still present.
  ASSERT_TRUE(env_->SetVar(kVar, ""));
  EXPECT_TRUE(env_->GetVar(kVar, &value));
  EXPECT_EQ("", value);
  EXPECT_TRUE(env_->HasVar(kVar));

  EXPECT_TRUE(env_->UnSetVar(kVar));
  EXPECT_FALSE(env_->HasVar(kVar));
  // Unsetting an absent variable is fine.
  EXPECT_TRUE(env_->UnSetVar(kVar));
}

TEST_F(EnvironmentTest, FallsBackToOtherCase) {
  ASSERT_TRUE(env_->SetVar(kVarLower, "lower"));
  std::string value;
  EXPECT_TRUE(env_->GetVar(kVar, &value));
  EXPECT_EQ("lower", value);

  // The exact name takes precedence.
  ASSERT_TRUE(env_->SetVar(kVar, "upper"));
  EXPECT_TRUE(env_->GetVar(kVar, &value));
  EXPECT_EQ("upper", value);
  EXPECT_TRUE(env_->GetVar(kVarLower, &value));
  EXPECT_EQ("lower", value);
}

TEST_F(EnvironmentTest, RejectsWhatTheEnvironmentCannotHold) {
  EXPECT_FALSE(env_->SetVar("", "x"));
  EXPECT_FALSE(env_->SetVar("A=B", "x"));
  // The explicit length keeps the embedded NUL. Without it the string would end at "A", which is a
  // valid name.
  EXPECT_FALSE(env_->SetVar(std::string("A\0B", 3), "x"));
  EXPECT_FALSE(env_->SetVar(kVar, std::string("a\0b", 3)));
  EXPECT_FALSE(env_->HasVar(kVar));
  EXPECT_FALSE(env_->GetVar("", nullptr));
  EXPECT_FALSE(env_->UnSetVar("A=B"));
}

TEST(AlterEnvironmentTest, AppliesChanges) {
  struct Case {
    const char* name;
    std::vector<const char*> env;  // Without the terminating null.
    EnvironmentMap changes;
    std::vector<std::string> expected;
  };
  // In the invalid-changes case A keeps its inherited 1: a rejected value neither sets nor removes
  // the variable.
  const Case kCases[] = {
      {"no changes", {"A=1", "B=2"}, {}, {"A=1", "B=2"}},
      {"add", {"A=1"}, {{"C", "3"}}, {"A=1", "C=3"}},
      {"replace keeps others in order",
       {"A=1", "B=2", "C=3"},
       {{"B", "two"}},
       {"A=1", "C=3", "B=two"}},
      {"empty value removes", {"A=1", "B=2"}, {{"A", ""}}, {"B=2"}},
      {"removing an absent variable", {"A=1"}, {{"Z", ""}}, {"A=1"}},
      {"value containing equals", {}, {{"K", "x=y"}}, {"K=x=y"}},
      {"prefix of a name is a different name",
       {"AB=1"},
       {{"A", "2"}},
       {"AB=1", "A=2"}},
      {"invalid changes are ignored",
       {"A=1"},
       {{"", "x"}, {"B=C", "y"}, {"A", std::string("no\0pe", 5)}},
       {"A=1"}},
      {"line without equals passes through", {"ODD"}, {}, {"ODD"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The table entry is const, so the terminating null is added to a copy. An empty row becomes
    // an array holding just the null.
    std::vector<const char*> env = c.env;
    env.push_back(nullptr);
    EXPECT_EQ(c.expected, AlterEnvironment(env.data(), c.changes));
  }

  EXPECT_EQ(std::vector<std::string>({"X=1"}),
            AlterEnvironment(nullptr, {{"X", "1"}}));
}

}  // namespace
}  // namespace base
