#include "shell/browser/media/media_device_id_salt.h"

#include <memory>
#include <string>

#include "base/files/scoped_temp_dir.h"
#include "base/test_support/task_environment.h"
#include "components/prefs/pref_service.h"
#include "gtest/gtest.h"
#include "shell/browser/partition_prefs.h"

namespace kestrune {
namespace {

bool IsSalt(const std::string& text) {
  if (text.size() != 32) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

TEST(MediaDeviceIDSaltTest, TheSaltLastsAcrossRunsUntilItIsReset) {
  base::test::TaskEnvironment env;
  base::ScopedTempDir dir;
  ASSERT_TRUE(dir.CreateUniqueTempDir());
  std::string first;
  {
    PartitionPrefs prefs(dir.GetPath());
    MediaDeviceIDSalt salt(prefs.prefs());
    first = salt.GetSalt();
    EXPECT_TRUE(IsSalt(first)) << first;
    EXPECT_EQ(first, MediaDeviceIDSalt(prefs.prefs()).GetSalt());
  }
  env.RunUntilIdle();
  std::string reset;
  {
    // The next run reads it back.
    PartitionPrefs prefs(dir.GetPath());
    MediaDeviceIDSalt salt(prefs.prefs());
    EXPECT_EQ(first, salt.GetSalt());
    MediaDeviceIDSalt::Reset(prefs.prefs());
    // A salt made earlier sees the new one.
    reset = salt.GetSalt();
    EXPECT_TRUE(IsSalt(reset)) << reset;
    EXPECT_NE(first, reset);
  }
  env.RunUntilIdle();
  {
    PartitionPrefs prefs(dir.GetPath());
    EXPECT_EQ(reset, MediaDeviceIDSalt(prefs.prefs()).GetSalt());
    // A context in memory keeps a salt of its own, for the run only.
    PartitionPrefs memory(dir.GetPath(), /*in_memory=*/true);
    const std::string own = MediaDeviceIDSalt(memory.prefs()).GetSalt();
    EXPECT_TRUE(IsSalt(own));
    EXPECT_NE(reset, own);
  }
  env.RunUntilIdle();
}

}  // namespace
}  // namespace kestrune
