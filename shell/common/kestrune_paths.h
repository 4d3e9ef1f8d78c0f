#ifndef SHELL_COMMON_KESTRUNE_PATHS_H_
#define SHELL_COMMON_KESTRUNE_PATHS_H_

#include "base/files/file_path.h"

namespace kestrune {

// The framework's path keys, served by KestrunePathProvider. The names are
// the ones app.getPath() knows them by.
enum {
  PATH_START = 11000,

  DIR_USER_CACHE = PATH_START,  // "userCache": the cache dir + app name.
  DIR_APP_LOGS,                 // "logs": "logs" in the user-data dir.
  DIR_SESSION_DATA,             // "sessionData": the user-data dir.
  DIR_APP_DATA,                 // "appData": $XDG_CONFIG_HOME or ~/.config.
  DIR_CRASH_DUMPS,              // "crashDumps": "Crashpad" in user data.

  PATH_END
};

// The provider behind the keys above. Besides them it answers the browser
// layer's chrome::DIR_USER_DATA (1001: the app name inside DIR_APP_DATA)
// and chrome::DIR_APP_DICTIONARIES (1005: "Dictionaries" in
// DIR_SESSION_DATA) in place of the browser layer's provider. Keys built on
// another key ask the path service for it, so overrides of the base key
// move them. Directories are created when missing (0700), except
// DIR_APP_DATA, which is never touched, and DIR_SESSION_DATA, which is
// 1001's answer as is. Returns false for other keys and when a directory
// cannot be created or the application name cannot name a directory.
bool KestrunePathProvider(int key, base::FilePath* result);

// Registers KestrunePathProvider with base::PathService for
// [PATH_START, PATH_END) and for the two browser-layer keys it answers: the
// path service only asks a provider about keys in the ranges it was
// registered for. Call it after chrome::RegisterPathProvider(), so that it
// is the newer provider for 1001 and 1005. Calling it again does nothing.
void RegisterPathProvider();

}  // namespace kestrune

#endif  // SHELL_COMMON_KESTRUNE_PATHS_H_
