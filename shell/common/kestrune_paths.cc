/*
 * Maps path keys to directories, creating most of them on the way. Each derived key asks
 * base::PathService for its base key instead of computing it here: DIR_APP_DATA leads to
 * DIR_USER_DATA, which leads to the logs, crash dumps and session data, and session data leads to
 * the dictionaries. Asking for a key at the end of that chain therefore also creates the user-data
 * directory, unless an override answers for it. The provider takes effect through
 * RegisterPathProvider().
 */
#include "shell/common/kestrune_paths.h"

#include <memory>
#include <mutex>
#include <string>

#include "base/environment.h"
#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/nix/xdg_util.h"
#include "base/path_service.h"
#include "chrome/common/chrome_paths.h"
#include "shell/common/application_info.h"
#include "shell/common/thread_restrictions.h"

namespace kestrune {

namespace {

// The application name as a directory name below `parent`. A name that is
// empty, absolute or climbs out with ".." would put the directory somewhere
// else entirely, so it is refused.
bool AppendApplicationName(const base::FilePath& parent,
                           base::FilePath* result) {
  const std::string name = GetApplicationName();
  const base::FilePath component = base::FilePath::FromUTF8Unsafe(name);
  // "." needs its own test because it is no parent reference, yet would make the directory
  // `parent` itself. A NUL is refused because system calls would end the path there.
  if (name.empty() || name == "." || component.IsAbsolute() ||
      component.ReferencesParent() || name.find('\0') != std::string::npos) {
    LOG(ERROR) << "The application name \"" << name
               << "\" cannot name a directory";
    return false;
  }
  *result = parent.Append(component);
  return !result->empty();
}

// Succeeds as well when the directory exists already, and creates missing parents.
bool CreateIfMissing(const base::FilePath& dir) {
  ScopedAllowBlockingForKestrune allow_blocking;
  return base::CreateDirectory(dir);
}

}  // namespace

bool KestrunePathProvider(int key, base::FilePath* result) {
  // Built up locally so that a failure in these cases leaves `result` unwritten.
  base::FilePath path;
  bool create_dir = true;
  switch (key) {
    // With DIR_APP_DATA at /home/u/.config and the name "App", this gives /home/u/.config/App.
    case chrome::DIR_USER_DATA: {
      base::FilePath app_data;
      if (!base::PathService::Get(DIR_APP_DATA, &app_data) ||
          !AppendApplicationName(app_data, &path)) {
        return false;
      }
      break;
    }
    case DIR_USER_CACHE: {
      base::FilePath cache;
      if (!base::PathService::Get(chrome::DIR_POSIX_CACHE, &cache) ||
          !AppendApplicationName(cache, &path)) {
        return false;
      }
      break;
    }
    case DIR_APP_LOGS:
      if (!base::PathService::Get(chrome::DIR_USER_DATA, &path))
        return false;
      path = path.Append("logs");
      break;
    case DIR_CRASH_DUMPS:
      if (!base::PathService::Get(chrome::DIR_USER_DATA, &path))
        return false;
      path = path.Append("Crashpad");
      break;
    case DIR_SESSION_DATA:
      // 1001 was created (or overridden) already.
      return base::PathService::Get(chrome::DIR_USER_DATA, result);
    case DIR_APP_DATA: {
      std::unique_ptr<base::Environment> env(base::Environment::Create());
      path = base::nix::GetXDGDirectory(
          env.get(), base::nix::kXdgConfigHomeEnvVar, base::nix::kDotConfigDir);
      if (path.empty())
        return false;
      create_dir = false;
      break;
    }
    case chrome::DIR_APP_DICTIONARIES:
      // Goes through DIR_SESSION_DATA, so overriding either that key or the user-data directory
      // moves the dictionaries.
      if (!base::PathService::Get(DIR_SESSION_DATA, &path))
        return false;
      path = path.Append("Dictionaries");
      break;
    default:
      // False means "not answered here", and the path service may then ask another provider.
      return false;
  }
  if (create_dir && !CreateIfMissing(path))
    return false;
  *result = path;
  return true;
}

void RegisterPathProvider() {
  static std::once_flag registered;
  // Keeps repeated or concurrent calls from registering the provider twice.
  std::call_once(registered, [] {
    base::PathService::RegisterProvider(KestrunePathProvider, PATH_START,
                                        PATH_END);
    // The end of a range is exclusive, so key to key + 1 claims exactly one key and leaves its
    // neighbours to the browser layer.
    base::PathService::RegisterProvider(
        KestrunePathProvider, chrome::DIR_USER_DATA, chrome::DIR_USER_DATA + 1);
    base::PathService::RegisterProvider(KestrunePathProvider,
                                        chrome::DIR_APP_DICTIONARIES,
                                        chrome::DIR_APP_DICTIONARIES + 1);
  });
}

}  // namespace kestrune
