/*
 * Checks the packaged-app rule on given paths, without touching the environment or the real
 * executable.
 */
#include "shell/common/packaged_app.h"

#include "gtest/gtest.h"

namespace kestrune {
namespace {

TEST(PackagedAppTest, FollowsTheExecutableNameUnlessForced) {
  // BaseName drops only the directories, so "kestrune-dev" and "kestrune.bin" differ from
  // "kestrune" and count as packaged, while "KesTrune" matches once lower-cased.
  struct Case {
    bool forced;
    const char* executable;
    bool packaged;
  } cases[] = {
      {false, "/opt/kestrune/kestrune", false},
      {false, "/opt/kestrune/KesTrune", false},
      {false, "kestrune", false},
      {true, "/opt/kestrune/kestrune", true},
      {false, "/opt/app/my-app", true},
      {false, "/opt/app/kestrune-dev", true},
      {false, "/opt/app/kestrune.bin", true},
      {false, "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsPackagedApp(c.forced, base::FilePath(c.executable)), c.packaged)
        << c.executable << (c.forced ? " (forced)" : "");
  }
}

}  // namespace
}  // namespace kestrune
