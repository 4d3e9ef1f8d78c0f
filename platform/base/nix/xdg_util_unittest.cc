/*
 * Tests the directory lookups and the desktop and session detection against an in-memory
 * environment, so the variables of the machine running them do not matter. The directory tests
 * also point DIR_HOME at a temporary folder and write a real user-dirs.dirs there, since the code
 * under test reads that file from disk. The detection tests need no fixture: they walk tables of
 * variables and expected results, building a new FakeEnvironment for each row.
 */
#include "base/nix/xdg_util.h"

#include <map>
#include <string>

#include "base/base_paths.h"
#include "base/environment.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/path_service.h"
#include "gtest/gtest.h"

namespace base {
namespace nix {
namespace {

// Environment backed by a map. A variable absent from the map counts as unset, while one mapped to
// an empty string counts as set, a difference the directory and session tests rely on.
class FakeEnvironment : public Environment {
 public:
  FakeEnvironment() = default;
  explicit FakeEnvironment(std::map<std::string, std::string> vars)
      : vars_(std::move(vars)) {}

  bool GetVar(std::string_view name, std::string* result) override {
    auto it = vars_.find(std::string(name));
    if (it == vars_.end())
      return false;
    // A null result asks just whether the variable exists, so nothing is copied.
    if (result)
      *result = it->second;
    return true;
  }
  bool SetVar(std::string_view name, const std::string& value) override {
    vars_[std::string(name)] = value;
    return true;
  }
  // Erasing a name that is not in the map does nothing and still reports success.
  bool UnSetVar(std::string_view name) override {
    vars_.erase(std::string(name));
    return true;
  }

 private:
  std::map<std::string, std::string> vars_;
};

// Gives each test its own home directory inside a temporary folder, which ScopedTempDir deletes
// when the fixture is destroyed.
class XdgUtilTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_dir_.CreateUniqueTempDir());
    home_ = temp_dir_.GetPath().Append("home");
    // The directory is created before the override is installed, so DIR_HOME refers to a real
    // folder from the start.
    ASSERT_TRUE(CreateDirectory(home_));
    ASSERT_TRUE(PathService::Override(DIR_HOME, home_));
  }
  // The override is process-wide, so it has to be removed or later tests would see a home
  // directory that has been deleted.
  void TearDown() override { PathService::RemoveOverrideForTests(DIR_HOME); }

  ScopedTempDir temp_dir_;
  FilePath home_;
};

TEST_F(XdgUtilTest, GetXDGDirectory) {
  FakeEnvironment env({{"XDG_CONFIG_HOME", "/etc/me//"},
                       {"XDG_CACHE_HOME", "cache"},
                       {"XDG_DATA_HOME", ""}});
  // An absolute value wins over the fallback and loses its trailing slashes.
  EXPECT_EQ(FilePath("/etc/me"),
            GetXDGDirectory(&env, kXdgConfigHomeEnvVar, kDotConfigDir));
  // Relative and empty values are ignored.
  EXPECT_EQ(home_.Append(".cache"),
            GetXDGDirectory(&env, kXdgCacheHomeEnvVar, kDotCacheDir));
  // The fallback may have several components; here the variable is set but empty, which is not an
  // absolute path.
  EXPECT_EQ(home_.Append(".local/share"),
            GetXDGDirectory(&env, kXdgDataHomeEnvVar, ".local/share"));
  EXPECT_EQ(home_.Append(".x"), GetXDGDirectory(&env, "UNSET_VAR", ".x"));
}

