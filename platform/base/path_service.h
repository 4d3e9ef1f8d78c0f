#ifndef BASE_PATH_SERVICE_H_
#define BASE_PATH_SERVICE_H_

#include "base/base_paths.h"
#include "base/files/file_path.h"

namespace base {

// Maps integer keys to well-known paths. Keys come from providers (the base
// provider serves BasePathKey; other layers register their own ranges) or
// from overrides. Results are cached; all methods are thread-safe.
class PathService {
 public:
  PathService() = delete;

  // Fills `path` and returns true if some provider or override knows `key`.
  // Never returns a path containing "..": such provider results are
  // resolved first (and dropped if that fails).
  static bool Get(int key, FilePath* path);
  // As Get, but crashes if the key cannot be resolved. Only for keys that
  // always resolve.
  static FilePath CheckedGet(int key);

  // Makes Get(key) return `path` from now on, ahead of any provider. A
  // relative path is made absolute against the current directory. Nothing
  // is created. Fails for an empty path, for keys that cannot be overridden
  // (DIR_CURRENT and below), and for a relative path with ".." that does not
  // exist yet.
  static bool Override(int key, const FilePath& path);
  // As Override, creating the directory first when `create` is set. With
  // `is_absolute` the caller promises an absolute path and no resolution is
  // done (a relative path then fails).
  static bool OverrideAndCreateIfNeeded(int key,
                                        const FilePath& path,
                                        bool is_absolute,
                                        bool create);
  // Removes an override. Returns false if there was none.
  static bool RemoveOverrideForTests(int key);
  static bool IsOverriddenForTesting(int key);

  // A provider fills `result` and returns true for keys it knows, and
  // returns false (leaving `result` alone) otherwise, in which case older
  // providers are asked. It is consulted for keys in [key_start, key_end);
  // ranges may overlap, the newest provider is asked first. It may call
  // PathService::Get for other keys.
  using ProviderFunc = bool (*)(int key, FilePath* result);
  static void RegisterProvider(ProviderFunc provider,
                               int key_start,
                               int key_end);

  // Stops caching (for tests whose environment changes under them).
  static void DisableCache();
  // Caches again, from a clean cache.
  static void EnableCache();
};

}  // namespace base

#endif  // BASE_PATH_SERVICE_H_
