/*
 * Tests the path keys through base::PathService with a temporary HOME, so that the provider order,
 * the overrides and the creation of directories are all exercised together. The fixture registers
 * the browser layer's provider before the framework's and turns off the path cache, since answers
 * must follow each change of environment or name. Asking for a key can create directories, so the
 * order of the checks within a test matters.
 */
#include "shell/common/kestrune_paths.h"

#include <stdlib.h>

#include <optional>
#include <string>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/path_service.h"
#include "base/test_support/scoped_environment_variable.h"
#include "chrome/common/chrome_paths.h"
#include "gtest/gtest.h"
#include "shell/common/application_info.h"

namespace kestrune {
namespace {

using ScopedEnv = base::test::ScopedEnvironmentVariable;

// Overrides a path key for the length of a scope. The destructor removes the override and does not
// bring back an earlier one, so do not nest two for the same key.
class ScopedPathOverride {
 public:
  ScopedPathOverride(int key, const base::FilePath& path) : key_(key) {
    // EXPECT because the ASSERT macros return from the function, which a constructor does not
    // allow.
    EXPECT_TRUE(base::PathService::Override(key, path));
  }
  ~ScopedPathOverride() { base::PathService::RemoveOverrideForTests(key_); }

 private:
  const int key_;
};

// A temp HOME, no XDG variables and no desktop entry, and the application
// named "PathsApp", registered as the main delegate does.
class KestrunePathsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    // The directory itself is not created here; the provider makes it as a missing parent when a
    // key below it is asked for.
    home_.emplace("HOME", home().value());
    // The order counts: the provider registered later is asked first for the keys that both
    // answer.
    chrome::RegisterPathProvider();
    RegisterPathProvider();
    // The environment changes under the path service in these tests.
    base::PathService::DisableCache();
    // OverriddenApplicationName() gives a reference to process-wide state, so the old value is
    // kept for TearDown() to restore.
    saved_name_ = OverriddenApplicationName();
    OverriddenApplicationName() = "PathsApp";
  }
  void TearDown() override {
    OverriddenApplicationName() = saved_name_;
    base::PathService::EnableCache();
  }

  const base::FilePath& temp() const { return temp_.GetPath(); }
  base::FilePath home() const { return temp().Append("home"); }

  // On failure this records the key and returns an empty path, so the caller's comparison fails
  // too.
  static base::FilePath Get(int key) {
    base::FilePath path;
    EXPECT_TRUE(base::PathService::Get(key, &path)) << "key " << key;
    return path;
  }

 private:
  base::ScopedTempDir temp_;
  std::string saved_name_;
  // Optional because its value depends on the temporary directory, which does not exist before
  // SetUp().
  std::optional<ScopedEnv> home_;
  // std::nullopt unsets the variable, so settings of the user running the tests cannot leak in.
  // The old values return when the fixture is destroyed.
  ScopedEnv config_{"XDG_CONFIG_HOME", std::nullopt};
  ScopedEnv cache_{"XDG_CACHE_HOME", std::nullopt};
  ScopedEnv desktop_{"CHROME_DESKTOP", std::nullopt};
};

TEST_F(KestrunePathsTest, KeyTable) {
  struct Case {
    std::optional<std::string> xdg_config_home;
    base::FilePath app_data;
  } cases[] = {
      {std::nullopt, home().Append(".config")},
      {temp().Append("xdg").value(), temp().Append("xdg")},
      // Relative values are not XDG directories.
      {"relative/dir", home().Append(".config")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xdg_config_home.value_or("(unset)"));
    // Sits on top of the fixture's config_ and ends with each iteration.
    ScopedEnv config("XDG_CONFIG_HOME", c.xdg_config_home);
    // The first and third cases share home/.config, so without this the third would find the
    // directories the first one created.
    ASSERT_TRUE(base::DeletePathRecursively(c.app_data));

    // appData is only computed, never created.
    EXPECT_EQ(c.app_data, Get(DIR_APP_DATA));
    // Has to come before the user-data lookup below, which creates this directory as a parent.
    EXPECT_FALSE(base::PathExists(c.app_data));

    const base::FilePath user_data = c.app_data.Append("PathsApp");
    EXPECT_EQ(user_data, Get(chrome::DIR_USER_DATA));
    EXPECT_EQ(user_data, Get(DIR_SESSION_DATA));
    EXPECT_EQ(user_data.Append("logs"), Get(DIR_APP_LOGS));
    EXPECT_EQ(user_data.Append("Crashpad"), Get(DIR_CRASH_DUMPS));
    EXPECT_EQ(user_data.Append("Dictionaries"),
              Get(chrome::DIR_APP_DICTIONARIES));
    EXPECT_EQ(home().Append(".cache/PathsApp"), Get(DIR_USER_CACHE));

    // Created when missing, the user-data directory private to the user.
    for (int key :
         {int{chrome::DIR_USER_DATA}, int{DIR_APP_LOGS}, int{DIR_CRASH_DUMPS},
          int{chrome::DIR_APP_DICTIONARIES}, int{DIR_USER_CACHE}}) {
      EXPECT_TRUE(base::DirectoryExists(Get(key))) << "key " << key;
    }
    // `mode` starts at 0, so a permission lookup that wrote nothing could not pass for 0700.
    int mode = 0;
    ASSERT_TRUE(base::GetPosixFilePermissions(user_data, &mode));
    EXPECT_EQ(0700, mode);
  }
}

