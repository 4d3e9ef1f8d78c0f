/*
 * Answers numeric path keys with directories for base::PathService. RegisterPathProvider() hooks
 * up two functions, one for the browser layer's range and one for the cache key outside it. The
 * log and dictionary keys ask the path service again for the user-data key, so an override of that
 * key reaches them. The user's document and media folders come from the XDG configuration.
 */
#include "chrome/common/chrome_paths.h"

#include <memory>
#include <mutex>

#include "base/base_paths.h"
#include "base/environment.h"
#include "base/files/file_util.h"
#include "base/nix/xdg_util.h"
#include "base/path_service.h"

namespace chrome {

namespace {

constexpr char kUserDataDirName[] = "kestrune";
constexpr char kDictionariesDirName[] = "Dictionaries";

// With $XDG_CONFIG_HOME set to /x/cfg the result is /x/cfg/kestrune. An empty base directory
// fails, since appending to it would give a relative path.
bool GetDefaultUserDataDirectory(base::FilePath* result) {
  std::unique_ptr<base::Environment> env(base::Environment::Create());
  base::FilePath config_dir = base::nix::GetXDGDirectory(
      env.get(), base::nix::kXdgConfigHomeEnvVar, base::nix::kDotConfigDir);
  if (config_dir.empty())
    return false;
  *result = config_dir.Append(kUserDataDirName);
  return true;
}

// (key, user-dirs name, folder in the home directory without one)
struct UserDirectory {
  int key;
  const char* xdg_name;
  const char* fallback;
};

constexpr UserDirectory kUserDirectories[] = {
    {DIR_USER_DOCUMENTS, "DOCUMENTS", "Documents"},
    {DIR_USER_MUSIC, "MUSIC", "Music"},
    {DIR_USER_PICTURES, "PICTURES", "Pictures"},
    {DIR_USER_VIDEOS, "VIDEOS", "Videos"},
    {DIR_DEFAULT_DOWNLOADS, "DOWNLOAD", "Downloads"},
};

bool PosixPathProvider(int key, base::FilePath* result) {
  if (key != DIR_POSIX_CACHE)
    return false;
  return base::PathService::Get(base::DIR_CACHE, result);
}

}  // namespace

bool PathProvider(int key, base::FilePath* result) {
  base::FilePath path;
  bool create_dir = false;
  switch (key) {
    case DIR_USER_DATA:
      if (!GetDefaultUserDataDirectory(&path))
        return false;
      create_dir = true;
      break;
    case DIR_LOGS:
      // Asked through the path service so that an override of the
      // user-data directory moves the logs with it.
      if (!base::PathService::Get(DIR_USER_DATA, &path))
        return false;
      break;
    case DIR_APP_DICTIONARIES:
      if (!base::PathService::Get(DIR_USER_DATA, &path))
        return false;
      path = path.Append(kDictionariesDirName);
      create_dir = true;
      break;
    default:
      // These keys return from inside the loop and so bypass the creation step below. A key
      // without a table entry, such as 1002, ends in false.
      for (const UserDirectory& directory : kUserDirectories) {
        if (directory.key == key) {
          *result = base::nix::GetXDGUserDirectory(directory.xdg_name,
                                                   directory.fallback);
          return !result->empty();
        }
      }
      return false;
  }
  // CreateDirectory makes missing components 0700, which keeps profile data
  // private to the user.
  if (create_dir && !base::CreateDirectory(path))
    return false;
  *result = path;
  return true;
}

void RegisterPathProvider() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    base::PathService::RegisterProvider(PathProvider, PATH_START, PATH_END);
    // The end of a range is exclusive, so this one covers 401 alone, which lies outside 1000 to
    // 1031.
    base::PathService::RegisterProvider(PosixPathProvider, DIR_POSIX_CACHE,
                                        DIR_POSIX_CACHE + 1);
  });
}

}  // namespace chrome
