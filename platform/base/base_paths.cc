/*
 * Answers path keys with a switch, computing the value afresh on each call. Executable keys come
 * from the /proc/self/exe link, the directory keys beside it from its parent, and the user
 * directories from the environment and XDG helpers.
 */
#include "base/base_paths.h"

#include <memory>

#include "base/environment.h"
#include "base/files/file_util.h"
#include "base/nix/xdg_util.h"

namespace base {

namespace {

// `result` is written only on success, after the link target has proved absolute.
bool GetExecutablePath(FilePath* result) {
  FilePath bin_dir;
  if (!ReadSymbolicLink(FilePath("/proc/self/exe"), &bin_dir) ||
      !bin_dir.IsAbsolute()) {
    return false;
  }
  *result = bin_dir;
  return true;
}

}  // namespace

bool PathProvider(int key, FilePath* result) {
  switch (key) {
    case FILE_EXE:
    // This code is linked statically into the executable, so the module is
    // the executable.
    case FILE_MODULE:
      return GetExecutablePath(result);
    case DIR_EXE:
    case DIR_MODULE:
    case DIR_ASSETS: {
      FilePath exe;
      if (!GetExecutablePath(&exe))
        return false;
      *result = exe.DirName();
      return true;
    }
    case DIR_TEMP:
      return GetTempDir(result);
    case DIR_HOME:
      *result = GetHomeDir();
      return true;
    case DIR_CACHE: {
      std::unique_ptr<Environment> env(Environment::Create());
      *result = nix::GetXDGDirectory(env.get(), nix::kXdgCacheHomeEnvVar,
                                     nix::kDotCacheDir);
      return !result->empty();
    }
    case DIR_USER_DESKTOP:
      *result = nix::GetXDGUserDirectory("DESKTOP", "Desktop");
      return !result->empty();
    // DIR_CURRENT and the range markers end here too, with `result` untouched.
    default:
      return false;
  }
}

}  // namespace base
