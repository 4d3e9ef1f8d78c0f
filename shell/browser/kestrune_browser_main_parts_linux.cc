/*
 * Settles two things for a browser process on Linux: the display backend, recorded as a
 * command-line switch, and the key store that OSCrypt uses. DetectOzonePlatform() finds a hint and
 * lets ChooseBackend() resolve it from the session type and, for the hint "wayland" alone, from
 * HasWaylandDisplay(). ConfigureOSCrypt() shares no state with that path and leaves its result in
 * OSCrypt's process-wide configuration.
 */
#include "shell/browser/kestrune_browser_main_parts_linux.h"

#include <memory>
#include <string>
#include <utility>

#include "base/command_line.h"
#include "base/environment.h"
#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/nix/xdg_util.h"
#include "components/os_crypt/sync/key_storage_config_linux.h"
#include "components/os_crypt/sync/os_crypt.h"
#include "content/public/common/content_switches.h"
#include "shell/common/kestrune_switches.h"
#include "shell/common/thread_restrictions.h"

namespace kestrune {

namespace {

constexpr char kOzonePlatformHintEnvVar[] = "KESTRUNE_OZONE_PLATFORM_HINT";
constexpr char kWaylandDisplayEnvVar[] = "WAYLAND_DISPLAY";
constexpr char kXdgRuntimeDirEnvVar[] = "XDG_RUNTIME_DIR";
constexpr char kDesktopStartupIdEnvVar[] = "DESKTOP_STARTUP_ID";

constexpr char kPlatformWayland[] = "wayland";
constexpr char kPlatformX11[] = "x11";
constexpr char kHintAuto[] = "auto";

// Users and scripts match these texts; they stay exactly as they are.
constexpr char kNoWaylandServerWarning[] =
    "No Wayland server is available. Falling back to X11.";
constexpr char kNotWaylandSessionWarning[] =
    "This is not a Wayland session.  Falling back to X11. If you need to run "
    "Chrome on Wayland using some embedded compositor, e. g., Weston, please "
    "specify Wayland as your preferred Ozone platform, or use "
    "--ozone-platform=wayland.";

// The session type as the variable says it, compared exactly.
bool IsWaylandSession(base::Environment* env) {
  std::string session_type;
  return env->GetVar(base::nix::kXdgSessionTypeEnvVar, &session_type) &&
         session_type == kPlatformWayland;
}

// Folds an unset variable into an empty one, for callers that treat both alike.
std::string GetVarOrEmpty(base::Environment* env, const char* name) {
  std::string value;
  if (!env->GetVar(name, &value))
    return std::string();
  return value;
}

// Expects a non-empty hint. Outside a Wayland session with WAYLAND_DISPLAY=wayland-1, "wayland"
// stays "wayland", while "auto" becomes "x11" with a warning.
std::string ChooseBackend(const std::string& hint, base::Environment* env) {
  if (hint == kPlatformWayland || hint == kHintAuto) {
    if (IsWaylandSession(env))
      return kPlatformWayland;
    if (hint == kPlatformWayland) {
      if (HasWaylandDisplay(env))
        return kPlatformWayland;
      LOG(WARNING) << kNoWaylandServerWarning;
      return kPlatformX11;
    }
    // "auto" trusts the session type alone.
    LOG(WARNING) << kNotWaylandSessionWarning;
    return kPlatformX11;
  }
  // "x11" and any other name go to the display layer unchanged.
  return hint;
}

}  // namespace

// A non-empty WAYLAND_DISPLAY is believed without looking for its socket, so the file system is
// touched only when that variable is unset or empty.
bool HasWaylandDisplay(base::Environment* env) {
  if (!GetVarOrEmpty(env, kWaylandDisplayEnvVar).empty())
    return true;
  const std::string runtime_dir = GetVarOrEmpty(env, kXdgRuntimeDirEnvVar);
  // With an empty directory the path below would be the relative "wayland-0", looked up in the
  // current directory.
  if (runtime_dir.empty())
    return false;
  ScopedAllowBlockingForKestrune allow_blocking;
  return base::PathExists(base::FilePath(runtime_dir).Append("wayland-0"));
}

void DetectOzonePlatform(base::CommandLine* command_line,
                         base::Environment* env) {
  // The switch counts even with an empty value; no hint is then read and no warning logged.
  if (!command_line->HasSwitch(switches::kOzonePlatform)) {
    std::string hint =
        command_line->GetSwitchValueASCII(switches::kOzonePlatformHint);
    // A missing switch also reads as empty, so "--ozone-platform-hint=" and no switch at all both
    // reach the variable.
    if (hint.empty())
      hint = GetVarOrEmpty(env, kOzonePlatformHintEnvVar);
    if (!hint.empty()) {
      command_line->AppendSwitchASCII(switches::kOzonePlatform,
                                      ChooseBackend(hint, env));
    }
  }

  // GetVar() is used directly because an id that is set but empty is forwarded too;
  // GetVarOrEmpty() would lose that difference.
  std::string startup_id;
  if (env->GetVar(kDesktopStartupIdEnvVar, &startup_id))
    command_line->AppendSwitchASCII(switches::kDesktopStartupId, startup_id);
}

void DetectOzonePlatform() {
  std::unique_ptr<base::Environment> env = base::Environment::Create();
  DetectOzonePlatform(base::CommandLine::ForCurrentProcess(), env.get());
}

os_crypt::SelectedLinuxBackend ConfigureOSCrypt(
    const base::CommandLine& command_line,
    base::Environment* env,
    const std::string& app_name,
    const base::FilePath& session_data) {
  auto config = std::make_unique<os_crypt::Config>();
  config->store = command_line.GetSwitchValueASCII(switches::kPasswordStore);
  config->product_name = app_name;
  config->application_name = app_name;
  config->should_use_preference =
      command_line.HasSwitch(switches::kEnableEncryptionSelection);
  config->user_data_path = session_data;

  // Stays true unless the preference is enabled, so a stored choice has no effect without the
  // switch.
  bool use_backend = true;
  if (config->should_use_preference) {
    ScopedAllowBlockingForKestrune allow_blocking;
    use_backend = os_crypt::GetBackendUse(config->user_data_path);
  }
  // Has to precede SetConfig(): the std::move() there leaves `config` null, and config->store is
  // read here.
  const os_crypt::SelectedLinuxBackend selected = os_crypt::SelectBackend(
      config->store, use_backend, base::nix::GetDesktopEnvironment(env));
  OSCrypt::SetConfig(std::move(config));
  OSCrypt::SetSelectedBackend(selected);
  return selected;
}

}  // namespace kestrune
