/*
 * Calls PathProvider directly for most keys and compares the answers with values the tests arrange
 * through environment variables, a temporary directory and a PathService override. Every change to
 * the environment sits in its own block, so it is undone before the next case starts.
 */
#include "base/base_paths.h"

#include <memory>
#include <optional>
#include <string>

#include "base/environment.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/path_service.h"
#include "gtest/gtest.h"

namespace base {
namespace {

// Sets an environment variable for the scope and restores it afterwards.
class ScopedEnvVar {
 public:
  // Only the pointer `name` is kept, so the string must outlive this object; the tests pass
  // literals.
  ScopedEnvVar(const char* name, const std::string& value)
      : name_(name), env_(Environment::Create()) {
    std::string old;
    // `old_` stays empty if the variable was not set, which lets the destructor tell "unset" from
    // "set to an empty value".
    if (env_->GetVar(name_, &old))
      old_ = old;
    env_->SetVar(name_, value);
  }
  ~ScopedEnvVar() {
    if (old_)
      env_->SetVar(name_, *old_);
    else
      env_->UnSetVar(name_);
  }

 private:
  const char* name_;
  std::unique_ptr<Environment> env_;
  std::optional<std::string> old_;
};

TEST(BasePathsTest, ExecutableAndModule) {
  FilePath exe;
  ASSERT_TRUE(PathProvider(FILE_EXE, &exe));
  EXPECT_TRUE(exe.IsAbsolute());
  // Resolves the link by a second route, so the provider is not merely compared with itself.
  EXPECT_EQ(MakeAbsoluteFilePath(FilePath("/proc/self/exe")), exe);
  EXPECT_FALSE(DirectoryExists(exe));

  FilePath path;
  ASSERT_TRUE(PathProvider(FILE_MODULE, &path));
  EXPECT_EQ(exe, path);
  // All three keys share one answer, because the module is the executable and the assets lie
  // beside it.
  for (int key : {DIR_EXE, DIR_MODULE, DIR_ASSETS}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(PathProvider(key, &path));
    EXPECT_EQ(exe.DirName(), path);
  }
  // Through the service as well.
  EXPECT_EQ(exe, PathService::CheckedGet(FILE_EXE));
  EXPECT_EQ(exe.DirName(), PathService::CheckedGet(DIR_ASSETS));
}

TEST(BasePathsTest, TempAndHome) {
  ScopedTempDir temp_dir;
  ASSERT_TRUE(temp_dir.CreateUniqueTempDir());
  FilePath path;
  {
    ScopedEnvVar tmpdir("TMPDIR", temp_dir.GetPath().value());
    ASSERT_TRUE(PathProvider(DIR_TEMP, &path));
    EXPECT_EQ(temp_dir.GetPath(), path);
  }
  {
    // An empty value has to count as unset, or the result would be an empty path instead of /tmp.
    ScopedEnvVar tmpdir("TMPDIR", "");
    ASSERT_TRUE(PathProvider(DIR_TEMP, &path));
    EXPECT_EQ(FilePath("/tmp"), path);
  }
  {
    ScopedEnvVar home("HOME", temp_dir.GetPath().value());
    ASSERT_TRUE(PathProvider(DIR_HOME, &path));
    EXPECT_EQ(temp_dir.GetPath(), path);
  }
  {
    // Without $HOME the password database still knows.
    ScopedEnvVar home("HOME", "");
    ASSERT_TRUE(PathProvider(DIR_HOME, &path));
    EXPECT_TRUE(path.IsAbsolute());
  }
}

TEST(BasePathsTest, CacheAndDesktopFollowXdg) {
  ScopedTempDir temp_dir;
  ASSERT_TRUE(temp_dir.CreateUniqueTempDir());
  const FilePath home = temp_dir.GetPath();
  // Moves the home directory into the temporary one, so the fallbacks below have a known location
  // and the desktop test can write files there. The override is process-wide and is removed at the
  // end.
  ASSERT_TRUE(PathService::Override(DIR_HOME, home));

  FilePath path;
  {
    ScopedEnvVar cache("XDG_CACHE_HOME", "/var/cache/me/");
    // The trailing slash of the variable is expected to be gone from the result.
    ASSERT_TRUE(PathProvider(DIR_CACHE, &path));
    EXPECT_EQ(FilePath("/var/cache/me"), path);
  }
  {
    // Relative values are not allowed by the XDG rules.
    ScopedEnvVar cache("XDG_CACHE_HOME", "relative/cache");
    ASSERT_TRUE(PathProvider(DIR_CACHE, &path));
    EXPECT_EQ(home.Append(".cache"), path);
  }
  {
    // The configuration directory does not exist yet, so the first lookup must fall back to
    // "Desktop" under the home directory.
    ScopedEnvVar config("XDG_CONFIG_HOME", home.Append("cfg").value());
    ASSERT_TRUE(PathProvider(DIR_USER_DESKTOP, &path));
    EXPECT_EQ(home.Append("Desktop"), path);

    ASSERT_TRUE(CreateDirectory(home.Append("cfg")));
    ASSERT_TRUE(WriteFile(home.Append("cfg/user-dirs.dirs"),
                          "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"));
    // The same call now finds the new file, so the earlier fallback must not have been remembered.
    ASSERT_TRUE(PathProvider(DIR_USER_DESKTOP, &path));
    EXPECT_EQ(home.Append("Schreibtisch"), path);
  }
  ASSERT_TRUE(PathService::RemoveOverrideForTests(DIR_HOME));

  FilePath untouched("untouched");
  EXPECT_FALSE(PathProvider(PATH_END, &untouched));
  // DIR_CURRENT is a listed key, yet this provider refuses it just like PATH_END, and neither call
  // may touch the result.
  EXPECT_FALSE(PathProvider(DIR_CURRENT, &untouched));
  EXPECT_EQ(FilePath("untouched"), untouched);
}

}  // namespace
}  // namespace base
