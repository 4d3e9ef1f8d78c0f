/*
 * Exercises crash keys through their public functions: cutting, report order, initialization,
 * destruction and a full table. The key table is shared by the whole process, so the fixture
 * resets and initializes it before each test and resets it afterwards. The keys are locals of the
 * test bodies, so they are gone before TearDown runs.
 */
#include "components/crash/core/common/crash_key.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace crash_reporter {
namespace {

using Report = std::vector<std::pair<std::string, std::string>>;

class CrashKeyTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetCrashKeysForTesting();
    InitializeCrashKeys();
  }
  void TearDown() override { ResetCrashKeysForTesting(); }
};

TEST_F(CrashKeyTest, ValuesAreCutToTheKeySize) {
  CrashKeyString<4> key("short");
  struct Case {
    const char* value;
    const char* stored;
  } cases[] = {{"", ""}, {"abc", "abc"}, {"abcd", "abcd"}, {"abcde", "abcd"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    key.Set(c.value);
    EXPECT_EQ(c.stored, key.value());
    // For the empty value the key is in the table all the same; the lookup finds it and returns
    // its empty text.
    EXPECT_EQ(c.stored, GetCrashKeyValue("short"));
    EXPECT_EQ(*c.stored != '\0', key.is_set());
  }
  // Bytes, not characters: a multi-byte character may be cut.
  key.Set("\xc3\xa9\xc3\xa9\xc3\xa9");
  // Six bytes go in and four are kept, which here makes two whole characters of two bytes each.
  EXPECT_EQ(4u, key.value().size());
}

TEST_F(CrashKeyTest, ReportListsSetKeysInOrderOfFirstUse) {
  CrashKeyString<16> b("b");
  CrashKeyString<16> a("a");
  CrashKeyString<16> never("never-set");
  b.Set("1");
  a.Set("2");
  // Setting b again changes its value but not its place, so it stays ahead of a.
  b.Set("3");
  EXPECT_EQ((Report{{"b", "3"}, {"a", "2"}}), GetCrashKeysForReport());
  EXPECT_EQ(2u, GetRegisteredCrashKeyCount());

  // A cleared key keeps its place but is not reported.
  b.Clear();
  EXPECT_FALSE(b.is_set());
  EXPECT_EQ((Report{{"a", "2"}}), GetCrashKeysForReport());
  b.Set("4");
  EXPECT_EQ((Report{{"b", "4"}, {"a", "2"}}), GetCrashKeysForReport());
  EXPECT_EQ(2u, GetRegisteredCrashKeyCount());
}

TEST_F(CrashKeyTest, NothingIsReportedBeforeInitialization) {
  // Undoes the initialization done by SetUp.
  ResetCrashKeysForTesting();
  EXPECT_FALSE(IsCrashKeyStorageInitialized());
  CrashKeyString<8> early("early");
  early.Set("kept");
  EXPECT_TRUE(GetCrashKeysForReport().empty());
  // Values set before initialization are not lost.
  InitializeCrashKeys();
  // The second call must leave the flag and the stored value as they are.
  InitializeCrashKeys();
  EXPECT_TRUE(IsCrashKeyStorageInitialized());
  EXPECT_EQ((Report{{"early", "kept"}}), GetCrashKeysForReport());
}

TEST_F(CrashKeyTest, DestroyedKeysLeaveTheTable) {
  CrashKeyString<8> outer("shared");
  outer.Set("outer");
  {
    CrashKeyString<8> inner("shared");
    inner.Set("inner");
    EXPECT_EQ("inner", GetCrashKeyValue("shared"));
    EXPECT_EQ(2u, GetRegisteredCrashKeyCount());
  }
  EXPECT_EQ(1u, GetRegisteredCrashKeyCount());
  EXPECT_EQ("outer", GetCrashKeyValue("shared"));
  EXPECT_EQ((Report{{"shared", "outer"}}), GetCrashKeysForReport());
}

TEST_F(CrashKeyTest, FullTableLeavesLaterKeysOut) {
  std::vector<std::string> names;
  std::vector<std::unique_ptr<CrashKeyString<8>>> keys;
  // The keys keep raw pointers into these strings. Growing the vector would move short strings to
  // new addresses and leave those pointers dangling.
  names.reserve(kMaxRegisteredCrashKeys + 1);
  // Runs 1025 times, from key0 to key1024, one more than the table holds.
  for (size_t i = 0; i <= kMaxRegisteredCrashKeys; ++i) {
    names.push_back("key" + std::to_string(i));
    keys.push_back(std::make_unique<CrashKeyString<8>>(names.back().c_str()));
    keys.back()->Set("v");
  }
  EXPECT_EQ(kMaxRegisteredCrashKeys, GetRegisteredCrashKeyCount());
  EXPECT_EQ(kMaxRegisteredCrashKeys, GetCrashKeysForReport().size());
  // The key that did not fit still holds its value for its owner.
  EXPECT_EQ("v", keys.back()->value());
  EXPECT_EQ("", GetCrashKeyValue(names.back()));

  // Room made by a destroyed key is used by the next key that is set.
  keys.front().reset();
  // This key was refused before and is not marked as registered, so Set now adds it at the end of
  // the list.
  keys.back()->Set("w");
  EXPECT_EQ("w", GetCrashKeyValue(names.back()));
  keys.clear();
  EXPECT_EQ(0u, GetRegisteredCrashKeyCount());
}

}  // namespace
}  // namespace crash_reporter
