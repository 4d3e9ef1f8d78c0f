/*
 * Checks that ScopedFeatureList applies overrides, combines them across nested scopes and puts
 * back what was there before. The fixture takes away any list already installed, so a test starts
 * from the compiled-in defaults and can expect a null instance once its scopes have closed. Inner
 * blocks end a scope in mid-test so that the restored state can be examined.
 */
#include "base/test_support/scoped_feature_list.h"

#include <gtest/gtest.h>

#include "base/metrics/field_trial.h"

namespace base::test {
namespace {

// Both default states are represented, so an override that has no effect shows up: enabling the
// first or third, or disabling the second, changes the result.
BASE_FEATURE(kTestFeature1, "TestFeature1", FEATURE_DISABLED_BY_DEFAULT);
BASE_FEATURE(kTestFeature2, "TestFeature2", FEATURE_ENABLED_BY_DEFAULT);
BASE_FEATURE(kTestFeature3, "TestFeature3", FEATURE_DISABLED_BY_DEFAULT);

class ScopedFeatureListTest : public testing::Test {
 protected:
  // Holds the runner's own list aside for the test; TearDown() returns it, null or not.
  void SetUp() override { saved_ = FeatureList::ClearInstanceForTesting(); }
  void TearDown() override {
    FeatureList::RestoreInstanceForTesting(std::move(saved_));
  }

 private:
  std::unique_ptr<FeatureList> saved_;
};

TEST_F(ScopedFeatureListTest, EnableAndDisableRestoreOnExit) {
  {
    ScopedFeatureList list;
    list.InitAndEnableFeature(kTestFeature1);
    EXPECT_TRUE(FeatureList::IsEnabled(kTestFeature1));
    EXPECT_TRUE(FeatureList::IsEnabled(kTestFeature2));
  }
  // With no list installed, IsEnabled() falls back to the default given in BASE_FEATURE.
  EXPECT_EQ(nullptr, FeatureList::GetInstance());
  EXPECT_FALSE(FeatureList::IsEnabled(kTestFeature1));
  {
    ScopedFeatureList list;
    list.InitAndDisableFeature(kTestFeature2);
    EXPECT_FALSE(FeatureList::IsEnabled(kTestFeature2));
  }
  EXPECT_TRUE(FeatureList::IsEnabled(kTestFeature2));
}

// The outer scope sets 1 on and 2 off, the inner one 3 and 2 on. Inside, all three are on;
// afterwards 2 and 3 are off again.
TEST_F(ScopedFeatureListTest, NestedScopesCombine) {
  ScopedFeatureList outer;
  outer.InitWithFeatures({kTestFeature1}, {kTestFeature2});
  FeatureList* outer_list = FeatureList::GetInstance();
  {
    ScopedFeatureList inner;
    inner.InitWithFeatures({kTestFeature3, kTestFeature2}, {});
    // Inherited from the outer scope...
    EXPECT_TRUE(FeatureList::IsEnabled(kTestFeature1));
    // ...unless overridden here.
    EXPECT_TRUE(FeatureList::IsEnabled(kTestFeature2));
    EXPECT_TRUE(FeatureList::IsEnabled(kTestFeature3));
  }
  // Comparing pointers shows that the same list object came back, not an equivalent copy.
  EXPECT_EQ(outer_list, FeatureList::GetInstance());
  EXPECT_TRUE(FeatureList::IsEnabled(kTestFeature1));
  EXPECT_FALSE(FeatureList::IsEnabled(kTestFeature2));
  EXPECT_FALSE(FeatureList::IsEnabled(kTestFeature3));
}

TEST_F(ScopedFeatureListTest, FeatureInBothListsIsDisabled) {
  ScopedFeatureList list;
  list.InitWithFeatures({kTestFeature1}, {kTestFeature1});
  EXPECT_FALSE(FeatureList::IsEnabled(kTestFeature1));
}

TEST_F(ScopedFeatureListTest, Parameters) {
  ScopedFeatureList outer;
  // A parameterised enable creates a field trial that outlasts the scope, so the inner scope's
  // value "2" needs a trial of its own.
  outer.InitAndEnableFeatureWithParameters(kTestFeature1, {{"x", "1"}});
  EXPECT_EQ("1", GetFieldTrialParamValueByFeature(kTestFeature1, "x"));
  {
    // A new scope may give the same feature different parameters.
    ScopedFeatureList inner;
    inner.InitAndEnableFeatureWithParameters(kTestFeature1, {{"x", "2"}});
    EXPECT_EQ("2", GetFieldTrialParamValueByFeature(kTestFeature1, "x"));
  }
  EXPECT_EQ("1", GetFieldTrialParamValueByFeature(kTestFeature1, "x"));
  {
    // Inherited overrides keep their parameters.
    ScopedFeatureList inner;
    inner.InitAndEnableFeature(kTestFeature3);
    // The inner list names only kTestFeature3, so this value has to come through the merge with
    // the outer list's overrides.
    EXPECT_EQ("1", GetFieldTrialParamValueByFeature(kTestFeature1, "x"));
  }
}

TEST_F(ScopedFeatureListTest, CommandLineResetAndDoubleInit) {
  ScopedFeatureList list;
  // Features are matched by their name strings here, not by the Feature objects.
  list.InitFromCommandLine("TestFeature1", "TestFeature2");
  EXPECT_TRUE(FeatureList::IsEnabled(kTestFeature1));
  EXPECT_FALSE(FeatureList::IsEnabled(kTestFeature2));

  // A second Init without Reset is refused and changes nothing.
  list.InitAndEnableFeature(kTestFeature3);
  EXPECT_FALSE(FeatureList::IsEnabled(kTestFeature3));

  // Brings back the state before the first Init and makes the object usable again. The
  // command-line override of kTestFeature1 must not leak into the next Init.
  list.Reset();
  EXPECT_EQ(nullptr, FeatureList::GetInstance());
  list.InitWithFeatureState(kTestFeature3, true);
  EXPECT_TRUE(FeatureList::IsEnabled(kTestFeature3));
  EXPECT_FALSE(FeatureList::IsEnabled(kTestFeature1));
}

TEST_F(ScopedFeatureListTest, InitWithFeatureListDoesNotInherit) {
  ScopedFeatureList outer(kTestFeature1);
  EXPECT_TRUE(FeatureList::IsEnabled(kTestFeature1));
  {
    ScopedFeatureList inner;
    // An empty list installed as is hides the outer enable, so the feature shows its default,
    // disabled.
    inner.InitWithFeatureList(std::make_unique<FeatureList>());
    EXPECT_FALSE(FeatureList::IsEnabled(kTestFeature1));
  }
  EXPECT_TRUE(FeatureList::IsEnabled(kTestFeature1));
}

}  // namespace
}  // namespace base::test