TEST_F(XdgUtilTest, GetXDGUserDirectory) {
  // Placed beside home rather than in it, so a lookup that ignored XDG_CONFIG_HOME and read
  // <home>/.config would miss the file and fail the cases below.
  const FilePath config = temp_dir_.GetPath().Append("config");
  ASSERT_TRUE(CreateDirectory(config));
  FakeEnvironment env({{"XDG_CONFIG_HOME", config.value()}});

  // No user-dirs.dirs at all.
  EXPECT_EQ(home_.Append("Desktop"),
            GetXDGUserDirectory(&env, "DESKTOP", "Desktop"));

  // Each line exercises one parser rule: blanks around the name and '=', escaped quotes, a
  // relative value, a name that merely begins with $HOME, a missing closing quote and a repeated
  // key. The last line must not replace DESKTOP, although its name starts with the same text.
  ASSERT_TRUE(WriteFile(config.Append("user-dirs.dirs"),
                        "# written by xdg-user-dirs-update\n"
                        "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                        "XDG_DOWNLOAD_DIR=\"/data/downloads/\"\n"
                        "  XDG_MUSIC_DIR = \"$HOME/My \\\"Music\\\"\"\n"
                        "XDG_VIDEOS_DIR=\"videos\"\n"
                        "XDG_PICTURES_DIR=\"$HOMEPICS\"\n"
                        "XDG_TEMPLATES_DIR=\"$HOME/\"\n"
                        "XDG_PUBLICSHARE_DIR=\"$HOME/unterminated\n"
                        "XDG_DOCUMENTS_DIR=\"$HOME/Old\"\n"
                        "XDG_DOCUMENTS_DIR=\"$HOME/New\"\n"
                        "XDG_DESKTOP_DIRX=\"/wrong\"\n"));
  // Fallbacks differ from the configured folders, for example "Desktop" against "Bureau", so a
  // result shows whether the file or the fallback supplied it.
  const struct {
    const char* name;
    const char* fallback;
    FilePath expected;
  } kCases[] = {
      {"DESKTOP", "Desktop", home_.Append("Bureau")},
      {"DOWNLOAD", "Downloads", FilePath("/data/downloads")},
      {"MUSIC", "Music", home_.Append("My \"Music\"")},
      // Neither absolute nor relative to $HOME: invalid, fall back.
      {"VIDEOS", "Videos", home_.Append("Videos")},
      {"PICTURES", "Pictures", home_.Append("Pictures")},
      // "$HOME" alone means the directory is disabled: home itself.
      {"TEMPLATES", "Templates", home_},
      {"PUBLICSHARE", "Public", home_.Append("Public")},
      // The last assignment wins.
      {"DOCUMENTS", "Documents", home_.Append("New")},
      {"NOT_LISTED", "Elsewhere", home_.Append("Elsewhere")},
  };
  for (const auto& c : kCases) {
    // Names the failing row, since all rows share one expectation.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, GetXDGUserDirectory(&env, c.name, c.fallback));
  }
}

