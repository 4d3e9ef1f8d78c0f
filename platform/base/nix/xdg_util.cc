/*
 * Works out where a user's configuration and personal folders live, and which desktop and session
 * type are running, from environment variables and the user-dirs.dirs file. GetXDGUserDirectory
 * uses GetXDGDirectory to locate that file, passes its lines to ParseUserDirsLine and falls back
 * to a folder under home when no line yields a path. Desktop detection tries newer variables
 * before older ones, so the order of the checks decides the answer when several are set. Nothing
 * is cached here; a later call reads its inputs again.
 */
#include "base/nix/xdg_util.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/base_paths.h"
#include "base/environment.h"
#include "base/files/file_util.h"
#include "base/path_service.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"

namespace base {
namespace nix {

namespace {

constexpr char kUserDirsFile[] = "user-dirs.dirs";
// user-dirs.dirs is a few hundred bytes; anything huge is not one.
constexpr size_t kMaxUserDirsFileSize = 1 << 20;

// Asks PathService first, so that an override of DIR_HOME, such as the one the unit tests install,
// redirects the lookups in this file. GetHomeDir steps in when PathService has no answer.
FilePath GetHome() {
  FilePath home;
  if (!PathService::Get(DIR_HOME, &home))
    home = GetHomeDir();
  return home;
}

// Parses one line of user-dirs.dirs. Lines look like
//   XDG_DESKTOP_DIR="$HOME/Desktop"
// and the value must start with "$HOME" or "/". Returns the path if the
// line sets XDG_<dir_name>_DIR.
std::optional<FilePath> ParseUserDirsLine(std::string_view line,
                                          std::string_view dir_name,
                                          const FilePath& home) {
  line = TrimWhitespaceASCII(line, TRIM_LEADING);
  const std::string key = "XDG_" + std::string(dir_name) + "_DIR";
  if (!StartsWith(line, key))
    return std::nullopt;
  line.remove_prefix(key.size());
  line = TrimWhitespaceASCII(line, TRIM_LEADING);
  // The prefix test alone would also accept XDG_DESKTOP_DIRX for "DESKTOP". Requiring '=' as the
  // next non-blank character rejects such longer names.
  if (line.empty() || line[0] != '=')
    return std::nullopt;
  line.remove_prefix(1);
  line = TrimWhitespaceASCII(line, TRIM_LEADING);
  if (line.empty() || line[0] != '"')
    return std::nullopt;
  line.remove_prefix(1);

  // Built up as a copy rather than a view into the line, because dropping backslashes changes the
  // text.
  std::string value;
  bool relative_to_home = false;
  if (StartsWith(line, "$HOME")) {
    // Skips the five characters of "$HOME", so "$HOME/Bureau" leaves "/Bureau" followed by the
    // closing quote.
    line.remove_prefix(5);
    if (!line.empty() && line[0] != '/' && line[0] != '"')
      return std::nullopt;  // "$HOMEFOO" is not a reference to $HOME.
    relative_to_home = true;
  } else if (line.empty() || line[0] != '/') {
    // Rejects relative values such as "videos" as well as a line that ends right after the opening
    // quote.
    return std::nullopt;
  }

  bool closed = false;
  // Copies up to the first unescaped quote; whatever follows that quote on the line is ignored.
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') {
      closed = true;
      break;
    }
    // A backslash makes the next character literal, so \" adds a quote to the value instead of
    // ending it. The bounds check keeps a backslash at the very end of the line from reading past
    // it.
    if (c == '\\' && i + 1 < line.size())
      c = line[++i];
    value.push_back(c);
  }
  if (!closed)
    return std::nullopt;

  if (!relative_to_home)
    return FilePath(value);
  // "$HOME" or "$HOME/" disables the directory; the user dirs tools then
  // use the home directory itself.
  std::string_view relative = TrimString(value, "/", TRIM_LEADING);
  if (relative.empty())
    return home;
  // The leading slashes are gone by now, which matters because Append expects a relative path:
  // "/Bureau" became "Bureau" and gives <home>/Bureau.
  return home.Append(relative);
}

}  // namespace

