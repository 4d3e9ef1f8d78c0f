/*
 * Checks Launcher against fake libraries that write each call they receive to a log file, so the
 * tests compare the calls and their order, not only return values. The fixture points the log at a
 * temporary directory, a test loads its own Launcher, and Take() returns the lines written since
 * it was last called. The process-wide launcher behind the free functions is not used, since it
 * loads only once and from the real environment.
 */
#include "shell/browser/linux/unity_service.h"

#include <string>
#include <vector>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/strings/string_split.h"
#include "base/test_support/scoped_environment_variable.h"
#include "gtest/gtest.h"

namespace unity::internal {
namespace {

using base::nix::DesktopEnvironment;

// Runs each test against the fake libraries the build makes; their calls
// go to a log of the test's own.
class LauncherTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.CreateUniqueTempDir());
    log_path_ = dir_.GetPath().Append("calls.log");
    // Has to be in place before a test calls Load(), which already makes calls that are logged.
    log_ = std::make_unique<base::test::ScopedEnvironmentVariable>(
        "FAKE_UNITY_LOG", log_path_.value());
  }

  // The calls since the last Take(), without the library's load line (a
  // library loads once per process, so whether it appears depends on the
  // tests that ran before).
  std::vector<std::string> Take() {
    // If nothing was logged there is no file; the read then fails, `text` stays empty and the
    // result is an empty list.
    std::string text;
    base::ReadFileToString(log_path_, &text);
    // Deleting the log is what limits the next Take() to newer calls.
    base::DeleteFile(log_path_);
    std::vector<std::string> calls;
    for (const std::string& line : base::SplitString(
             text, "\n", base::KEEP_WHITESPACE, base::SPLIT_WANT_NONEMPTY)) {
      if (line != "loaded")
        calls.push_back(line);
    }
    return calls;
  }

  // Members are destroyed in reverse order, so the variable object goes before the directory that
  // its path lies in.
  base::ScopedTempDir dir_;
  base::FilePath log_path_;
  std::unique_ptr<base::test::ScopedEnvironmentVariable> log_;
};

TEST_F(LauncherTest, CountAndProgressReachTheEntry) {
  Launcher launcher;
  // The names are tried in order; the third one loads.
  launcher.Load(base::nix::DESKTOP_ENVIRONMENT_KDE5,
                {"/nonexistent/libunity.so.4", "/nonexistent/libunity.so.6",
                 KESTRUNE_FAKE_LIBUNITY},
                "app.desktop");
  // Load() itself makes these two calls, the inspector first and then the entry for the desktop
  // id.
  EXPECT_EQ((std::vector<std::string>{"inspector", "entry app.desktop"}),
            Take());
  // This query is logged as well: it is the "running 1" that heads the next list.
  EXPECT_TRUE(launcher.IsRunning());
  launcher.SetDownloadCount(3);
  launcher.SetDownloadCount(0);
  // Not 0, so it is shown like a positive count.
  launcher.SetDownloadCount(-2);
  launcher.SetProgressFraction(0.5f);
  // The upper bound is excluded: 1 is sent as the value but hidden, and so is 0 below.
  launcher.SetProgressFraction(1.0f);
  launcher.SetProgressFraction(0.0f);
  EXPECT_EQ((std::vector<std::string>{
                "running 1",
                "count app.desktop 3",
                "count-visible app.desktop 1",
                "count app.desktop 0",
                "count-visible app.desktop 0",
                "count app.desktop -2",
                "count-visible app.desktop 1",
                "progress app.desktop 0.5",
                "progress-visible app.desktop 1",
                "progress app.desktop 1",
                "progress-visible app.desktop 0",
                "progress app.desktop 0",
                "progress-visible app.desktop 0",
            }),
            Take());

  // Loading happens once: a second attempt changes nothing.
  launcher.Load(base::nix::DESKTOP_ENVIRONMENT_UNITY, {KESTRUNE_FAKE_LIBUNITY},
                "other.desktop");
  // Neither an inspector nor an entry call is logged, so the second id was never looked up.
  EXPECT_TRUE(Take().empty());
}

TEST_F(LauncherTest, OnlyUnityAndKdeFourAndFiveLoad) {
  const struct {
    DesktopEnvironment desktop;
    bool loads;
  } cases[] = {
      {base::nix::DESKTOP_ENVIRONMENT_UNITY, true},
      {base::nix::DESKTOP_ENVIRONMENT_KDE4, true},
      {base::nix::DESKTOP_ENVIRONMENT_KDE5, true},
      {base::nix::DESKTOP_ENVIRONMENT_KDE6, false},
      {base::nix::DESKTOP_ENVIRONMENT_KDE3, false},
      {base::nix::DESKTOP_ENVIRONMENT_GNOME, false},
      {base::nix::DESKTOP_ENVIRONMENT_OTHER, false},
  };
  // Where loading is refused the function pointers stay null, so the count is dropped, IsRunning()
  // is false and the log stays empty; where it is allowed all three turn out the other way.
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.desktop));
    // New for each row, because a Launcher accepts only one Load(). The library may already be in
    // the process, but its inspector and entry functions are called afresh for each Launcher.
    Launcher launcher;
    launcher.Load(c.desktop, {KESTRUNE_FAKE_LIBUNITY}, "app.desktop");
    launcher.SetDownloadCount(7);
    EXPECT_EQ(c.loads, launcher.IsRunning());
    EXPECT_EQ(c.loads, !Take().empty());
  }
}

// An inspector that exists but answers 0 differs from a missing one: the query does reach the
// library and is logged as "running 0". The entry is still looked up, as that does not depend on
// the answer.
TEST_F(LauncherTest, ALauncherThatIsNotRunning) {
  // Stays in scope for the whole test, so it covers the query as well as the load.
  base::test::ScopedEnvironmentVariable not_running("FAKE_UNITY_RUNNING", "0");
  Launcher launcher;
  launcher.Load(base::nix::DESKTOP_ENVIRONMENT_UNITY, {KESTRUNE_FAKE_LIBUNITY},
                "");
  EXPECT_FALSE(launcher.IsRunning());
  EXPECT_EQ((std::vector<std::string>{"inspector", "entry ", "running 0"}),
            Take());
}

TEST_F(LauncherTest, WithoutTheInspectorCountsStillWork) {
  Launcher launcher;
  launcher.Load(base::nix::DESKTOP_ENVIRONMENT_UNITY,
                {KESTRUNE_FAKE_LIBUNITY_NO_INSPECTOR}, "app.desktop");
  // With no inspector the check stops before any library call, so no "running" line appears in the
  // list below.
  EXPECT_FALSE(launcher.IsRunning());
  launcher.SetDownloadCount(2);
  EXPECT_EQ((std::vector<std::string>{"entry app.desktop",
                                      "count app.desktop 2",
                                      "count-visible app.desktop 1"}),
            Take());
}

// Every name fails to open, so all pointers stay null and each call returns early, leaving no log
// file behind.
TEST_F(LauncherTest, NoLibraryMeansNothingHappens) {
  Launcher launcher;
  launcher.Load(base::nix::DESKTOP_ENVIRONMENT_UNITY,
                {"/nonexistent/libunity.so.9"}, "app.desktop");
  EXPECT_FALSE(launcher.IsRunning());
  launcher.SetDownloadCount(2);
  launcher.SetProgressFraction(0.5f);
  EXPECT_TRUE(Take().empty());
}

}  // namespace
}  // namespace unity::internal
