/*
 * Keeps web storage areas and the Cache API's caches in an SQLite database. Areas are held whole
 * in memory, read in on first use and answered from there; changes to local ones also queue in
 * pending_, which Commit writes in one transaction, while session areas never reach the database.
 * Caches work differently: each call goes straight to the tables, with CacheId turning an origin
 * and name into a row id. The connection is opened without a mutex, so calls must not overlap. If
 * the database cannot be opened, areas still work in memory and caches are simply not found.
 */
#include "content/browser/storage/storage_backend.h"

#include <sqlite3.h>

#include <algorithm>

#include "base/logging.h"
#include "content/public/browser/special_storage_policy.h"
#include "url/gurl.h"
#include "blink/public/common/storage/storage_area_quota.h"

namespace content {

namespace {

// A prepared statement, finalized when it goes.
class Statement {
 public:
  // A null `db` or SQL that does not compile leaves stmt_ null, which ok() tells. Finalizing a
  // null statement does nothing, so the destructor needs no test.
  Statement(sqlite3* db, const char* sql) {
    if (db && sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
      LOG(ERROR) << "storage: " << sqlite3_errmsg(db);
      stmt_ = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may go before the statement runs.
  // An empty std::string still has a non-null data pointer and is bound as an empty blob, not as
  // NULL, which the NOT NULL columns would refuse.
  void Bind(int index, const std::string& bytes) {
    sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()),
                      SQLITE_TRANSIENT);
  }
  void BindInt(int index, int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
  int64_t Int(int index) { return sqlite3_column_int64(stmt_, index); }
  // For queries: moves to the next row and is false at the end, but also on an error. The column
  // readers are valid only after it returned true.
  bool Step() { return sqlite3_step(stmt_) == SQLITE_ROW; }
  // For statements without rows. The reset lets the same statement be bound and run again, as the
  // loops in Commit and DeleteCacheEntries do.
  bool Run() {
    int rc = sqlite3_step(stmt_);
    sqlite3_reset(stmt_);
    return rc == SQLITE_DONE;
  }
  std::string Column(int index) {
    // SQLite returns a null pointer for an empty blob as well as for NULL, so both read as an
    // empty string. The size is passed on because the bytes may hold NULs.
    const void* data = sqlite3_column_blob(stmt_, index);
    int size = sqlite3_column_bytes(stmt_, index);
    return data ? std::string(static_cast<const char*>(data), size)
                : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

StorageBackend::StorageBackend(const base::FilePath& file) {
  const std::string name = file.empty() ? ":memory:" : file.value();
  if (sqlite3_open_v2(name.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                          SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    LOG(ERROR) << "storage: cannot open " << name << ": "
               << (db_ ? sqlite3_errmsg(db_) : "out of memory");
    // A failed open usually still leaves a handle, which carries the error text and has to be
    // closed. db_ then becomes null, the mark by which the other methods know that there is no
    // database.
    sqlite3_close(db_);
    db_ = nullptr;
    return;
  }
  persistent_ = !file.empty();
  // A committed transaction survives a crash of the process (WAL with
  // NORMAL syncs at checkpoints; what a commit wrote is in the log).
  Exec("PRAGMA journal_mode=WAL");
  Exec("PRAGMA synchronous=NORMAL");
  Exec("CREATE TABLE IF NOT EXISTS local_storage ("
       "origin BLOB NOT NULL, key BLOB NOT NULL, value BLOB NOT NULL, "
       "PRIMARY KEY (origin, key)) WITHOUT ROWID");
  // AUTOINCREMENT never gives an id out twice, so ordering by id is the order of creation, and a
  // cache deleted and made again comes last. Ids start at 1, which leaves 0 free to mean no cache.
  Exec("CREATE TABLE IF NOT EXISTS caches ("
       "id INTEGER PRIMARY KEY AUTOINCREMENT, origin BLOB NOT NULL, "
       "name BLOB NOT NULL, UNIQUE (origin, name))");
  Exec("CREATE TABLE IF NOT EXISTS cache_entries ("
       "cache_id INTEGER NOT NULL, request_url BLOB NOT NULL, url BLOB, "
       "status INTEGER, status_text BLOB, type BLOB, headers BLOB, body BLOB, "
       "seq INTEGER NOT NULL, PRIMARY KEY (cache_id, request_url))");
}

StorageBackend::~StorageBackend() {
  // Writes what is still queued while the database is open. Statements are locals of the methods,
  // so none is left to keep the handle from closing.
  Commit();
  sqlite3_close(db_);
}

void StorageBackend::Exec(const char* sql) {
  if (!db_) return;
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    LOG(ERROR) << "storage: " << (error ? error : "failed") << " in " << sql;
    sqlite3_free(error);
  }
}

// Loads a local area from the table once; a session area starts empty. The table has to be
// complete for the origin at that moment, and it is: changes queue only after their area was
// loaded, and ClearOrigins removes a local area together with its queued writes and its rows.
StorageBackend::Area& StorageBackend::GetArea(int64_t ns,
                                              const std::string& origin) {
  auto key = std::make_pair(ns, origin);
  auto it = areas_.find(key);
  if (it != areas_.end()) return it->second;
  Area& area = areas_[key];
  if (ns == kLocalNamespace) {
    Statement select(db_, "SELECT key, value FROM local_storage WHERE origin = ?");
    if (select.ok()) {
      select.Bind(1, origin);
      while (select.Step()) {
        std::string k = select.Column(0);
        std::string v = select.Column(1);
        area.units += blink::StorageUnits(k) + blink::StorageUnits(v);
        area.items.emplace(std::move(k), std::move(v));
      }
    }
  }
  return area;
}

StorageBackend::Entries StorageBackend::GetAll(int64_t ns,
                                               const std::string& origin) {
  const Area& area = GetArea(ns, origin);
  return Entries(area.items.begin(), area.items.end());
}

// Works out the area's size after the change before touching it, so a refused put leaves
// everything as it was. With 100 units in the area, replacing a value of 10 units by one of 30
// gives 120; the key was counted already. A new key adds its own units too. Exactly reaching the
// quota is allowed.
StorageBackend::Change StorageBackend::Put(int64_t ns,
                                           const std::string& origin,
                                           const std::string& key,
                                           const std::string& value) {
  Area& area = GetArea(ns, origin);
  Change change;
  auto it = area.items.find(key);
  size_t units = area.units;
  if (it != area.items.end()) {
    // Accepted but not queued, as there is nothing to write. DOMStorageContext::Apply sees the old
    // value equal to the new one and tells nobody.
    if (it->second == value) {
      change.accepted = true;
      change.old_value = value;
      return change;
    }
    units -= blink::StorageUnits(it->second);
  } else {
    units += blink::StorageUnits(key);
  }
  units += blink::StorageUnits(value);
  if (units > blink::kStorageAreaQuota) return change;
  change.accepted = true;
  if (it != area.items.end()) {
    change.old_value = std::move(it->second);
    it->second = value;
  } else {
    area.items.emplace(key, value);
  }
  area.units = units;
  if (ns == kLocalNamespace) pending_.push_back(Write{origin, key, value});
  return change;
}

StorageBackend::Change StorageBackend::Remove(int64_t ns,
                                              const std::string& origin,
                                              const std::string& key) {
  Area& area = GetArea(ns, origin);
  Change change;
  auto it = area.items.find(key);
  if (it == area.items.end()) return change;
  change.accepted = true;
  // Subtracted before the old value is moved out, since a moved-from string would no longer give
  // its size.
  area.units -= blink::StorageUnits(it->first) + blink::StorageUnits(it->second);
  change.old_value = std::move(it->second);
  area.items.erase(it);
  if (ns == kLocalNamespace) pending_.push_back(Write{origin, key, std::nullopt});
  return change;
}

// Tells whether there was anything to clear. The queued write without a key stands for the whole
// origin, and later puts queue behind it.
bool StorageBackend::Clear(int64_t ns, const std::string& origin) {
  Area& area = GetArea(ns, origin);
  if (area.items.empty()) return false;
  area.items.clear();
  area.units = 0;
  if (ns == kLocalNamespace)
    pending_.push_back(Write{origin, std::nullopt, std::nullopt});
  return true;
}

void StorageBackend::DropNamespace(int64_t ns) {
  if (ns == kLocalNamespace) return;
  for (auto it = areas_.begin(); it != areas_.end();) {
    if (it->first.first == ns)
      it = areas_.erase(it);
    else
      ++it;
  }
}

// Empty `origin` means every origin. Session areas exist only in memory, so erasing them is
// enough; local ones must also leave the queue and the table, or the next GetArea would read them
// back.
void StorageBackend::ClearOrigins(const std::string& origin,
                                  bool local,
                                  bool session) {
  for (auto it = areas_.begin(); it != areas_.end();) {
    bool is_local = it->first.first == kLocalNamespace;
    if ((is_local ? local : session) &&
        (origin.empty() || it->first.second == origin)) {
      it = areas_.erase(it);
    } else {
      ++it;
    }
  }
  if (!local) return;
  // What is pending for these origins is cleared with them.
  std::vector<Write> kept;
  for (Write& write : pending_) {
    if (!origin.empty() && write.origin != origin)
      kept.push_back(std::move(write));
  }
  pending_ = std::move(kept);
  // Writes the other origins' queued changes; with an empty `origin` nothing was kept and this
  // does nothing.
  Commit();
  if (origin.empty()) {
    Exec("DELETE FROM local_storage");
  } else {
    Statement remove(db_, "DELETE FROM local_storage WHERE origin = ?");
    if (remove.ok()) {
      remove.Bind(1, origin);
      remove.Run();
    }
  }
}

std::vector<std::string> StorageBackend::LocalOrigins() {
  // Brings the table up to date first, so that origins whose changes are still queued are found,
  // and those whose last item was removed are not.
  Commit();
  std::vector<std::string> origins;
  Statement select(db_, "SELECT DISTINCT origin FROM local_storage");
  if (select.ok()) {
    while (select.Step()) origins.push_back(select.Column(0));
  }
  // Areas of a database that could not be opened live only here.
  for (const auto& [key, area] : areas_) {
    if (key.first == kLocalNamespace && !area.items.empty() &&
        std::find(origins.begin(), origins.end(), key.second) == origins.end())
      origins.push_back(key.second);
  }
  return origins;
}

void StorageBackend::DropSessionOnlyOrigins(SpecialStoragePolicy& policy) {
  if (!policy.HasSessionOnlyOrigins()) return;
  // The list is a copy, so ClearOrigins may erase areas and rows while the loop goes on.
  for (const std::string& origin : LocalOrigins()) {
    if (policy.IsStorageSessionOnly(GURL(origin)))
      ClearOrigins(origin, /*local=*/true, /*session=*/false);
  }
}

// In storage units, not bytes. Asking loads the area into memory if it was not there yet.
size_t StorageBackend::LocalUsage(const std::string& origin) {
  return GetArea(kLocalNamespace, origin).units;
}

void StorageBackend::Commit() {
  // Without a database the queue is just emptied so that it cannot grow; the values stay in their
  // areas.
  if (pending_.empty() || !db_) {
    pending_.clear();
    return;
  }
  Exec("BEGIN");
  {
    Statement put(db_, "INSERT OR REPLACE INTO local_storage (origin, key, value) "
                       "VALUES (?, ?, ?)");
    Statement remove(db_, "DELETE FROM local_storage WHERE origin = ? AND key = ?");
    Statement clear(db_, "DELETE FROM local_storage WHERE origin = ?");
    // The order of the queue must be kept: a put of a, a clear and a put of b have to leave b
    // alone in the table. A write without a key clears its origin, one without a value removes its
    // key.
    for (const Write& write : pending_) {
      if (!write.key) {
        clear.Bind(1, write.origin);
        clear.Run();
      } else if (!write.value) {
        remove.Bind(1, write.origin);
        remove.Bind(2, *write.key);
        remove.Run();
      } else {
        put.Bind(1, write.origin);
        put.Bind(2, *write.key);
        put.Bind(3, *write.value);
        put.Run();
      }
    }
  }
  Exec("COMMIT");
  pending_.clear();
}

namespace {

// Header lists as "name\0value\0" pairs (neither holds a NUL).
std::string EncodeHeaders(
    const std::vector<std::pair<std::string, std::string>>& headers) {
  std::string out;
  for (const auto& [name, value] : headers) {
    out += name;
    out += '\0';
    out += value;
    out += '\0';
  }
  return out;
}

// Reads back what EncodeHeaders wrote. For "a", NUL, "1", NUL the name ends at 1 and the value at
// 3, so the next pair would start at 4, the end. Repeated names stay separate pairs in their
// order, and a tail without both NULs is dropped.
std::vector<std::pair<std::string, std::string>> DecodeHeaders(
    const std::string& bytes) {
  std::vector<std::pair<std::string, std::string>> headers;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t name_end = bytes.find('\0', at);
    if (name_end == std::string::npos) break;
    size_t value_end = bytes.find('\0', name_end + 1);
    if (value_end == std::string::npos) break;
    headers.emplace_back(bytes.substr(at, name_end - at),
                         bytes.substr(name_end + 1, value_end - name_end - 1));
    at = value_end + 1;
  }
  return headers;
}

// Turns "/p?q=1" into "/p". A fragment after the question mark goes with it; a URL without one
// comes back whole.
std::string WithoutSearch(const std::string& url) {
  return url.substr(0, url.find('?'));
}

}  // namespace

// Gives 0 when there is no such cache and also when the query cannot be prepared, so callers treat
// a missing database as a missing cache.
int64_t StorageBackend::CacheId(const std::string& origin,
                                const std::string& name) {
  Statement select(db_, "SELECT id FROM caches WHERE origin = ? AND name = ?");
  if (!select.ok()) return 0;
  select.Bind(1, origin);
  select.Bind(2, name);
  return select.Step() ? select.Int(0) : 0;
}

void StorageBackend::OpenCache(const std::string& origin,
                               const std::string& name) {
  // The UNIQUE pair of origin and name makes this do nothing for a cache that exists, which keeps
  // its id and entries.
  Statement insert(db_, "INSERT OR IGNORE INTO caches (origin, name) VALUES (?, ?)");
  if (!insert.ok()) return;
  insert.Bind(1, origin);
  insert.Bind(2, name);
  insert.Run();
}

bool StorageBackend::HasCache(const std::string& origin,
                              const std::string& name) {
  return CacheId(origin, name) != 0;
}

bool StorageBackend::DeleteCache(const std::string& origin,
                                 const std::string& name) {
  int64_t id = CacheId(origin, name);
  if (!id) return false;
  // The tables have no foreign key between them, so the entries must be deleted here as well; one
  // transaction keeps the two deletes together.
  Exec("BEGIN");
  Statement entries(db_, "DELETE FROM cache_entries WHERE cache_id = ?");
  Statement cache(db_, "DELETE FROM caches WHERE id = ?");
  if (entries.ok() && cache.ok()) {
    entries.BindInt(1, id);
    entries.Run();
    cache.BindInt(1, id);
    cache.Run();
  }
  Exec("COMMIT");
  return true;
}

std::vector<std::string> StorageBackend::CacheNames(const std::string& origin) {
  std::vector<std::string> names;
  Statement select(db_, "SELECT name FROM caches WHERE origin = ? ORDER BY id");
  if (!select.ok()) return names;
  select.Bind(1, origin);
  while (select.Step()) names.push_back(select.Column(0));
  return names;
}

// Without a name the origin's caches are searched in order of creation, and without a URL each
// entry matches. Inside a cache entries come in the order they were put. Unless `all` is set the
// first match ends the search, so an older cache wins over a newer one. An unknown name finds
// nothing.
std::vector<StorageBackend::CacheEntry> StorageBackend::MatchCache(
    const std::string& origin,
    const std::optional<std::string>& name,
    const std::optional<std::string>& url,
    bool ignore_search,
    bool all) {
  std::vector<CacheEntry> found;
  std::vector<int64_t> ids;
  if (name) {
    if (int64_t id = CacheId(origin, *name)) ids.push_back(id);
  } else {
    Statement select(db_, "SELECT id FROM caches WHERE origin = ? ORDER BY id");
    if (select.ok()) {
      select.Bind(1, origin);
      while (select.Step()) ids.push_back(select.Int(0));
    }
  }
  const std::string wanted = url ? (ignore_search ? WithoutSearch(*url) : *url)
                                 : std::string();
  for (int64_t id : ids) {
    Statement select(db_, "SELECT request_url, url, status, status_text, type, "
                          "headers, body FROM cache_entries WHERE cache_id = ? "
                          "ORDER BY seq");
    if (!select.ok()) continue;
    select.BindInt(1, id);
    while (select.Step()) {
      std::string request_url = select.Column(0);
      // The search part is cut from both sides: ignoring it, "/p?a=1" and "/p?a=2" both match a
      // wanted "/p?b=3", while otherwise the whole URL must be equal.
      if (url && (ignore_search ? WithoutSearch(request_url) : request_url) != wanted)
        continue;
      CacheEntry entry;
      entry.request_url = std::move(request_url);
      entry.url = select.Column(1);
      entry.status = static_cast<uint16_t>(select.Int(2));
      entry.status_text = select.Column(3);
      entry.type = select.Column(4);
      entry.headers = DecodeHeaders(select.Column(5));
      entry.body = select.Column(6);
      found.push_back(std::move(entry));
      if (!all) return found;
    }
  }
  return found;
}

// The cache must have been made by OpenCache; a put does not make it. Replacing is a delete and an
// insert, so the entry moves to the end: of entries with seq 1, 2 and 3, putting the first again
// gives it 4. The number is one above the highest in the whole table, which keeps the order within
// each cache.
bool StorageBackend::PutCache(const std::string& origin,
                              const std::string& name,
                              const CacheEntry& entry) {
  int64_t id = CacheId(origin, name);
  if (!id) return false;
  Exec("BEGIN");
  Statement remove(db_, "DELETE FROM cache_entries WHERE cache_id = ? AND request_url = ?");
  Statement insert(db_, "INSERT INTO cache_entries (cache_id, request_url, url, status, "
                        "status_text, type, headers, body, seq) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                        "(SELECT IFNULL(MAX(seq), 0) + 1 FROM cache_entries))");
  bool ok = remove.ok() && insert.ok();
  if (ok) {
    remove.BindInt(1, id);
    remove.Bind(2, entry.request_url);
    remove.Run();
    insert.BindInt(1, id);
    insert.Bind(2, entry.request_url);
    insert.Bind(3, entry.url);
    insert.BindInt(4, entry.status);
    insert.Bind(5, entry.status_text);
    insert.Bind(6, entry.type);
    insert.Bind(7, EncodeHeaders(entry.headers));
    insert.Bind(8, entry.body);
    ok = insert.Run();
  }
  // Rolling back also undoes the delete, so a failed insert leaves the former entry in place.
  Exec(ok ? "COMMIT" : "ROLLBACK");
  return ok;
}

bool StorageBackend::DeleteCacheEntries(const std::string& origin,
                                        const std::string& name,
                                        const std::string& url,
                                        bool ignore_search) {
  int64_t id = CacheId(origin, name);
  if (!id) return false;
  // The matches are collected first and then deleted by their stored request URLs, which may
  // differ from `url` when the search part is ignored.
  std::vector<CacheEntry> doomed =
      MatchCache(origin, name, url, ignore_search, /*all=*/true);
  if (doomed.empty()) return false;
  Exec("BEGIN");
  Statement remove(db_, "DELETE FROM cache_entries WHERE cache_id = ? AND request_url = ?");
  if (remove.ok()) {
    for (const CacheEntry& entry : doomed) {
      remove.BindInt(1, id);
      remove.Bind(2, entry.request_url);
      remove.Run();
    }
  }
  Exec("COMMIT");
  return true;
}

void StorageBackend::ClearCaches(const std::string& origin) {
  if (origin.empty()) {
    Exec("BEGIN");
    Exec("DELETE FROM cache_entries");
    Exec("DELETE FROM caches");
    Exec("COMMIT");
    return;
  }
  // The names are a copy, so no query is open on the table while caches are deleted. Each cache
  // goes in a transaction of its own.
  for (const std::string& name : CacheNames(origin)) DeleteCache(origin, name);
}

uint64_t StorageBackend::CacheUsage(const std::string& origin) {
  // LENGTH of a blob is its size in bytes. SUM over no rows is NULL, which IFNULL turns into 0 for
  // an origin without entries. Headers and URLs are not counted.
  Statement select(db_, "SELECT IFNULL(SUM(LENGTH(body)), 0) FROM cache_entries "
                        "JOIN caches ON caches.id = cache_entries.cache_id "
                        "WHERE caches.origin = ?");
  if (!select.ok()) return 0;
  select.Bind(1, origin);
  return select.Step() ? static_cast<uint64_t>(select.Int(0)) : 0;
}

}  // namespace content
