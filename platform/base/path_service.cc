#include "base/path_service.h"

#include <stdint.h>

#include <unordered_map>
#include <vector>

#include "base/files/file_util.h"
#include "base/logging.h"
#include "base/synchronization/lock.h"

namespace base {

namespace {

struct Provider {
  PathService::ProviderFunc func;
  int key_start;
  int key_end;
};

struct PathData {
  Lock lock;
  std::unordered_map<int, FilePath> cache;
  std::unordered_map<int, FilePath> overrides;
  // Oldest first; the base provider is always there.
  std::vector<Provider> providers{{PathProvider, PATH_START, PATH_END}};
  bool cache_disabled = false;
  // Bumped whenever cached values may have become stale, so a lookup that
  // raced with an Override() does not cache its outdated result.
  uint64_t generation = 0;
};

PathData* GetPathData() {
  // Leaked: providers may be asked for paths during shutdown.
  static PathData* const path_data = new PathData;
  return path_data;
}

// Turns `path` into an absolute path without requiring it to exist.
FilePath MakeAbsoluteForOverride(const FilePath& path) {
  if (path.IsAbsolute())
    return path;
  FilePath resolved = MakeAbsoluteFilePath(path);
  if (!resolved.empty())
    return resolved;
  // Not there yet. Without the file system ".." cannot be resolved safely
  // (a component may be a symlink), so refuse it.
  FilePath current;
  if (path.ReferencesParent() || !GetCurrentDirectory(&current))
    return FilePath();
  return current.Append(path);
}

}  // namespace

// static
bool PathService::Get(int key, FilePath* result) {
  if (!result || key <= PATH_START)
    return false;
  // The current directory can change at any time, so it is never cached.
  if (key == DIR_CURRENT)
    return GetCurrentDirectory(result);

  PathData* path_data = GetPathData();
  std::vector<Provider> providers;
  uint64_t generation;
  {
    AutoLock scoped_lock(path_data->lock);
    auto cached = path_data->cache.find(key);
    if (cached != path_data->cache.end()) {
      *result = cached->second;
      return true;
    }
    auto overridden = path_data->overrides.find(key);
    if (overridden != path_data->overrides.end()) {
      if (!path_data->cache_disabled)
        path_data->cache[key] = overridden->second;
      *result = overridden->second;
      return true;
    }
    // Providers run without the lock: they may block and may call Get().
    providers = path_data->providers;
    generation = path_data->generation;
  }

  FilePath path;
  for (auto it = providers.rbegin(); it != providers.rend(); ++it) {
    if (key < it->key_start || key >= it->key_end)
      continue;
    FilePath candidate;
    if (it->func(key, &candidate) && !candidate.empty()) {
      path = candidate;
      break;
    }
  }
  if (path.empty())
    return false;

  if (path.ReferencesParent()) {
    path = MakeAbsoluteFilePath(path);
    if (path.empty())
      return false;
  }
  *result = path;

  AutoLock scoped_lock(path_data->lock);
  if (!path_data->cache_disabled && path_data->generation == generation)
    path_data->cache[key] = path;
  return true;
}

// static
FilePath PathService::CheckedGet(int key) {
  FilePath path;
  CHECK(Get(key, &path)) << "Failed to get the path for " << key;
  return path;
}

// static
bool PathService::Override(int key, const FilePath& path) {
  return OverrideAndCreateIfNeeded(key, path, /*is_absolute=*/false,
                                   /*create=*/false);
}

// static
bool PathService::OverrideAndCreateIfNeeded(int key,
                                            const FilePath& path,
                                            bool is_absolute,
                                            bool create) {
  if (key <= DIR_CURRENT || path.empty()) {
    LOG(ERROR) << "PathService: invalid override of key " << key << " with \""
               << path << "\"";
    return false;
  }
  // Create first: resolving a relative path works best once it exists.
  if (create && !CreateDirectory(path))
    return false;

  FilePath file_path = path;
  if (!is_absolute)
    file_path = MakeAbsoluteForOverride(path);
  if (file_path.empty() || !file_path.IsAbsolute()) {
    LOG(ERROR) << "PathService: cannot make \"" << path
               << "\" absolute for key " << key;
    return false;
  }

  PathData* path_data = GetPathData();
  AutoLock scoped_lock(path_data->lock);
  // Cached values may have been derived from the old one.
  path_data->cache.clear();
  ++path_data->generation;
  path_data->overrides[key] = std::move(file_path);
  return true;
}

// static
bool PathService::RemoveOverrideForTests(int key) {
  PathData* path_data = GetPathData();
  AutoLock scoped_lock(path_data->lock);
  if (path_data->overrides.erase(key) == 0)
    return false;
  path_data->cache.clear();
  ++path_data->generation;
  return true;
}

// static
bool PathService::IsOverriddenForTesting(int key) {
  PathData* path_data = GetPathData();
  AutoLock scoped_lock(path_data->lock);
  return path_data->overrides.count(key) != 0;
}

// static
void PathService::RegisterProvider(ProviderFunc func,
                                   int key_start,
                                   int key_end) {
  if (!func || key_start >= key_end) {
    LOG(ERROR) << "PathService: ignoring invalid provider for keys ["
               << key_start << ", " << key_end << ")";
    return;
  }
  PathData* path_data = GetPathData();
  AutoLock scoped_lock(path_data->lock);
  path_data->providers.push_back({func, key_start, key_end});
  // The new provider takes precedence, also for keys already looked up.
  path_data->cache.clear();
  ++path_data->generation;
}

// static
void PathService::DisableCache() {
  PathData* path_data = GetPathData();
  AutoLock scoped_lock(path_data->lock);
  path_data->cache.clear();
  path_data->cache_disabled = true;
}

// static
void PathService::EnableCache() {
  PathData* path_data = GetPathData();
  AutoLock scoped_lock(path_data->lock);
  path_data->cache.clear();
  path_data->cache_disabled = false;
}

}  // namespace base
