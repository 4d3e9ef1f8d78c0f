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
  void Bind(int index, const std::string& bytes) {
    sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()),
                      SQLITE_TRANSIENT);
  }
  bool Step() { return sqlite3_step(stmt_) == SQLITE_ROW; }
  bool Run() {
    int rc = sqlite3_step(stmt_);
    sqlite3_reset(stmt_);
    return rc == SQLITE_DONE;
  }
  std::string Column(int index) {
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
}

StorageBackend::~StorageBackend() {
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

StorageBackend::Change StorageBackend::Put(int64_t ns,
                                           const std::string& origin,
                                           const std::string& key,
                                           const std::string& value) {
  Area& area = GetArea(ns, origin);
  Change change;
  auto it = area.items.find(key);
  size_t units = area.units;
  if (it != area.items.end()) {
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
  area.units -= blink::StorageUnits(it->first) + blink::StorageUnits(it->second);
  change.old_value = std::move(it->second);
  area.items.erase(it);
  if (ns == kLocalNamespace) pending_.push_back(Write{origin, key, std::nullopt});
  return change;
}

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
  for (const std::string& origin : LocalOrigins()) {
    if (policy.IsStorageSessionOnly(GURL(origin)))
      ClearOrigins(origin, /*local=*/true, /*session=*/false);
  }
}

size_t StorageBackend::LocalUsage(const std::string& origin) {
  return GetArea(kLocalNamespace, origin).units;
}

void StorageBackend::Commit() {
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

}  // namespace content
