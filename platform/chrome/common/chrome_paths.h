#ifndef CHROME_COMMON_CHROME_PATHS_H_
#define CHROME_COMMON_CHROME_PATHS_H_

#include "base/files/file_path.h"

// Path keys of the browser layer, served through base::PathService once
// RegisterPathProvider() has run. Embedders may register a newer provider
// that answers some of these keys first.
namespace chrome {

inline constexpr int PATH_START = 1000;

// The log directory. On Linux logs live in the user-data directory, so this
// is whatever DIR_USER_DATA resolves to (overrides included).
inline constexpr int DIR_LOGS = PATH_START;  // 1000
// The profile root. Default: "kestrune" inside $XDG_CONFIG_HOME (or
// ~/.config), created 0700 when missing.
inline constexpr int DIR_USER_DATA = 1001;
// Spell-check dictionaries: "Dictionaries" inside DIR_USER_DATA, created
// when missing.
inline constexpr int DIR_APP_DICTIONARIES = 1005;
// The user's own directories as the XDG user-dirs configuration names them
// ($XDG_CONFIG_HOME/user-dirs.dirs), else the usual folder in the home
// directory. Never created.
inline constexpr int DIR_USER_DOCUMENTS = 1006;
inline constexpr int DIR_USER_MUSIC = 1007;
inline constexpr int DIR_USER_PICTURES = 1008;
inline constexpr int DIR_USER_VIDEOS = 1009;
inline constexpr int DIR_DEFAULT_DOWNLOADS = 1010;

inline constexpr int PATH_END = 1032;

// The per-user cache directory ($XDG_CACHE_HOME, else ~/.cache) under the
// engine's number for it, the first key of the engine's POSIX range. Our
// base layer serves the same directory as base::DIR_CACHE under a different
// number; RegisterPathProvider() makes it reachable as 401 as well, which is
// the number the framework's path names ("cache") are defined against. An
// override of 401 does not affect base::DIR_CACHE.
inline constexpr int DIR_POSIX_CACHE = 401;

// Registers the provider for [PATH_START, PATH_END) and for DIR_POSIX_CACHE.
// Calling it again does nothing.
void RegisterPathProvider();

// The provider itself, for callers that want the browser layer's default
// for a key without any newer provider in the way. Returns false for keys
// it does not serve and when a directory it must create cannot be created.
bool PathProvider(int key, base::FilePath* result);

}  // namespace chrome

#endif  // CHROME_COMMON_CHROME_PATHS_H_
