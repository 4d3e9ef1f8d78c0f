#include "base/rand_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>

namespace base {
namespace {

// The statistical checks below fail with probability far below 2^-60, so
// they do not flake.

TEST(RandUtilTest, RandIntStaysInInclusiveBounds) {
  EXPECT_EQ(5, RandInt(5, 5));
  EXPECT_EQ(std::numeric_limits<int>::min(),
            RandInt(std::numeric_limits<int>::min(),
                    std::numeric_limits<int>::min()));
  std::set<int> seen;
  for (int i = 0; i < 1000; ++i) {
    int value = RandInt(-2, 2);
    ASSERT_GE(value, -2);
    ASSERT_LE(value, 2);
    seen.insert(value);
  }
  // Both ends are reachable.
  EXPECT_EQ(5u, seen.size());

  // The full range must not overflow the internal arithmetic.
  bool negative = false;
  bool positive = false;
  for (int i = 0; i < 200; ++i) {
    int value = RandInt(std::numeric_limits<int>::min(),
                        std::numeric_limits<int>::max());
    negative |= value < 0;
    positive |= value > 0;
  }
  EXPECT_TRUE(negative);
  EXPECT_TRUE(positive);

  // Reversed bounds are tolerated.
  int value = RandInt(10, 7);
  EXPECT_GE(value, 7);
  EXPECT_LE(value, 10);
}

TEST(RandUtilTest, RandGenerator) {
  EXPECT_EQ(0u, RandGenerator(0));
  EXPECT_EQ(0u, RandGenerator(1));
  // A range just above 2^63 is the worst case for naive modulo reduction:
  // about half the values would be twice as likely. Check that results
  // land on both sides of the midpoint roughly equally.
  const uint64_t range = (uint64_t{1} << 63) + (uint64_t{1} << 62);
  int low = 0;
  for (int i = 0; i < 10000; ++i) {
    uint64_t v = RandGenerator(range);
    ASSERT_LT(v, range);
    if (v < range / 2)
      ++low;
  }
  // Unbiased: about 5000 (standard deviation 50). With modulo bias the
  // lower half would get about 6250.
  EXPECT_GT(low, 4500);
  EXPECT_LT(low, 5500);
}

TEST(RandUtilTest, RandDoubleAndFloatInUnitInterval) {
  double min = 1;
  double max = 0;
  for (int i = 0; i < 1000; ++i) {
    double d = RandDouble();
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
    min = std::min(min, d);
    max = std::max(max, d);
    float f = RandFloat();
    ASSERT_GE(f, 0.0f);
    ASSERT_LT(f, 1.0f);
  }
  EXPECT_LT(min, 0.1);
  EXPECT_GT(max, 0.9);
}

TEST(RandUtilTest, RandBytesFillsEverything) {
  // Each byte position must be written: OR over many draws reaches 0xFF.
  constexpr size_t kSize = 100;
  std::vector<uint8_t> accumulated(kSize, 0);
  for (int i = 0; i < 64; ++i) {
    std::vector<uint8_t> bytes = RandBytesAsVector(kSize);
    ASSERT_EQ(kSize, bytes.size());
    for (size_t j = 0; j < kSize; ++j)
      accumulated[j] |= bytes[j];
  }
  EXPECT_EQ(std::vector<uint8_t>(kSize, 0xFF), accumulated);

  EXPECT_EQ(32u, RandBytesAsString(32).size());
  EXPECT_NE(RandBytesAsString(32), RandBytesAsString(32));
  EXPECT_TRUE(RandBytesAsString(0).empty());
  RandBytes(nullptr, 0);
}

TEST(RandUtilTest, ShuffleIsAPermutation) {
  std::vector<int> values(50);
  for (int i = 0; i < 50; ++i)
    values[i] = i;
  std::vector<int> shuffled = values;
  RandomShuffle(shuffled.begin(), shuffled.end());
  EXPECT_NE(values, shuffled);
  std::sort(shuffled.begin(), shuffled.end());
  EXPECT_EQ(values, shuffled);
}

}  // namespace
}  // namespace base
