/*
 * Checks the display-backend choice, the Wayland probe and the key-store configuration against
 * tables of cases. Each case gets its own FakeEnvironment, so the variables of the machine running
 * the tests play no part. DetectOzonePlatformTest adds real temporary directories, because
 * HasWaylandDisplay() follows XDG_RUNTIME_DIR to the file system. ConfigureOSCrypt() changes
 * process-wide OSCrypt state, so its test reads the configuration back from there and clears it at
 * the end.
 */
#include "shell/browser/kestrune_browser_main_parts_linux.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/command_line.h"
#include "base/environment.h"
#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/logging.h"
#include "components/os_crypt/sync/os_crypt.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "shell/common/vyrk/test_support/scoped_log_capture.h"

namespace kestrune {
namespace {

using LogCapture = vyrk::test::ScopedLogCapture;

// Repeats the text of the implementation, whose constants are local to its own file; a change of
// wording there makes these tests fail.
constexpr char kNoWaylandServer[] =
    "No Wayland server is available. Falling back to X11.";
// The comparison is exact, down to the two spaces after "session.".
constexpr char kNotWaylandSession[] =
    "This is not a Wayland session.  Falling back to X11. If you need to run "
    "Chrome on Wayland using some embedded compositor, e. g., Weston, please "
    "specify Wayland as your preferred Ozone platform, or use "
    "--ozone-platform=wayland.";

// An environment that holds exactly the variables it is given.
class FakeEnvironment : public base::Environment {
 public:
  explicit FakeEnvironment(std::map<std::string, std::string> vars)
      : vars_(std::move(vars)) {}

  // A missing name returns false and leaves `result` untouched, while a variable set to "" returns
  // true. The startup id test depends on that difference.
  bool GetVar(std::string_view name, std::string* result) override {
    auto it = vars_.find(std::string(name));
    if (it == vars_.end())
      return false;
    *result = it->second;
    return true;
  }
  bool SetVar(std::string_view name, const std::string& value) override {
    vars_[std::string(name)] = value;
    return true;
  }
  // Succeeds for an absent name as well.
  bool UnSetVar(std::string_view name) override {
    vars_.erase(std::string(name));
    return true;
  }

 private:
  std::map<std::string, std::string> vars_;
};

// XDG_RUNTIME_DIR for a case: none, an empty directory, or one with a
// "wayland-0" entry.
enum class RuntimeDir { kUnset, kEmpty, kWithWayland0 };

// Owns two directories for the length of one test: one stays empty, the other holds a "wayland-0"
// entry. The fixture is built anew for each test, so no entry carries over.
class DetectOzonePlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(empty_dir_.CreateUniqueTempDir());
    ASSERT_TRUE(wayland_dir_.CreateUniqueTempDir());
    // An empty regular file is enough, since HasWaylandDisplay() asks only whether the path exists
    // and not whether it is a socket.
    ASSERT_TRUE(
        base::WriteFile(wayland_dir_.GetPath().Append("wayland-0"), ""));
  }

  // Overwrites XDG_RUNTIME_DIR in `env`, except that kUnset leaves the map as it is. A case can
  // therefore combine kUnset with a value of its own, as the one with an empty XDG_RUNTIME_DIR
  // does.
  void AddRuntimeDir(RuntimeDir dir, std::map<std::string, std::string>* env) {
    switch (dir) {
      case RuntimeDir::kUnset:
        break;
      case RuntimeDir::kEmpty:
        (*env)["XDG_RUNTIME_DIR"] = empty_dir_.GetPath().value();
        break;
      case RuntimeDir::kWithWayland0:
        (*env)["XDG_RUNTIME_DIR"] = wayland_dir_.GetPath().value();
        break;
    }
  }

  base::ScopedTempDir empty_dir_;
  base::ScopedTempDir wayland_dir_;
};

// Every "--ozone-platform" element of the command line.
std::vector<std::string> OzonePlatformSwitches(const base::CommandLine& cl) {
  // Collects from the raw argv because GetSwitchValueASCII() gives a single value even when a
  // switch was appended twice.
  std::vector<std::string> found;
  for (const std::string& arg : cl.argv()) {
    // The "=" keeps out "--ozone-platform-hint=...", which begins with "--ozone-platform" too; the
    // second comparison catches the switch without a value.
    if (arg.rfind("--ozone-platform=", 0) == 0 || arg == "--ozone-platform")
      found.push_back(arg);
  }
  return found;
}