FilePath GetXDGDirectory(Environment* env,
                         const char* env_name,
                         const char* fallback_dir) {
  std::string env_value;
  FilePath path;
  // A null env or env_name, an unset variable and an empty or relative value all end in the
  // fallback branch. The null tests have to come before GetVar, which uses both pointers.
  if (env && env_name && env->GetVar(env_name, &env_value) &&
      FilePath(env_value).IsAbsolute()) {
    path = FilePath(env_value);
  } else {
    path = GetHome().Append(fallback_dir ? fallback_dir : "");
  }
  // Applies to both branches, so "/etc/me//" is returned as "/etc/me" and results compare equal
  // however they were spelled.
  return path.StripTrailingSeparators();
}

FilePath GetXDGUserDirectory(const char* dir_name, const char* fallback_dir) {
  // The environment lives until the return below, which is long enough because the result is a
  // FilePath by value.
  std::unique_ptr<Environment> env(Environment::Create());
  return GetXDGUserDirectory(env.get(), dir_name, fallback_dir);
}

FilePath GetXDGUserDirectory(Environment* env,
                             const char* dir_name,
                             const char* fallback_dir) {
  const FilePath home = GetHome();
  // A null or empty name skips the file and goes straight to the fallback.
  if (dir_name && *dir_name) {
    const FilePath config_file =
        GetXDGDirectory(env, kXdgConfigHomeEnvVar, kDotConfigDir)
            .Append(kUserDirsFile);
    std::string contents;
    // A file that is absent, unreadable or over the size limit makes the read fail, and the
    // fallback is used instead of a partial parse.
    if (ReadFileToStringWithMaxSize(config_file, &contents,
                                    kMaxUserDirsFileSize)) {
      std::optional<FilePath> found;
      // The last assignment wins, as when the file is sourced by a shell.
      for (std::string_view line : SplitStringPiece(
               contents, "\n", KEEP_WHITESPACE, SPLIT_WANT_NONEMPTY)) {
        // A line that does not parse leaves an earlier match in place, so a malformed later
        // assignment does not cancel a valid one.
        if (std::optional<FilePath> parsed =
                ParseUserDirsLine(line, dir_name, home)) {
          found = parsed;
        }
      }
      if (found && !found->empty())
        return found->StripTrailingSeparators();
    }
  }
  return home.Append(fallback_dir ? fallback_dir : "")
      .StripTrailingSeparators();
}

DesktopEnvironment GetDesktopEnvironment(Environment* env) {
  if (!env)
    return DESKTOP_ENVIRONMENT_OTHER;

  std::string xdg_current_desktop;
  if (env->GetVar(kXdgCurrentDesktopEnvVar, &xdg_current_desktop)) {
    // Entries are compared exactly, including case, from left to right, and unknown ones are
    // skipped: "ubuntu:GNOME" yields GNOME. If none is known, control falls out of the block to
    // DESKTOP_SESSION.
    for (std::string_view value : SplitStringPiece(
             xdg_current_desktop, ":", TRIM_WHITESPACE, SPLIT_WANT_NONEMPTY)) {
      if (value == "Unity") {
        // GNOME fallback sessions also announce themselves as Unity.
        std::string desktop_session;
        if (env->GetVar(kDesktopSessionEnvVar, &desktop_session) &&
            desktop_session.find("gnome-fallback") != std::string::npos) {
          return DESKTOP_ENVIRONMENT_GNOME;
        }
        return DESKTOP_ENVIRONMENT_UNITY;
      }
      if (value == "Deepin")
        return DESKTOP_ENVIRONMENT_DEEPIN;
      if (value == "GNOME")
        return DESKTOP_ENVIRONMENT_GNOME;
      if (value == "X-Cinnamon")
        return DESKTOP_ENVIRONMENT_CINNAMON;
      if (value == "KDE") {
        std::string kde_session;
        if (env->GetVar(kKDESessionEnvVar, &kde_session)) {
          if (kde_session == "5")
            return DESKTOP_ENVIRONMENT_KDE5;
          if (kde_session == "6")
            return DESKTOP_ENVIRONMENT_KDE6;
        }
        // Reached when the version is unset or is neither "5" nor "6".
        return DESKTOP_ENVIRONMENT_KDE4;
      }
      if (value == "Pantheon")
        return DESKTOP_ENVIRONMENT_PANTHEON;
      if (value == "XFCE")
        return DESKTOP_ENVIRONMENT_XFCE;
      if (value == "UKUI")
        return DESKTOP_ENVIRONMENT_UKUI;
      if (value == "LXQt")
        return DESKTOP_ENVIRONMENT_LXQT;
    }
  }

  // The older convention.
  std::string desktop_session;
  // Unlike the list above, this is a single session name. An unrecognized one, such as "default",
  // falls through to the variables below.
  if (env->GetVar(kDesktopSessionEnvVar, &desktop_session)) {
    if (desktop_session == "deepin")
      return DESKTOP_ENVIRONMENT_DEEPIN;
    if (desktop_session == "gnome" || desktop_session == "mate")
      return DESKTOP_ENVIRONMENT_GNOME;
    if (desktop_session == "kde4" || desktop_session == "kde-plasma")
      return DESKTOP_ENVIRONMENT_KDE4;
    if (desktop_session == "kde") {
      // Newer KDE 4 sessions also say "kde"; they set the version.
      if (env->HasVar(kKDESessionEnvVar))
        return DESKTOP_ENVIRONMENT_KDE4;
      return DESKTOP_ENVIRONMENT_KDE3;
    }
    // A substring match, so variants such as "xfce4" count too.
    if (desktop_session.find("xfce") != std::string::npos ||
        desktop_session == "xubuntu") {
      return DESKTOP_ENVIRONMENT_XFCE;
    }
    if (desktop_session == "ukui")
      return DESKTOP_ENVIRONMENT_UKUI;
  }

  // Older still; helps when DESKTOP_SESSION is "default".
  if (env->HasVar("GNOME_DESKTOP_SESSION_ID"))
    return DESKTOP_ENVIRONMENT_GNOME;
  // What counts is that the variable exists, not its value; the version variable then separates
  // KDE 4 from KDE 3.
  if (env->HasVar("KDE_FULL_SESSION")) {
    if (env->HasVar(kKDESessionEnvVar))
      return DESKTOP_ENVIRONMENT_KDE4;
    return DESKTOP_ENVIRONMENT_KDE3;
  }
  return DESKTOP_ENVIRONMENT_OTHER;
}

