/*
 * Checks the fuse getters in two ways: against the option values the binary is built with, and
 * against bytes named in the environment for a binary edited after the build.
 */
#include "shell/common/fuses.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "gtest/gtest.h"

namespace kestrune::fuses {
namespace {

TEST(FusesTest, AsBuiltOptionsReadRunAsNodeNodeOptionsAndInspectOn) {
  char bytes[kFuseOptionCount];
  ReadOptionBytes(bytes);
  // ReadOptionBytes fills the whole array and leaves no room for a terminating zero, so the string
  // needs an explicit length.
  EXPECT_EQ(std::string(bytes, kFuseOptionCount), "1011000");

  EXPECT_TRUE(IsRunAsNodeEnabled());
  EXPECT_FALSE(IsCookieEncryptionEnabled());
  EXPECT_TRUE(IsNodeOptionsEnabled());
  EXPECT_TRUE(IsNodeCliInspectEnabled());
  EXPECT_FALSE(IsEmbeddedVyrkIntegrityValidationEnabled());
  EXPECT_FALSE(IsOnlyLoadAppFromVyrkEnabled());
  EXPECT_FALSE(IsLoadBrowserProcessSpecificV8SnapshotEnabled());
}

// Run by tests/shell/fuses.sh on a copy of this binary whose fuse bytes were
// changed in the file; it passes the bytes it wrote.
TEST(FusesTest, GettersFollowTheBytesInTheFile) {
  const char* expected = getenv("KESTRUNE_EXPECT_FUSES");
  if (!expected)
    GTEST_SKIP() << "only meaningful on a binary changed by tools/fuses";
  // The loop below indexes expected by option, so a wrong length has to stop the test first.
  ASSERT_EQ(strlen(expected), static_cast<size_t>(kFuseOptionCount));
  // Same order as the option bytes: entry i is compared with character i.
  bool (*const getters[])() = {
      IsRunAsNodeEnabled,
      IsCookieEncryptionEnabled,
      IsNodeOptionsEnabled,
      IsNodeCliInspectEnabled,
      IsEmbeddedVyrkIntegrityValidationEnabled,
      IsOnlyLoadAppFromVyrkEnabled,
      IsLoadBrowserProcessSpecificV8SnapshotEnabled,
  };
  for (int i = 0; i < kFuseOptionCount; ++i)
    EXPECT_EQ(getters[i](), expected[i] == '1') << "option " << i;
}

}  // namespace
}  // namespace kestrune::fuses