TEST_F(DetectOzonePlatformTest, ChoosesTheBackendFromHintSessionAndDisplay) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    RuntimeDir runtime_dir;
    // Null: no backend is recorded.
    const char* backend;
    // Null: nothing may be logged at all.
    const char* warning;
  };
  // As an example, "wayland with an empty runtime directory" has no XDG_SESSION_TYPE, so the
  // session check fails; WAYLAND_DISPLAY is unset and the directory has no "wayland-0", so the
  // probe fails too and the result is "x11" with one warning. With kWithWayland0 the same hint
  // gives "wayland" and no warning. The "auto" case that has both WAYLAND_DISPLAY and the entry
  // still ends at "x11", because that hint never reaches the probe.
  const Case cases[] = {
      {"no hint",
       {},
       {{"XDG_SESSION_TYPE", "wayland"}},
       RuntimeDir::kUnset,
       nullptr,
       nullptr},
      {"an explicit backend wins over the hint",
       {"--ozone-platform=x11", "--ozone-platform-hint=wayland"},
       {{"XDG_SESSION_TYPE", "wayland"}},
       RuntimeDir::kUnset,
       "x11",
       nullptr},
      {"wayland in a wayland session",
       {"--ozone-platform-hint=wayland"},
       {{"XDG_SESSION_TYPE", "wayland"}},
       RuntimeDir::kUnset,
       "wayland",
       nullptr},
      {"wayland with a compositor outside a wayland session",
       {"--ozone-platform-hint=wayland"},
       {{"XDG_SESSION_TYPE", "x11"}, {"WAYLAND_DISPLAY", "wayland-1"}},
       RuntimeDir::kUnset,
       "wayland",
       nullptr},
      {"wayland with a wayland-0 socket in the runtime directory",
       {"--ozone-platform-hint=wayland"},
       {},
       RuntimeDir::kWithWayland0,
       "wayland",
       nullptr},
      {"wayland with an empty runtime directory",
       {"--ozone-platform-hint=wayland"},
       {},
       RuntimeDir::kEmpty,
       "x11",
       kNoWaylandServer},
      {"wayland with an empty WAYLAND_DISPLAY and no runtime directory",
       {"--ozone-platform-hint=wayland"},
       {{"WAYLAND_DISPLAY", ""}},
       RuntimeDir::kUnset,
       "x11",
       kNoWaylandServer},
      {"auto in a wayland session",
       {"--ozone-platform-hint=auto"},
       {{"XDG_SESSION_TYPE", "wayland"}},
       RuntimeDir::kUnset,
       "wayland",
       nullptr},
      {"auto only trusts the session type",
       {"--ozone-platform-hint=auto"},
       {{"WAYLAND_DISPLAY", "wayland-0"}},
       RuntimeDir::kWithWayland0,
       "x11",
       kNotWaylandSession},
      {"the session type is compared exactly",
       {"--ozone-platform-hint=auto"},
       {{"XDG_SESSION_TYPE", "Wayland"}},
       RuntimeDir::kUnset,
       "x11",
       kNotWaylandSession},
      {"x11",
       {"--ozone-platform-hint=x11"},
       {{"XDG_SESSION_TYPE", "wayland"}},
       RuntimeDir::kUnset,
       "x11",
       nullptr},
      {"other names pass through unchanged",
       {"--ozone-platform-hint=Wayland"},
       {{"XDG_SESSION_TYPE", "wayland"}},
       RuntimeDir::kUnset,
       "Wayland",
       nullptr},
      {"the variable stands in for the switch",
       {},
       {{"KESTRUNE_OZONE_PLATFORM_HINT", "wayland"},
        {"XDG_SESSION_TYPE", "wayland"}},
       RuntimeDir::kUnset,
       "wayland",
       nullptr},
      {"the switch wins over the variable",
       {"--ozone-platform-hint=x11"},
       {{"KESTRUNE_OZONE_PLATFORM_HINT", "wayland"},
        {"XDG_SESSION_TYPE", "wayland"}},
       RuntimeDir::kUnset,
       "x11",
       nullptr},
      {"an empty switch falls back to the variable",
       {"--ozone-platform-hint="},
       {{"KESTRUNE_OZONE_PLATFORM_HINT", "auto"}},
       RuntimeDir::kUnset,
       "x11",
       kNotWaylandSession},
      {"an empty variable is no hint",
       {},
       {{"KESTRUNE_OZONE_PLATFORM_HINT", ""}},
       RuntimeDir::kUnset,
       nullptr,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Copied because the table is const and the directory's path has to be added.
    std::map<std::string, std::string> vars = c.env;
    AddRuntimeDir(c.runtime_dir, &vars);
    FakeEnvironment env(vars);
    // CommandLine takes the first element as the program name, so without it the first switch of a
    // case would be lost.
    std::vector<std::string> argv = {"kestrune"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // Built afresh for each case: DetectOzonePlatform() appends to it, and an "ozone-platform"
    // left from one case would override the hint of the next.
    base::CommandLine command_line(argv);

    LogCapture logs;
    DetectOzonePlatform(&command_line, &env);
    std::vector<LogCapture::Message> messages = logs.Take();

    if (c.backend) {
      // Recorded once, never added next to an explicit one.
      EXPECT_THAT(
          OzonePlatformSwitches(command_line),
          ::testing::ElementsAre(std::string("--ozone-platform=") + c.backend));
    } else {
      EXPECT_FALSE(command_line.HasSwitch("ozone-platform"));
    }
    if (c.warning) {
      // An assertion rather than an expectation, since messages[0] is read next and must exist.
      // Exactly one message also rules out both warnings being logged for one hint.
      ASSERT_EQ(1u, messages.size());
      EXPECT_EQ(logging::LOGGING_WARNING, messages[0].severity);
      EXPECT_EQ(c.warning, messages[0].text);
    } else {
      EXPECT_TRUE(messages.empty());
    }
    // No case sets DESKTOP_STARTUP_ID, so the switch must be absent, not merely empty.
    EXPECT_FALSE(command_line.HasSwitch("desktop-startup-id"));
  }
}

TEST_F(DetectOzonePlatformTest, ForwardsTheDesktopStartupIdWhenSet) {
  struct Case {
    std::vector<std::string> args;
    // nullopt leaves the variable unset, while "" sets it to an empty value.
    std::optional<std::string> startup_id;
  };
  const Case cases[] = {
      {{}, "host;12345;0"},
      // Set but empty still counts.
      {{}, ""},
      // Forwarded whatever happens to the backend.
      {{"--ozone-platform=x11"}, "id-2"},
      {{"--ozone-platform-hint=x11"}, "id-3"},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startup_id.value_or("(unset)"));
    std::map<std::string, std::string> vars;
    if (c.startup_id)
      vars["DESKTOP_STARTUP_ID"] = *c.startup_id;
    FakeEnvironment env(vars);
    std::vector<std::string> argv = {"kestrune"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    base::CommandLine command_line(argv);

    DetectOzonePlatform(&command_line, &env);

    // Presence is checked apart from the value because GetSwitchValueASCII() returns "" for a
    // missing switch as well. For the id "" only this check shows that it was forwarded.
    EXPECT_EQ(c.startup_id.has_value(),
              command_line.HasSwitch("desktop-startup-id"));
    if (c.startup_id) {
      EXPECT_EQ(*c.startup_id,
                command_line.GetSwitchValueASCII("desktop-startup-id"));
    }
  }
}

// Tests the probe without a hint or session type. The first case pairs WAYLAND_DISPLAY=wayland-5
// with an empty directory, which shows that the variable alone is enough.
TEST_F(DetectOzonePlatformTest, HasWaylandDisplay) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    RuntimeDir runtime_dir;
    bool expected;
  };
  const Case cases[] = {
      {"WAYLAND_DISPLAY set",
       {{"WAYLAND_DISPLAY", "wayland-5"}},
       RuntimeDir::kEmpty,
       true},
      {"socket in the runtime directory", {}, RuntimeDir::kWithWayland0, true},
      {"empty WAYLAND_DISPLAY, socket present",
       {{"WAYLAND_DISPLAY", ""}},
       RuntimeDir::kWithWayland0,
       true},
      {"empty runtime directory", {}, RuntimeDir::kEmpty, false},
      {"nothing at all", {}, RuntimeDir::kUnset, false},
      {"empty runtime directory variable",
       {{"XDG_RUNTIME_DIR", ""}},
       RuntimeDir::kUnset,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> vars = c.env;
    AddRuntimeDir(c.runtime_dir, &vars);
    FakeEnvironment env(vars);
    EXPECT_EQ(c.expected, HasWaylandDisplay(&env));
  }
}

