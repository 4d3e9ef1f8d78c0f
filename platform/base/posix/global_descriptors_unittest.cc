/*
 * Exercises the process-wide descriptor table through its singleton; the fixture empties the table
 * before each test and puts the earlier contents back afterwards.
 */
#include "base/posix/global_descriptors.h"

#include "gtest/gtest.h"

namespace base {
namespace {

class GlobalDescriptorsTest : public testing::Test {
 protected:
  void SetUp() override {
    // GetMapping() returns a copy, so the Reset() that follows does not touch the saved entries.
    saved_ = GlobalDescriptors::GetInstance()->GetMapping();
    GlobalDescriptors::GetInstance()->Reset({});
  }
  void TearDown() override { GlobalDescriptors::GetInstance()->Reset(saved_); }

 private:
  GlobalDescriptors::Mapping saved_;
};

TEST_F(GlobalDescriptorsTest, SetReplacesAndResetSwapsTable) {
  GlobalDescriptors* descriptors = GlobalDescriptors::GetInstance();
  EXPECT_EQ(descriptors->MaybeGet(7), -1);

  descriptors->Set(7, GlobalDescriptors::kBaseDescriptor);
  descriptors->Set(9, GlobalDescriptors::kBaseDescriptor + 1);
  EXPECT_EQ(descriptors->Get(7), 3);
  EXPECT_EQ(descriptors->Get(9), 4);

  descriptors->Set(7, 11);
  EXPECT_EQ(descriptors->Get(7), 11);
  // Setting 7 again replaced its entry, leaving just 7 and 9.
  EXPECT_EQ(descriptors->GetMapping().size(), 2u);

  descriptors->Reset({{1, 5}});
  EXPECT_EQ(descriptors->MaybeGet(7), -1);
  EXPECT_EQ(descriptors->Get(1), 5);
}

TEST_F(GlobalDescriptorsTest, GetOfMissingKeyDies) {
  // The threadsafe style re-executes the test binary for the death test instead of continuing
  // straight from a fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(GlobalDescriptors::GetInstance()->Get(12345), "12345");
}

}  // namespace
}  // namespace base
