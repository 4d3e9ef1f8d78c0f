#ifndef BASE_BASE_PATHS_H_
#define BASE_BASE_PATHS_H_

#include "base/files/file_path.h"

namespace base {

// Keys served by the base provider of PathService. Other layers register
// providers for their own ranges, starting at PATH_END or above (the app
// layer uses 1000 and up).
enum BasePathKey {
  PATH_START = 0,

  DIR_CURRENT,       // Current working directory (never cached).
  DIR_EXE,           // Directory containing FILE_EXE.
  DIR_MODULE,        // Directory containing FILE_MODULE.
  FILE_EXE,          // The running executable.
  FILE_MODULE,       // The module holding this code (the executable).
  DIR_TEMP,          // Temporary directory ($TMPDIR or /tmp).
  DIR_HOME,          // The user's home directory.
  DIR_ASSETS,        // Read-only application assets; same as DIR_MODULE.
  DIR_CACHE,         // $XDG_CACHE_HOME, else ~/.cache.
  DIR_USER_DESKTOP,  // The user's desktop directory (XDG user dirs).

  PATH_END
};

// The provider for BasePathKey; registered with PathService from the start.
bool PathProvider(int key, FilePath* result);

}  // namespace base

#endif  // BASE_BASE_PATHS_H_