TEST(ConfigureOSCryptTest, ConfiguresAndSelectsTheKeyStore) {
  base::ScopedTempDir session_data;
  ASSERT_TRUE(session_data.CreateUniqueTempDir());
  using Backend = os_crypt::SelectedLinuxBackend;
  struct Case {
    std::vector<std::string> switches;
    const char* desktop;
    // Whether the file that stores the choice against a key store exists during the call.
    bool disable_file;
    Backend expected;
  } cases[] = {
      {{}, "GNOME", false, Backend::GNOME_LIBSECRET},
      {{}, "LXQt", false, Backend::BASIC_TEXT},
      {{"--password-store=kwallet5"}, "GNOME", false, Backend::KWALLET5},
      // The stored choice counts only when its switch is given.
      {{}, "GNOME", true, Backend::GNOME_LIBSECRET},
      {{"--enable-encryption-selection"}, "GNOME", true, Backend::BASIC_TEXT},
      {{"--enable-encryption-selection"}, "GNOME", false,
       Backend::GNOME_LIBSECRET},
      // A named store wins over the stored choice too.
      {{"--enable-encryption-selection", "--password-store=gnome-libsecret"},
       "XFCE", true, Backend::GNOME_LIBSECRET},
  };
  // The name has to be the one os_crypt looks for in the user data path. With
  // "--enable-encryption-selection" on GNOME, its presence makes use_backend false and the result
  // BASIC_TEXT; under another name the same case would give GNOME_LIBSECRET.
  const base::FilePath disable_file =
      session_data.GetPath().Append("Disable Local Encryption");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.desktop << " " << c.disable_file);
    base::CommandLine::StringVector argv = {"kestrune"};
    argv.insert(argv.end(), c.switches.begin(), c.switches.end());
    const base::CommandLine command_line(argv);
    // Desktop detection sees only this variable, not the session the test runs in.
    FakeEnvironment env(std::map<std::string, std::string>{
        {"XDG_CURRENT_DESKTOP", c.desktop}});
    // The cases share one directory, so a file written earlier must be removed again. Otherwise
    // the GNOME case after the BASIC_TEXT one, with the same switch but no file, would also get
    // BASIC_TEXT.
    if (c.disable_file)
      ASSERT_TRUE(base::WriteFile(disable_file, ""));
    else
      base::DeleteFile(disable_file);

    EXPECT_EQ(c.expected, ConfigureOSCrypt(command_line, &env, "My App",
                                           session_data.GetPath()));
    // ConfigureOSCrypt() returns just the selected backend, so the fields are checked on the
    // object it handed to OSCrypt.
    const os_crypt::Config* config = OSCrypt::GetConfig();
    ASSERT_TRUE(config);
    // The config keeps the raw switch value, not the backend chosen: without the switch it is
    // empty even when GNOME_LIBSECRET was selected.
    EXPECT_EQ(command_line.GetSwitchValueASCII("password-store"),
              config->store);
    EXPECT_EQ("My App", config->product_name);
    EXPECT_EQ("My App", config->application_name);
    EXPECT_EQ(command_line.HasSwitch("enable-encryption-selection"),
              config->should_use_preference);
    EXPECT_EQ(session_data.GetPath(), config->user_data_path);
  }
  // The configuration would otherwise outlive this test and reach later ones in the same process.
  OSCrypt::ClearConfigForTesting();
}

}  // namespace
}  // namespace kestrune
