#ifndef CONTENT_BROWSER_STORAGE_STORAGE_BACKEND_H_
#define CONTENT_BROWSER_STORAGE_STORAGE_BACKEND_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/files/file_path.h"
#include "blink/public/common/storage/cached_response.h"

typedef struct sqlite3 sqlite3;

namespace content {

class SpecialStoragePolicy;

// The web storage of one partition in one SQLite database (a file in the
// partition's directory, or in memory). Lives on its own thread: every
// method is called there. localStorage areas are kept in memory once read
// and their changes written in batches (one transaction per batch);
// sessionStorage areas are only ever kept in memory.
class StorageBackend {
 public:
  // The namespace of localStorage; session namespaces are other numbers.
  static constexpr int64_t kLocalNamespace = 0;

  using Entries = std::vector<std::pair<std::string, std::string>>;

  // `file` empty: the database is kept in memory.
  explicit StorageBackend(const base::FilePath& file);
  StorageBackend(const StorageBackend&) = delete;
  StorageBackend& operator=(const StorageBackend&) = delete;
  // Writes what is pending.
  ~StorageBackend();

  // False when the database could not be opened (the storage then works
  // in memory only).
  bool is_persistent() const { return persistent_; }

  Entries GetAll(int64_t ns, const std::string& origin);
  // The change a write made, for the other documents of the area.
  struct Change {
    bool accepted = false;
    std::optional<std::string> old_value;
  };
  // Refused (nothing changes) when the area would go over its quota.
  Change Put(int64_t ns, const std::string& origin, const std::string& key,
             const std::string& value);
  Change Remove(int64_t ns, const std::string& origin, const std::string& key);
  // Whether the area held anything.
  bool Clear(int64_t ns, const std::string& origin);

  // Drops a session namespace (its page went).
  void DropNamespace(int64_t ns);
  // Clears the areas of `origin` (all origins when empty) in localStorage,
  // in every session namespace, or both.
  void ClearOrigins(const std::string& origin, bool local, bool session);
  // The origins whose localStorage holds anything.
  std::vector<std::string> LocalOrigins();
  // UTF-16 code units kept for `origin` in localStorage.
  size_t LocalUsage(const std::string& origin);

  // Drops the localStorage of the origins `policy` keeps for the session
  // only (the partition is ending).
  void DropSessionOnlyOrigins(SpecialStoragePolicy& policy);

  // The Cache API's named caches of an origin. Each call is its own
  // transaction.
  using CacheEntry = blink::CachedResponseData;
  void OpenCache(const std::string& origin, const std::string& name);
  bool HasCache(const std::string& origin, const std::string& name);
  bool DeleteCache(const std::string& origin, const std::string& name);
  std::vector<std::string> CacheNames(const std::string& origin);
  // The entries of `name` (every cache when null, in the order they were
  // made) whose request URL is `url` (every entry when null), in the order
  // they were put; `all` false: the first only.
  std::vector<CacheEntry> MatchCache(const std::string& origin,
                                     const std::optional<std::string>& name,
                                     const std::optional<std::string>& url,
                                     bool ignore_search, bool all);
  // False when there is no cache of that name.
  bool PutCache(const std::string& origin, const std::string& name,
                const CacheEntry& entry);
  bool DeleteCacheEntries(const std::string& origin, const std::string& name,
                          const std::string& url, bool ignore_search);
  // Every cache of `origin` (all origins when empty).
  void ClearCaches(const std::string& origin);
  // Bytes of `origin`'s cached bodies.
  uint64_t CacheUsage(const std::string& origin);

  // Whether changes are waiting for Commit.
  bool HasPendingWrites() const { return !pending_.empty(); }
  // Writes the waiting changes in one transaction.
  void Commit();

 private:
  struct Area {
    std::map<std::string, std::string> items;
    size_t units = 0;
  };
  struct Write {
    std::string origin;
    // Null key: the whole area goes.
    std::optional<std::string> key;
    // Null value: the key goes.
    std::optional<std::string> value;
  };

  Area& GetArea(int64_t ns, const std::string& origin);
  // The id of a cache, or 0.
  int64_t CacheId(const std::string& origin, const std::string& name);
  void Exec(const char* sql);

  sqlite3* db_ = nullptr;
  bool persistent_ = false;
  std::map<std::pair<int64_t, std::string>, Area> areas_;
  std::vector<Write> pending_;
};

}  // namespace content

#endif  // CONTENT_BROWSER_STORAGE_STORAGE_BACKEND_H_