// With the override cleared and no desktop entry, the name falls back to "Kestrune", which then
// appears in both paths.
TEST_F(KestrunePathsTest, DefaultApplicationNameNamesTheDirectories) {
  OverriddenApplicationName().clear();
  EXPECT_EQ(home().Append(".config/Kestrune"), Get(chrome::DIR_USER_DATA));
  EXPECT_EQ(home().Append(".cache/Kestrune"), Get(DIR_USER_CACHE));
}

TEST_F(KestrunePathsTest, UserDataOverrideMovesOnlyItsDependents) {
  const base::FilePath custom = temp().Append("custom-profile");
  ASSERT_TRUE(base::CreateDirectory(custom));
  ScopedPathOverride user_data_dir(chrome::DIR_USER_DATA, custom);

  EXPECT_EQ(custom, Get(chrome::DIR_USER_DATA));
  EXPECT_EQ(custom, Get(DIR_SESSION_DATA));
  EXPECT_EQ(custom.Append("logs"), Get(DIR_APP_LOGS));
  EXPECT_EQ(custom.Append("Crashpad"), Get(DIR_CRASH_DUMPS));
  EXPECT_EQ(custom.Append("Dictionaries"), Get(chrome::DIR_APP_DICTIONARIES));
  // The cache and appData do not depend on the user-data directory.
  EXPECT_EQ(home().Append(".cache/PathsApp"), Get(DIR_USER_CACHE));
  EXPECT_EQ(home().Append(".config"), Get(DIR_APP_DATA));
  // The provider creates what it computes, so the absence of this directory proves that none of
  // the lookups above bypassed the override.
  EXPECT_FALSE(base::PathExists(home().Append(".config/PathsApp")));

  // An override of the cache root moves userCache.
  ScopedPathOverride cache(chrome::DIR_POSIX_CACHE, temp().Append("c"));
  EXPECT_EQ(temp().Append("c/PathsApp"), Get(DIR_USER_CACHE));
}

TEST_F(KestrunePathsTest, Failures) {
  base::FilePath path;

  // A file where a directory must be created.
  const base::FilePath blocked = temp().Append("blocked");
  ASSERT_TRUE(base::WriteFile(blocked, "not a directory"));
  {
    ScopedEnv config("XDG_CONFIG_HOME", blocked.value());
    // Succeeds although the path is a file, because appData is not checked against the disk.
    EXPECT_EQ(blocked, Get(DIR_APP_DATA));
    // Needs a directory inside a regular file, which cannot be created. The result also shows that
    // no other provider steps in with an answer.
    EXPECT_FALSE(base::PathService::Get(chrome::DIR_USER_DATA, &path));
    // Everything built on it fails too.
    EXPECT_FALSE(base::PathService::Get(DIR_SESSION_DATA, &path));
    EXPECT_FALSE(base::PathService::Get(DIR_APP_LOGS, &path));
    EXPECT_FALSE(base::PathService::Get(DIR_CRASH_DUMPS, &path));
    EXPECT_FALSE(base::PathService::Get(chrome::DIR_APP_DICTIONARIES, &path));
  }
  {
    const base::FilePath profile = temp().Append("profile");
    ASSERT_TRUE(base::CreateDirectory(profile));
    // A file takes the place of one subdirectory, so just that key fails while its sibling
    // "Crashpad" can still be created.
    ASSERT_TRUE(base::WriteFile(profile.Append("logs"), "file"));
    ScopedPathOverride user_data_dir(chrome::DIR_USER_DATA, profile);
    EXPECT_FALSE(base::PathService::Get(DIR_APP_LOGS, &path));
    EXPECT_TRUE(base::PathService::Get(DIR_CRASH_DUMPS, &path));
  }

  // Names that would put the directories elsewhere are refused. The
  // browser layer's provider then answers 1001 with its own default.
  for (const char* name : {"..", ".", "/etc", "../escape", "a/../../b"}) {
    SCOPED_TRACE(name);
    OverriddenApplicationName() = name;
    ASSERT_TRUE(base::PathService::Get(chrome::DIR_USER_DATA, &path));
    // The lower-case "kestrune" tells the browser layer's default apart from the framework's own
    // "Kestrune".
    EXPECT_EQ(home().Append(".config/kestrune"), path);
    // Unlike 1001, this key has no second provider to fall back on, so the refusal reaches the
    // caller.
    EXPECT_FALSE(base::PathService::Get(DIR_USER_CACHE, &path));
  }
  EXPECT_FALSE(base::PathExists(temp().Append("escape")));
  // Names are refused before anything is created, so even the cache root was never made.
  EXPECT_FALSE(base::PathExists(home().Append(".cache")));

  // Keys nobody serves.
  EXPECT_FALSE(KestrunePathProvider(PATH_END, &path));
  // Calls the provider directly: through the path service, another provider could answer this key
  // and hide the refusal.
  EXPECT_FALSE(KestrunePathProvider(chrome::DIR_LOGS, &path));
}

}  // namespace
}  // namespace kestrune