TEST(XdgDesktopTest, GetDesktopEnvironment) {
  // Rows follow the order of the checks: XDG_CURRENT_DESKTOP first, then DESKTOP_SESSION, then the
  // oldest variables. Rows with two variables show either how the second refines the first or that
  // an unknown value passes the decision on.
  const struct {
    std::map<std::string, std::string> vars;
    DesktopEnvironment expected;
  } kCases[] = {
      {{}, DESKTOP_ENVIRONMENT_OTHER},
      {{{"XDG_CURRENT_DESKTOP", "GNOME"}}, DESKTOP_ENVIRONMENT_GNOME},
      {{{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}}, DESKTOP_ENVIRONMENT_GNOME},
      {{{"XDG_CURRENT_DESKTOP", "Unity"}}, DESKTOP_ENVIRONMENT_UNITY},
      {{{"XDG_CURRENT_DESKTOP", "Unity"},
        {"DESKTOP_SESSION", "gnome-fallback-compiz"}},
       DESKTOP_ENVIRONMENT_GNOME},
      {{{"XDG_CURRENT_DESKTOP", "KDE"}}, DESKTOP_ENVIRONMENT_KDE4},
      {{{"XDG_CURRENT_DESKTOP", "KDE"}, {"KDE_SESSION_VERSION", "5"}},
       DESKTOP_ENVIRONMENT_KDE5},
      {{{"XDG_CURRENT_DESKTOP", "KDE"}, {"KDE_SESSION_VERSION", "6"}},
       DESKTOP_ENVIRONMENT_KDE6},
      {{{"XDG_CURRENT_DESKTOP", "X-Cinnamon"}}, DESKTOP_ENVIRONMENT_CINNAMON},
      {{{"XDG_CURRENT_DESKTOP", "XFCE"}}, DESKTOP_ENVIRONMENT_XFCE},
      {{{"XDG_CURRENT_DESKTOP", "Pantheon"}}, DESKTOP_ENVIRONMENT_PANTHEON},
      {{{"XDG_CURRENT_DESKTOP", "Deepin"}}, DESKTOP_ENVIRONMENT_DEEPIN},
      {{{"XDG_CURRENT_DESKTOP", "UKUI"}}, DESKTOP_ENVIRONMENT_UKUI},
      {{{"XDG_CURRENT_DESKTOP", "LXQt"}}, DESKTOP_ENVIRONMENT_LXQT},
      // The first known entry of the list decides.
      {{{"XDG_CURRENT_DESKTOP", "Foo: XFCE :GNOME"}}, DESKTOP_ENVIRONMENT_XFCE},
      // Unknown desktop: fall through to the older variables.
      {{{"XDG_CURRENT_DESKTOP", "Foo"}, {"DESKTOP_SESSION", "mate"}},
       DESKTOP_ENVIRONMENT_GNOME},
      {{{"DESKTOP_SESSION", "kde"}}, DESKTOP_ENVIRONMENT_KDE3},
      {{{"DESKTOP_SESSION", "kde"}, {"KDE_SESSION_VERSION", "4"}},
       DESKTOP_ENVIRONMENT_KDE4},
      {{{"DESKTOP_SESSION", "xubuntu"}}, DESKTOP_ENVIRONMENT_XFCE},
      {{{"DESKTOP_SESSION", "default"}, {"GNOME_DESKTOP_SESSION_ID", "x"}},
       DESKTOP_ENVIRONMENT_GNOME},
      {{{"KDE_FULL_SESSION", "true"}}, DESKTOP_ENVIRONMENT_KDE3},
  };
  for (const auto& c : kCases) {
    // A new environment per row keeps variables of one case from leaking into the next.
    FakeEnvironment env(c.vars);
    const DesktopEnvironment actual = GetDesktopEnvironment(&env);
    // On failure this prints the value of the first variable in key order, because std::map is
    // sorted; the empty row has no first element and needs its own text.
    EXPECT_EQ(c.expected, actual)
        << (c.vars.empty() ? "(empty)" : c.vars.begin()->second);
  }
  // A null environment is allowed and counts as an unknown desktop.
  EXPECT_EQ(DESKTOP_ENVIRONMENT_OTHER, GetDesktopEnvironment(nullptr));
  EXPECT_STREQ("kde5", GetDesktopEnvironmentName(DESKTOP_ENVIRONMENT_KDE5));
  // Compares pointers, as OTHER has no name and returns null rather than a string.
  EXPECT_EQ(nullptr, GetDesktopEnvironmentName(DESKTOP_ENVIRONMENT_OTHER));
}

TEST(XdgDesktopTest, GetSessionType) {
  // The rows include upper case and surrounding blanks, which must be normalized before matching,
  // and an unlisted value, which must give kOther rather than kUnset.
  const struct {
    const char* value;  // Null: unset.
    SessionType expected;
  } kCases[] = {
      {nullptr, SessionType::kUnset},
      {"wayland", SessionType::kWayland},
      {"X11", SessionType::kX11},
      {" tty ", SessionType::kTty},
      {"mir", SessionType::kMir},
      {"unspecified", SessionType::kUnspecified},
      {"weird", SessionType::kOther},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    FakeEnvironment env;
    // Skipping SetVar for the null row leaves the variable truly unset; storing an empty string
    // instead would test kOther.
    if (c.value)
      env.SetVar(kXdgSessionTypeEnvVar, c.value);
    EXPECT_EQ(c.expected, GetSessionType(env));
  }
}

}  // namespace
}  // namespace nix
}  // namespace base
