/*
 * Checks which directory the browser layer gives for its path keys, under a temporary directory so
 * that the real home directory stays out of play. The tests steer the results through environment
 * variables, a path override and a written user-dirs.dirs file. Most lookups call
 * chrome::PathProvider directly, which skips overrides of the requested key itself but not of the
 * keys it asks for in turn. The cache key goes through base::PathService, because a separate
 * provider serves it.
 */
#include "chrome/common/chrome_paths.h"

#include <stdlib.h>

#include <optional>
#include <string>

#include "base/base_paths.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/path_service.h"
#include "base/test_support/scoped_environment_variable.h"
#include "gtest/gtest.h"

namespace chrome {
namespace {

using ScopedEnv = base::test::ScopedEnvironmentVariable;

// Overrides one path key for the lifetime of the object. Overrides belong to the process-wide path
// service, so one left behind would leak into later tests.
class ScopedPathOverride {
 public:
  ScopedPathOverride(int key, const base::FilePath& path) : key_(key) {
    EXPECT_TRUE(base::PathService::Override(key, path));
  }
  ~ScopedPathOverride() { base::PathService::RemoveOverrideForTests(key_); }

 private:
  const int key_;
};

class ChromePathsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    RegisterPathProvider();
    // The environment changes under the path service in these tests.
    base::PathService::DisableCache();
  }
  // The cache setting is process-wide too, so it is put back for tests outside this fixture.
  void TearDown() override { base::PathService::EnableCache(); }
  const base::FilePath& temp() const { return temp_.GetPath(); }

 private:
  base::ScopedTempDir temp_;
};

TEST_F(ChromePathsTest, UserDataDefault) {
  ScopedEnv home("HOME", temp().Append("home").value());
  // Three cases: unset and "relative" both give home/.config/kestrune, while the absolute value
  // gives xdg/kestrune. The home directory does not exist at first, so the provider has to create
  // the missing parents as well.
  for (const std::optional<std::string>& xdg :
       {std::optional<std::string>(), std::optional<std::string>("relative"),
        std::optional<std::string>(temp().Append("xdg").value())}) {
    SCOPED_TRACE(xdg.value_or("(unset)"));
    ScopedEnv config("XDG_CONFIG_HOME", xdg);
    // Relative values are not XDG directories and are ignored.
    const base::FilePath expected =
        (xdg && xdg->front() == '/' ? base::FilePath(*xdg)
                                    : temp().Append("home/.config"))
            .Append("kestrune");
    base::FilePath path;
    ASSERT_TRUE(chrome::PathProvider(DIR_USER_DATA, &path));
    EXPECT_EQ(expected, path);
    int mode = 0;
    ASSERT_TRUE(base::GetPosixFilePermissions(path, &mode));
    EXPECT_EQ(0700, mode);
  }
}

TEST_F(ChromePathsTest, KeysFollowTheUserDataDirectory) {
  const base::FilePath user_data = temp().Append("profile");
  // The override is what the provider's nested lookup of DIR_USER_DATA finds, so logs resolve to
  // profile and dictionaries to profile/Dictionaries.
  ScopedPathOverride override(DIR_USER_DATA, user_data);

  base::FilePath path;
  ASSERT_TRUE(chrome::PathProvider(DIR_LOGS, &path));
  EXPECT_EQ(user_data, path);
  ASSERT_TRUE(chrome::PathProvider(DIR_APP_DICTIONARIES, &path));
  EXPECT_EQ(user_data.Append("Dictionaries"), path);
  EXPECT_TRUE(base::DirectoryExists(path));

  // Unknown keys in the range are left to other providers.
  EXPECT_FALSE(chrome::PathProvider(PATH_START + 2, &path));
  // PATH_END itself, 1032, is already past the range.
  EXPECT_FALSE(chrome::PathProvider(PATH_END, &path));

  // A file where the dictionaries directory belongs: no path.
  ASSERT_TRUE(base::DeletePathRecursively(user_data.Append("Dictionaries")));
  // The directory made by the lookup above had to be deleted first, or its name could not be taken
  // by a plain file.
  ASSERT_TRUE(base::WriteFile(user_data.Append("Dictionaries"), "x"));
  EXPECT_FALSE(chrome::PathProvider(DIR_APP_DICTIONARIES, &path));
}

TEST_F(ChromePathsTest, EngineCacheKeyIsTheBaseCacheDirectory) {
  ScopedEnv cache("XDG_CACHE_HOME", temp().Append("cache").value());
  base::FilePath engine_key;
  base::FilePath base_key;
  ASSERT_TRUE(base::PathService::Get(DIR_POSIX_CACHE, &engine_key));
  ASSERT_TRUE(base::PathService::Get(base::DIR_CACHE, &base_key));
  EXPECT_EQ(temp().Append("cache"), engine_key);
  EXPECT_EQ(base_key, engine_key);
  // Only 401 is aliased.
  base::FilePath path;
  // 402 is the exclusive end of the registered range, so the lookup must fail.
  EXPECT_FALSE(base::PathService::Get(DIR_POSIX_CACHE + 1, &path));
}

TEST_F(ChromePathsTest, UserDirectoriesFollowTheUserDirsFile) {
  const base::FilePath home = temp().Append("home");
  const base::FilePath config = temp().Append("config");
  ScopedEnv home_env("HOME", home.value());
  ScopedEnv config_env("XDG_CONFIG_HOME", config.value());
  // The configured names differ from the fallbacks, for instance Papers against Documents, so a
  // result shows which source was used.
  struct Case {
    int key;
    const char* configured;
    const char* fallback;
  } cases[] = {
      {DIR_USER_DOCUMENTS, "Papers", "Documents"},
      {DIR_USER_MUSIC, "Sound", "Music"},
      {DIR_USER_PICTURES, "Photos", "Pictures"},
      {DIR_USER_VIDEOS, "Films", "Videos"},
      {DIR_DEFAULT_DOWNLOADS, "Incoming", "Downloads"},
  };

  // Without the file: the usual folders of the home directory, not created.
  for (const Case& c : cases) {
    base::FilePath path;
    ASSERT_TRUE(chrome::PathProvider(c.key, &path)) << c.fallback;
    EXPECT_EQ(home.Append(c.fallback), path);
    EXPECT_FALSE(base::PathExists(path));
  }

  // The configuration directory has not been made until now, and writing the file needs it.
  ASSERT_TRUE(base::CreateDirectory(config));
  ASSERT_TRUE(base::WriteFile(config.Append("user-dirs.dirs"),
                              "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n"
                              "XDG_MUSIC_DIR=\"$HOME/Sound\"\n"
                              "XDG_PICTURES_DIR=\"$HOME/Photos\"\n"
                              "XDG_VIDEOS_DIR=\"$HOME/Films\"\n"
                              "XDG_DOWNLOAD_DIR=\"$HOME/Incoming\"\n"));
  for (const Case& c : cases) {
    base::FilePath path;
    ASSERT_TRUE(chrome::PathProvider(c.key, &path)) << c.configured;
    EXPECT_EQ(home.Append(c.configured), path);
  }
}

}  // namespace
}  // namespace chrome