// The names are string literals, so callers must not free them. The switch has no default, which
// lets compilers warn when a new enumerator is not handled.
const char* GetDesktopEnvironmentName(DesktopEnvironment env) {
  switch (env) {
    case DESKTOP_ENVIRONMENT_OTHER:
      return nullptr;
    case DESKTOP_ENVIRONMENT_CINNAMON:
      return "cinnamon";
    case DESKTOP_ENVIRONMENT_DEEPIN:
      return "deepin";
    case DESKTOP_ENVIRONMENT_GNOME:
      return "gnome";
    case DESKTOP_ENVIRONMENT_KDE3:
      return "kde3";
    case DESKTOP_ENVIRONMENT_KDE4:
      return "kde4";
    case DESKTOP_ENVIRONMENT_KDE5:
      return "kde5";
    case DESKTOP_ENVIRONMENT_KDE6:
      return "kde6";
    case DESKTOP_ENVIRONMENT_PANTHEON:
      return "pantheon";
    case DESKTOP_ENVIRONMENT_UKUI:
      return "ukui";
    case DESKTOP_ENVIRONMENT_UNITY:
      return "unity";
    case DESKTOP_ENVIRONMENT_XFCE:
      return "xfce4";
    case DESKTOP_ENVIRONMENT_LXQT:
      return "lxqt";
  }
  // Reached for a value that matches no enumerator, for instance one cast from an integer.
  return nullptr;
}

const char* GetDesktopEnvironmentName(Environment* env) {
  return GetDesktopEnvironmentName(GetDesktopEnvironment(env));
}

// Blanks around the value and its case are ignored, so " tty " gives kTty and "X11" gives kX11. A
// variable that is set but blank gives kOther, not kUnset.
SessionType GetSessionType(Environment& env) {
  std::string session_type;
  if (!env.GetVar(kXdgSessionTypeEnvVar, &session_type))
    return SessionType::kUnset;
  const std::string lowered =
      ToLowerASCII(TrimWhitespaceASCII(session_type, TRIM_ALL));
  if (lowered == "wayland")
    return SessionType::kWayland;
  if (lowered == "x11")
    return SessionType::kX11;
  if (lowered == "tty")
    return SessionType::kTty;
  if (lowered == "mir")
    return SessionType::kMir;
  if (lowered == "unspecified")
    return SessionType::kUnspecified;
  return SessionType::kOther;
}

}  // namespace nix
}  // namespace base
