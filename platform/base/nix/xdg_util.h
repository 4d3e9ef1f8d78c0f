#ifndef BASE_NIX_XDG_UTIL_H_
#define BASE_NIX_XDG_UTIL_H_

#include "base/files/file_path.h"

namespace base {

class Environment;

namespace nix {

inline constexpr char kDotConfigDir[] = ".config";
inline constexpr char kDotCacheDir[] = ".cache";
inline constexpr char kXdgConfigHomeEnvVar[] = "XDG_CONFIG_HOME";
inline constexpr char kXdgCacheHomeEnvVar[] = "XDG_CACHE_HOME";
inline constexpr char kXdgDataHomeEnvVar[] = "XDG_DATA_HOME";
inline constexpr char kXdgCurrentDesktopEnvVar[] = "XDG_CURRENT_DESKTOP";
inline constexpr char kXdgSessionTypeEnvVar[] = "XDG_SESSION_TYPE";
inline constexpr char kDesktopSessionEnvVar[] = "DESKTOP_SESSION";
inline constexpr char kKDESessionEnvVar[] = "KDE_SESSION_VERSION";

// The directory named by `env_name` (e.g. XDG_CONFIG_HOME) if it is set to
// an absolute path, else $HOME/`fallback_dir`. Relative values are ignored,
// as the XDG base directory rules require. Home is PathService's DIR_HOME.
FilePath GetXDGDirectory(Environment* env,
                         const char* env_name,
                         const char* fallback_dir);

// A user directory such as "DESKTOP" or "DOWNLOAD" as configured in
// $XDG_CONFIG_HOME/user-dirs.dirs (XDG_<dir_name>_DIR), else
// $HOME/`fallback_dir`. Reads a file: blocks.
FilePath GetXDGUserDirectory(const char* dir_name, const char* fallback_dir);
// Same, looking up XDG_CONFIG_HOME in `env`.
FilePath GetXDGUserDirectory(Environment* env,
                             const char* dir_name,
                             const char* fallback_dir);

enum DesktopEnvironment {
  DESKTOP_ENVIRONMENT_OTHER,
  DESKTOP_ENVIRONMENT_CINNAMON,
  DESKTOP_ENVIRONMENT_DEEPIN,
  DESKTOP_ENVIRONMENT_GNOME,
  // KDE 3, 4, 5 and 6 differ enough to be told apart.
  DESKTOP_ENVIRONMENT_KDE3,
  DESKTOP_ENVIRONMENT_KDE4,
  DESKTOP_ENVIRONMENT_KDE5,
  DESKTOP_ENVIRONMENT_KDE6,
  DESKTOP_ENVIRONMENT_PANTHEON,
  DESKTOP_ENVIRONMENT_UKUI,
  DESKTOP_ENVIRONMENT_UNITY,
  DESKTOP_ENVIRONMENT_XFCE,
  DESKTOP_ENVIRONMENT_LXQT,
};

// Guesses the desktop from XDG_CURRENT_DESKTOP (a colon-separated list, the
// first known entry wins), then DESKTOP_SESSION, then older variables.
DesktopEnvironment GetDesktopEnvironment(Environment* env);
// A short lowercase name ("gnome", "kde5", ...), or null for OTHER.
const char* GetDesktopEnvironmentName(DesktopEnvironment env);
const char* GetDesktopEnvironmentName(Environment* env);

enum class SessionType {
  kUnset,  // XDG_SESSION_TYPE is not set.
  kOther,  // Set to something not listed here.
  kUnspecified,
  kTty,
  kX11,
  kWayland,
  kMir,
};

// From XDG_SESSION_TYPE, case-insensitively.
SessionType GetSessionType(Environment& env);

}  // namespace nix
}  // namespace base

#endif  // BASE_NIX_XDG_UTIL_H_
