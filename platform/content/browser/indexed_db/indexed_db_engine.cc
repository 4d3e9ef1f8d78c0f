/*
 * Runs IndexedDB databases on SQLite, one file or in-memory database for an origin and name. A
 * call finds or queues its request or transaction, moves the queues as far as they will go and
 * returns events for the frames concerned. ProcessRequests takes opens and deletes in turn,
 * StartTransactions picks the transactions that may run, RunWaiting executes their operations, and
 * Finish commits or rolls back and then moves both queues again. The schema is held in memory
 * beside its tables and read back from them after an aborted upgrade.
 */
#include "content/browser/indexed_db/indexed_db_engine.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/files/file_enumerator.h"
#include "base/files/file_util.h"
#include "base/json/json_reader.h"
#include "base/logging.h"

namespace content {

namespace {

// Leads a number key. DecodeIndexedDBNumber takes nine bytes that begin with it for a number and
// refuses other keys.
constexpr uint8_t kNumberTag = 0x10;
// The largest key a generator makes (2^53).
constexpr double kMaxGenerated = 9007199254740992.0;

// The result names files on disk, so it has to stay the same from run to run: with a changed hash,
// Find would no longer come to the files already written.
uint64_t Fnv1a(const std::string& text) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// Fills 16 places from the last one backwards, so small values keep their leading zeros: 255
// becomes 00000000000000ff.
std::string Hex(uint64_t value) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i) {
    out[i] = kDigits[value & 0xf];
    value >>= 4;
  }
  return out;
}

void AppendJSONString(std::string& out, const std::string& text) {
  out += '"';
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          static const char kDigits[] = "0123456789abcdef";
          out += "\\u00";
          out += kDigits[c >> 4];
          out += kDigits[c & 0xf];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// A key path as the page gives it: null, a string or a non-empty array of
// strings (JSON).
bool ValidKeyPath(const std::string& json, bool allow_null) {
  std::optional<base::Value> value = base::JSONReader::Read(json);
  if (!value) return false;
  if (value->is_none()) return allow_null;
  if (value->is_string()) return true;
  if (!value->is_list() || value->GetList().empty()) return false;
  for (const base::Value& item : value->GetList()) {
    if (!item.is_string()) return false;
  }
  return true;
}

// Statements are shared through the cache in Prepare, so a use must leave them rewound and
// unbound. The guard does this on each way out of a scope, early returns included. Without it the
// next use could not bind new values, since SQLite refuses that on a statement that is still being
// stepped.
class Reset {
 public:
  explicit Reset(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~Reset() {
    if (stmt_) {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
  }

 private:
  sqlite3_stmt* stmt_;
};

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may go before the statement runs. An
// empty string still has a data pointer and is bound as a zero-length blob, not as NULL, which the
// NOT NULL key columns would refuse.
void BindBlob(sqlite3_stmt* stmt, int index, const std::string& bytes) {
  sqlite3_bind_blob(stmt, index, bytes.data(), static_cast<int>(bytes.size()),
                    SQLITE_TRANSIENT);
}

void BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
  sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()),
                    SQLITE_TRANSIENT);
}

// The blob is asked for before its size, the order SQLite advises, as the first call may convert
// the value. A NULL column and a zero-length blob both give a null pointer and come back as an
// empty string.
std::string Column(sqlite3_stmt* stmt, int index) {
  const void* data = sqlite3_column_blob(stmt, index);
  int size = sqlite3_column_bytes(stmt, index);
  return data ? std::string(static_cast<const char*>(data), size)
              : std::string();
}

IndexedDBEngine::Outcome Error(const char* name, const char* message) {
  IndexedDBEngine::Outcome outcome;
  outcome.error_name = name;
  outcome.error_message = message;
  return outcome;
}

// Fills in what events have in common; the caller adds the rest. Depending on the type, `id` is
// that of a request, a connection or a transaction.
IndexedDBEngine::Event MakeEvent(IndexedDBEngine::Event::Type type,
                                 IndexedDBEngine::HostId host, int64_t id) {
  IndexedDBEngine::Event event;
  event.type = type;
  event.host = host;
  event.id = id;
  return event;
}

// The pattern has to match the end of the name, so the -wal and -shm files beside a database are
// not listed. An empty path, which means databases in memory, and a directory not made yet both
// give an empty list.
std::vector<base::FilePath> DatabaseFiles(const base::FilePath& directory) {
  std::vector<base::FilePath> files;
  if (directory.empty() || !base::DirectoryExists(directory)) return files;
  base::FileEnumerator list(directory, /*recursive=*/false,
                            base::FileEnumerator::FILES, "*.sqlite");
  for (base::FilePath file = list.Next(); !file.empty(); file = list.Next())
    files.push_back(file);
  return files;
}

}  // namespace

using Outcome = IndexedDBEngine::Outcome;

// Gives nine bytes whose byte order is the numeric order, because SQLite compares blobs byte by
// byte. A positive number gets its top bit set; a negative one has its bits flipped, so that
// larger magnitudes sort lower. 1.0 is 3FF0000000000000 and becomes BFF0000000000000; -1.0 is
// BFF0000000000000, becomes 400FFFFFFFFFFFFF and sorts before it.
std::string EncodeIndexedDBNumber(double value) {
  if (value == 0) value = 0;  // -0 is 0
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  bits = (bits & (1ull << 63)) ? ~bits : bits | (1ull << 63);
  std::string out(9, '\0');
  out[0] = static_cast<char>(kNumberTag);
  for (int i = 0; i < 8; ++i)
    out[1 + i] = static_cast<char>((bits >> (56 - 8 * i)) & 0xff);
  return out;
}

// Undoes the encoding: a set top bit means a positive number, a clear one means the bits were
// flipped. Keys of another length or tag give nullopt, by which Bump knows that they do not
// concern the key generator.
std::optional<double> DecodeIndexedDBNumber(const std::string& key) {
  if (key.size() != 9 || static_cast<uint8_t>(key[0]) != kNumberTag)
    return std::nullopt;
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | static_cast<uint8_t>(key[1 + i]);
  bits = (bits & (1ull << 63)) ? bits & ~(1ull << 63) : ~bits;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

IndexedDBEngine::IndexedDBEngine(const base::FilePath& directory)
    : directory_(directory) {}

// A SQLite transaction still open at this point is rolled back by SQLite when its connection
// closes.
IndexedDBEngine::~IndexedDBEngine() {
  for (auto& database : databases_) CloseFile(*database);
}

// Looks among the databases already held, then on disk, and adds what it opens to the list. Null
// means that a file could not be opened, or that nothing was found and `create` is false. An entry
// stays in the list after its database is deleted, with no open handle, so the pointers that
// connections keep to it remain valid.
IndexedDBEngine::Database* IndexedDBEngine::Find(const std::string& origin,
                                                 const std::string& name,
                                                 bool create) {
  for (auto& database : databases_) {
    if (database->origin == origin && database->name == name)
      return database.get();
  }
  auto database = std::make_unique<Database>();
  database->origin = origin;
  database->name = name;
  if (!directory_.empty()) {
    base::CreateDirectory(directory_);
    // The zero byte keeps origin and name apart: without it, "a" with "bc" and "ab" with "c" would
    // hash the same text.
    const std::string stem = Hex(Fnv1a(origin + '\0' + name));
    // Names whose hashes meet take the next free number.
    for (int n = 0;; ++n) {
      // The name of a file does not prove whose it is, so a file found on the way is opened and
      // its meta row compared: number 0 may hold another database and number 1 the wanted one. The
      // first number without a file ends the walk.
      base::FilePath file =
          directory_.Append(stem + "-" + std::to_string(n) + ".sqlite");
      if (!base::PathExists(file)) {
        if (!create) return nullptr;
        database->file = file;
        break;
      }
      database->file = file;
      if (!OpenFile(*database)) return nullptr;
      sqlite3_stmt* who = Prepare(*database, "SELECT origin, name FROM meta");
      bool same = false;
      // This block has to end before CloseFile is called below: the guard resets the statement,
      // and CloseFile finalizes it.
      if (who) {
        Reset reset(who);
        same = sqlite3_step(who) == SQLITE_ROW && Column(who, 0) == origin &&
               Column(who, 1) == name;
      }
      if (same) break;
      CloseFile(*database);
    }
  } else if (!create) {
    return nullptr;
  }
  // Still closed here is a database whose file is new or that lives in memory; a matching file was
  // left open by the loop.
  if (!database->db && !OpenFile(*database)) return nullptr;
  LoadSchema(*database);
  databases_.push_back(std::move(database));
  return databases_.back().get();
}

bool IndexedDBEngine::OpenFile(Database& database) {
  const std::string path =
      database.file.empty() ? ":memory:" : database.file.value();
  if (sqlite3_open_v2(path.c_str(), &database.db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                          SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    LOG(ERROR) << "indexeddb: cannot open " << path;
    // SQLite can hand out a handle even when opening fails, and it has to be closed as well. The
    // null pointer afterwards is how the rest of the engine knows that the database is not open.
    sqlite3_close(database.db);
    database.db = nullptr;
    return false;
  }
  // A committed transaction is in the log before its commit returns; a
  // crash keeps it and drops what was not committed.
  Exec(database, "PRAGMA journal_mode=WAL");
  Exec(database, "PRAGMA synchronous=NORMAL");
  // StartUpgrade empties this table before it inserts, so it holds one row: the owner of the file
  // and its version. It has no row until a first upgrade commits, and LoadSchema reads that as
  // version 0.
  Exec(database,
       "CREATE TABLE IF NOT EXISTS meta (origin BLOB, name BLOB, "
       "version INTEGER NOT NULL)");
  // The next generated key is kept here and not in the schema in memory, so a rollback also takes
  // back the keys that the transaction used up.
  Exec(database,
       "CREATE TABLE IF NOT EXISTS stores (id INTEGER PRIMARY KEY, name BLOB, "
       "key_path TEXT, auto_increment INTEGER, next_key REAL)");
  Exec(database,
       "CREATE TABLE IF NOT EXISTS indexes (id INTEGER PRIMARY KEY, "
       "store_id INTEGER, name BLOB, key_path TEXT, is_unique INTEGER, "
       "multi_entry INTEGER)");
  // Without a rowid the rows are stored in the order of store and key, so ranges and cursors read
  // them in key order without sorting.
  Exec(database,
       "CREATE TABLE IF NOT EXISTS records (store_id INTEGER NOT NULL, "
       "key BLOB NOT NULL, value BLOB, PRIMARY KEY (store_id, key)) "
       "WITHOUT ROWID");
  // The primary key sorts entries by index key and then by record key, the order RunRead asks for.
  // It also makes an entry unique, which the INSERT OR IGNORE statements count on.
  Exec(database,
       "CREATE TABLE IF NOT EXISTS index_data (index_id INTEGER NOT NULL, "
       "key BLOB NOT NULL, primary_key BLOB NOT NULL, store_id INTEGER NOT NULL, "
       "PRIMARY KEY (index_id, key, primary_key)) WITHOUT ROWID");
  // Serves the deletes that go from a record to its entries, when a value is replaced or a range
  // is removed.
  Exec(database,
       "CREATE INDEX IF NOT EXISTS index_data_by_primary ON index_data "
       "(store_id, primary_key)");
  return true;
}

// Replaces the schema in memory with what the tables say. It runs after a file is opened and after
// an upgrade was rolled back, when the maps still show stores and indexes that the rollback undid.
void IndexedDBEngine::LoadSchema(Database& database) {
  database.stores.clear();
  database.indexes.clear();
  database.version = 0;
  if (sqlite3_stmt* meta = Prepare(database, "SELECT version FROM meta")) {
    Reset reset(meta);
    if (sqlite3_step(meta) == SQLITE_ROW)
      database.version = static_cast<uint64_t>(sqlite3_column_int64(meta, 0));
  }
  if (sqlite3_stmt* stores = Prepare(
          database, "SELECT id, name, key_path, auto_increment FROM stores")) {
    Reset reset(stores);
    while (sqlite3_step(stores) == SQLITE_ROW) {
      Store store;
      store.id = sqlite3_column_int64(stores, 0);
      store.name = Column(stores, 1);
      store.key_path = Column(stores, 2);
      store.auto_increment = sqlite3_column_int(stores, 3) != 0;
      database.stores[store.id] = store;
    }
  }
  if (sqlite3_stmt* indexes = Prepare(
          database,
          "SELECT id, store_id, name, key_path, is_unique, multi_entry FROM indexes")) {
    Reset reset(indexes);
    while (sqlite3_step(indexes) == SQLITE_ROW) {
      Index index;
      index.id = sqlite3_column_int64(indexes, 0);
      index.store = sqlite3_column_int64(indexes, 1);
      index.name = Column(indexes, 2);
      index.key_path = Column(indexes, 3);
      index.unique = sqlite3_column_int(indexes, 4) != 0;
      index.multi_entry = sqlite3_column_int(indexes, 5) != 0;
      database.indexes[index.id] = index;
    }
  }
}

// The statements go first, since sqlite3_close refuses a connection that still has unfinalized
// ones. A second call finds an empty cache and a null handle, which SQLite ignores.
void IndexedDBEngine::CloseFile(Database& database) {
  for (auto& [sql, stmt] : database.statements) sqlite3_finalize(stmt);
  database.statements.clear();
  sqlite3_close(database.db);
  database.db = nullptr;
}

// Caches a statement under its exact text until CloseFile. Two uses of one text get the same
// statement, so the first must have ended, through Reset, before the second begins. Null means
// that the database is closed or the SQL was refused, and the caller must test for it.
sqlite3_stmt* IndexedDBEngine::Prepare(Database& database,
                                       const std::string& sql) {
  auto it = database.statements.find(sql);
  if (it != database.statements.end()) return it->second;
  sqlite3_stmt* stmt = nullptr;
  if (!database.db ||
      sqlite3_prepare_v2(database.db, sql.c_str(), -1, &stmt, nullptr) !=
          SQLITE_OK) {
    LOG(ERROR) << "indexeddb: "
               << (database.db ? sqlite3_errmsg(database.db) : "no database")
               << " in " << sql;
    sqlite3_finalize(stmt);
    return nullptr;
  }
  database.statements[sql] = stmt;
  return stmt;
}

// For SQL without parameters or wanted rows. Finish depends on the result to learn that a commit
// failed. The message text is allocated by SQLite and has to go back through sqlite3_free.
bool IndexedDBEngine::Exec(Database& database, const char* sql) {
  if (!database.db) return false;
  char* error = nullptr;
  if (sqlite3_exec(database.db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    LOG(ERROR) << "indexeddb: " << (error ? error : "failed") << " in " << sql;
    sqlite3_free(error);
    return false;
  }
  return true;
}

// Builds the schema as JSON for the page. Key paths are stored as JSON text and go in as they are;
// names are plain text and are escaped. A store 1 named "a" with the key path "id" gives
// {"id":1,"name":"a","keyPath":"id","autoIncrement":false,"indexes":[]}.
std::string IndexedDBEngine::Metadata(const Database& database) const {
  std::string out = "{\"stores\":[";
  bool first = true;
  for (const auto& [id, store] : database.stores) {
    if (!first) out += ',';
    first = false;
    out += "{\"id\":" + std::to_string(id) + ",\"name\":";
    AppendJSONString(out, store.name);
    // Empty text stands for a store without a key path; RunSchema stores it so when the page sends
    // null.
    out += ",\"keyPath\":" + (store.key_path.empty() ? "null" : store.key_path);
    out += std::string(",\"autoIncrement\":") +
           (store.auto_increment ? "true" : "false") + ",\"indexes\":[";
    bool first_index = true;
    for (const auto& [index_id, index] : database.indexes) {
      if (index.store != id) continue;
      if (!first_index) out += ',';
      first_index = false;
      out += "{\"id\":" + std::to_string(index_id) + ",\"name\":";
      AppendJSONString(out, index.name);
      out += ",\"keyPath\":" + index.key_path;
      out += std::string(",\"unique\":") + (index.unique ? "true" : "false");
      out += std::string(",\"multiEntry\":") +
             (index.multi_entry ? "true" : "false") + "}";
    }
    out += "]}";
  }
  out += "]}";
  return out;
}

// Ids come from the renderer and may repeat between frames, so the host is part of the match. A
// connection that was dropped gives null, and callers treat it like one that never existed.
IndexedDBEngine::Connection* IndexedDBEngine::FindConnection(HostId host,
                                                             int64_t id) {
  for (auto& database : databases_) {
    for (auto& connection : database->connections) {
      if (connection->host == host && connection->id == id)
        return connection.get();
    }
  }
  return nullptr;
}

// Finds running and waiting transactions alike, upgrades included under the negative id
// StartUpgrade gives them. A finished one has left the list.
IndexedDBEngine::Transaction* IndexedDBEngine::FindTransaction(HostId host,
                                                               int64_t id) {
  for (auto& database : databases_) {
    for (auto& transaction : database->transactions) {
      if (transaction->host == host && transaction->id == id)
        return transaction.get();
    }
  }
  return nullptr;
}

// Makes the entry and its file at once if there are none, though the version is written only by
// the upgrade that follows. A connection id this host already uses gets the same error as a file
// that cannot be opened. Otherwise the request is queued, and its result may already be among the
// events returned.
IndexedDBEngine::Events IndexedDBEngine::Open(HostId host,
                                              const std::string& origin,
                                              int64_t request,
                                              int64_t connection,
                                              const std::string& name,
                                              uint64_t version) {
  Events events;
  Database* database = Find(origin, name, /*create=*/true);
  if (!database || FindConnection(host, connection)) {
    Event done = MakeEvent(Event::kRequestDone, host, request);
    done.error_name = "UnknownError";
    done.error_message = "The database cannot be opened.";
    events.push_back(std::move(done));
    return events;
  }
  Request waiting;
  waiting.host = host;
  waiting.id = request;
  waiting.connection = connection;
  waiting.version = version;
  database->requests.push_back(waiting);
  ProcessRequests(*database, events);
  return events;
}

IndexedDBEngine::Events IndexedDBEngine::DeleteDatabase(
    HostId host, const std::string& origin, int64_t request,
    const std::string& name) {
  Events events;
  Database* database = Find(origin, name, /*create=*/false);
  if (!database) {
    // Nothing to delete is a success with the old version 0.
    events.push_back(MakeEvent(Event::kRequestDone, host, request));
    return events;
  }
  // The connection is not filled in here, and that is what marks the request as a delete:
  // ProcessRequests takes connection 0 for one.
  Request waiting;
  waiting.host = host;
  waiting.id = request;
  database->requests.push_back(waiting);
  ProcessRequests(*database, events);
  return events;
}

// Works the queue from the front and stops at the first request that has to wait, be it for
// answers, for connections to close or for a running upgrade. What can end such a wait (Close,
// VersionChangeHandled, Finish, HostGone) calls it again. A request can thus pass through several
// times, and it remembers in changes_sent and blocked_sent what was already announced.
void IndexedDBEngine::ProcessRequests(Database& database, Events& events) {
  while (!database.requests.empty() && !database.upgrading) {
    Request& request = database.requests.front();
    const bool is_delete = request.connection == 0;
    uint64_t wanted = request.version;
    if (!is_delete && !database.db) {
      // Deleted before: made again.
      if (!OpenFile(database)) {
        Event done = MakeEvent(Event::kRequestDone, request.host, request.id);
        done.error_name = "UnknownError";
        done.error_message = "The database cannot be opened.";
        events.push_back(std::move(done));
        database.requests.pop_front();
        continue;
      }
      LoadSchema(database);
    }
    if (!is_delete) {
      // Version 0 means that none was asked for: an existing database opens at its own version, a
      // new one at 1. With version 3 stored, 0 opens at 3, 2 is a VersionError and 5 leads to an
      // upgrade from 3 to 5.
      if (wanted == 0) wanted = database.version ? database.version : 1;
      if (wanted < database.version) {
        Event done = MakeEvent(Event::kRequestDone, request.host, request.id);
        done.error_name = "VersionError";
        done.error_message =
            "The requested version is less than the existing version.";
        events.push_back(std::move(done));
        database.requests.pop_front();
        continue;
      }
      // No upgrade is needed, so the connection is made at once, however many others are open.
      if (wanted == database.version) {
        auto connection = std::make_unique<Connection>();
        connection->host = request.host;
        connection->id = request.connection;
        connection->database = &database;
        database.connections.push_back(std::move(connection));
        Event done = MakeEvent(Event::kRequestDone, request.host, request.id);
        done.new_version = database.version;
        done.metadata = Metadata(database);
        events.push_back(std::move(done));
        database.requests.pop_front();
        continue;
      }
    }
    // A new version or a delete: the other connections hear of it first
    // and must all close.
    if (!request.changes_sent) {
      // Set so that a later pass does not ask again. A connection that was asked keeps
      // change_pending until Close or VersionChangeHandled clears it; one that is closing already
      // is not asked. The new version 0 in the event tells the page of a delete.
      request.changes_sent = true;
      for (auto& connection : database.connections) {
        if (connection->close_pending) continue;
        connection->change_pending = true;
        Event change = MakeEvent(Event::kVersionChange, connection->host, connection->id);
        change.old_version = database.version;
        change.new_version = is_delete ? 0 : wanted;
        events.push_back(std::move(change));
      }
    }
    bool acks_pending = false;
    bool open_left = false;
    for (auto& connection : database.connections) {
      if (connection->change_pending) acks_pending = true;
      if (!connection->close_pending) open_left = true;
    }
    // Blocked is not reported while answers are due, because a connection may still close in its
    // version change handler.
    if (acks_pending) return;
    // A connection that is closing but has transactions left does not count as blocking, yet the
    // request waits for it as well, in the check below.
    if (open_left && !request.blocked_sent) {
      request.blocked_sent = true;
      Event blocked = MakeEvent(Event::kBlocked, request.host, request.id);
      blocked.old_version = database.version;
      blocked.new_version = is_delete ? 0 : wanted;
      events.push_back(std::move(blocked));
    }
    if (!database.connections.empty()) return;
    // Copied before pop_front, which destroys the element that `request` refers to.
    Request taken = request;
    database.requests.pop_front();
    if (is_delete) {
      Event done = MakeEvent(Event::kRequestDone, taken.host, taken.id);
      // A delete reports the version that was deleted, so the event is made before RemoveFile sets
      // the version to 0.
      done.new_version = database.version;
      events.push_back(std::move(done));
      RemoveFile(database);
      continue;
    }
    taken.version = wanted;
    // Sets `upgrading`, which ends the loop: the requests behind this one wait until Finish clears
    // it.
    StartUpgrade(database, taken, events);
  }
}

// Leaves the Database in the list without a handle, stores or version. A later open finds it by
// name, and ProcessRequests makes its file anew under the same path. The log and shared memory
// files are deleted too, so that no old log lies beside the new file.
void IndexedDBEngine::RemoveFile(Database& database) {
  CloseFile(database);
  if (!database.file.empty()) {
    base::DeleteFile(database.file);
    base::DeleteFile(base::FilePath(database.file.value() + "-wal"));
    base::DeleteFile(base::FilePath(database.file.value() + "-shm"));
  }
  database.stores.clear();
  database.indexes.clear();
  database.version = 0;
}

// Called when the database has no connections and hence no transactions, so BEGIN cannot meet one
// already open. It makes the connection together with its upgrade transaction and tells the frame
// to upgrade. The open request itself is answered later, by Finish, once the upgrade has committed
// or failed.
void IndexedDBEngine::StartUpgrade(Database& database, Request request,
                                   Events& events) {
  auto connection = std::make_unique<Connection>();
  connection->host = request.host;
  connection->id = request.connection;
  connection->database = &database;
  auto transaction = std::make_unique<Transaction>();
  transaction->host = request.host;
  // The renderer's ids are positive; the versionchange transaction of a
  // request is named after it.
  transaction->id = -request.id;
  transaction->connection = connection.get();
  transaction->writer = true;
  transaction->versionchange = true;
  transaction->strict = true;
  transaction->request = request.id;
  transaction->old_version = database.version;
  database.connections.push_back(std::move(connection));
  database.upgrading = true;
  // Set before BEGIN, since SQLite does not change this level inside a transaction. With FULL the
  // log is synced to disk at the commit.
  Exec(database, "PRAGMA synchronous=FULL");
  Exec(database, "BEGIN IMMEDIATE");
  // The old row is removed and the new one written inside the transaction, so a rollback brings
  // back the old version, or the missing row of a new database.
  if (sqlite3_stmt* clear = Prepare(database, "DELETE FROM meta")) {
    Reset reset(clear);
    sqlite3_step(clear);
  }
  if (sqlite3_stmt* meta = Prepare(
          database, "INSERT INTO meta (origin, name, version) VALUES (?, ?, ?)")) {
    Reset reset(meta);
    BindBlob(meta, 1, database.origin);
    BindBlob(meta, 2, database.name);
    sqlite3_bind_int64(meta, 3, static_cast<int64_t>(request.version));
    sqlite3_step(meta);
  }
  Event upgrade = MakeEvent(Event::kUpgradeNeeded, request.host, request.id);
  upgrade.transaction = transaction->id;
  // Version and metadata are read before database.version changes below, since the page is to see
  // the state it upgrades from.
  upgrade.old_version = database.version;
  upgrade.new_version = request.version;
  upgrade.metadata = Metadata(database);
  database.version = request.version;
  // BEGIN was issued above; with this mark StartTransactions passes over the transaction and does
  // not issue a second one.
  transaction->started = true;
  database.transactions.push_back(std::move(transaction));
  events.push_back(std::move(upgrade));
}

IndexedDBEngine::Events IndexedDBEngine::Close(HostId host,
                                               int64_t connection_id) {
  Events events;
  Connection* connection = FindConnection(host, connection_id);
  if (!connection) return events;
  // From here on no transaction can be made on the connection, but those already made still run.
  // If there are some, Finish drops the connection after the last of them.
  connection->close_pending = true;
  // Closing counts as the answer to a version change, so a waiting request does not also expect
  // VersionChangeHandled.
  connection->change_pending = false;
  // Taken now, because DropConnection destroys the connection while the database is still needed
  // below.
  Database& database = *connection->database;
  bool busy = false;
  for (auto& transaction : database.transactions) {
    if (transaction->connection == connection) busy = true;
  }
  if (!busy) DropConnection(connection, events);
  ProcessRequests(database, events);
  return events;
}

// Destroys the connection, so the pointer passed in is dead afterwards. Transactions point at
// their connection without owning it; callers therefore make sure that none is left.
void IndexedDBEngine::DropConnection(Connection* connection, Events& events) {
  Database& database = *connection->database;
  auto& list = database.connections;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const std::unique_ptr<Connection>& c) {
                              return c.get() == connection;
                            }),
             list.end());
}

// The page has seen the version change and may have kept the connection open. When the last answer
// is in, ProcessRequests can go on or report that the request is blocked.
IndexedDBEngine::Events IndexedDBEngine::VersionChangeHandled(
    HostId host, int64_t connection_id) {
  Events events;
  Connection* connection = FindConnection(host, connection_id);
  if (!connection) return events;
  connection->change_pending = false;
  ProcessRequests(*connection->database, events);
  return events;
}

IndexedDBEngine::Events IndexedDBEngine::CreateTransaction(
    HostId host, int64_t connection_id, int64_t id, std::vector<int64_t> scope,
    bool readwrite, bool strict) {
  Events events;
  Connection* connection = FindConnection(host, connection_id);
  // An unknown or closing connection and an id already in use are answered as a transaction that
  // ended at once, so the page is not left waiting for its end.
  if (!connection || connection->close_pending || FindTransaction(host, id)) {
    Event done = MakeEvent(Event::kTransactionDone, host, id);
    done.error_name = "InvalidStateError";
    done.error_message = "The database connection is closing.";
    events.push_back(std::move(done));
    return events;
  }
  auto transaction = std::make_unique<Transaction>();
  transaction->host = host;
  transaction->id = id;
  transaction->connection = connection;
  transaction->scope.insert(scope.begin(), scope.end());
  transaction->writer = readwrite;
  transaction->strict = strict;
  Database& database = *connection->database;
  // The place in this list is the order of creation, on which StartTransactions bases its
  // decisions.
  database.transactions.push_back(std::move(transaction));
  StartTransactions(database, events);
  return events;
}

void IndexedDBEngine::StartTransactions(Database& database, Events& events) {
  // Transactions start in the order they were made, each once none made
  // before it that is still running conflicts with it: readers share,
  // writers of a database take turns (one SQLite transaction at a time),
  // and a reader waits for a writer whose scope it shares.
  std::vector<std::pair<HostId, int64_t>> started;
  // Finished transactions have left the list, so those before this one are running or waiting, and
  // both hold back one that conflicts. Take writer A on store 1, writer B on store 2, reader C on
  // store 2 and reader D on store 3: A runs, B waits for A, C waits for B although B has not
  // started, and D starts at once.
  for (size_t i = 0; i < database.transactions.size(); ++i) {
    Transaction& candidate = *database.transactions[i];
    if (candidate.started) continue;
    bool blocked = false;
    for (size_t j = 0; j < i && !blocked; ++j) {
      Transaction& earlier = *database.transactions[j];
      if (!earlier.writer && !candidate.writer) continue;
      if (earlier.writer && candidate.writer) {
        blocked = true;
        break;
      }
      // One of the two reads and the other writes, so they conflict only over a shared store. An
      // upgrade conflicts with whatever store is named, since it can touch them all and its own
      // scope is empty.
      for (int64_t store : candidate.scope) {
        if (earlier.versionchange || earlier.scope.count(store)) {
          blocked = true;
          break;
        }
      }
    }
    if (blocked) continue;
    candidate.started = true;
    // Readers open no SQLite transaction. They use the same handle as a running writer and would
    // see its uncommitted rows, so the scope test above is what keeps them apart.
    if (candidate.writer) {
      Exec(database, candidate.strict ? "PRAGMA synchronous=FULL"
                                      : "PRAGMA synchronous=NORMAL");
      Exec(database, "BEGIN IMMEDIATE");
    }
    started.emplace_back(candidate.host, candidate.id);
  }
  for (const auto& [host, id] : started) {
    // Running one may finish it and others (they are looked up again).
    if (Transaction* transaction = FindTransaction(host, id))
      RunWaiting(*transaction, events);
  }
}

// Runs the batches in order of arrival; each gives one event with an outcome for each of its
// operations. A failed operation stops neither the ones after it nor the transaction, which goes
// on until it is committed or aborted. When a commit was requested, this ends in Finish, which
// destroys the transaction, so callers must not touch it afterwards.
void IndexedDBEngine::RunWaiting(Transaction& transaction, Events& events) {
  while (!transaction.waiting.empty()) {
    auto [call, operations] = std::move(transaction.waiting.front());
    transaction.waiting.pop_front();
    Event executed = MakeEvent(Event::kExecuted, transaction.host, transaction.id);
    executed.call = call;
    executed.outcomes.reserve(operations.size());
    for (const Operation& op : operations)
      executed.outcomes.push_back(Run(transaction, op));
    events.push_back(std::move(executed));
  }
  if (transaction.commit_requested)
    Finish(transaction, /*commit=*/true, "", "", events);
}

IndexedDBEngine::Events IndexedDBEngine::Execute(
    HostId host, int64_t id, int64_t call, std::vector<Operation> operations) {
  Events events;
  Transaction* transaction = FindTransaction(host, id);
  if (!transaction || transaction->commit_requested) {
    // Ended already: the renderer has heard or will hear why.
    Event executed = MakeEvent(Event::kExecuted, host, id);
    executed.call = call;
    events.push_back(std::move(executed));
    return events;
  }
  // A transaction that has not started keeps the batch until StartTransactions lets it run; a
  // started one runs it at once.
  transaction->waiting.emplace_back(call, std::move(operations));
  if (transaction->started) RunWaiting(*transaction, events);
  return events;
}

// For a transaction that has not started, the wish is only noted, and RunWaiting commits it after
// its batches have run. An unknown id gives no event; it may belong to a transaction whose end was
// already reported.
IndexedDBEngine::Events IndexedDBEngine::Commit(HostId host, int64_t id) {
  Events events;
  Transaction* transaction = FindTransaction(host, id);
  if (!transaction) return events;
  transaction->commit_requested = true;
  if (transaction->started && transaction->waiting.empty())
    Finish(*transaction, /*commit=*/true, "", "", events);
  return events;
}

IndexedDBEngine::Events IndexedDBEngine::Abort(HostId host, int64_t id) {
  Events events;
  Transaction* transaction = FindTransaction(host, id);
  if (!transaction) return events;
  Finish(*transaction, /*commit=*/false, "AbortError",
         "The transaction was aborted.", events);
  return events;
}

// Transactions end here, whether by commit, abort, clearing or a lost host. The steps depend on
// their order: waiting batches are answered, SQLite commits or rolls back, the end is reported,
// the transaction leaves the list, and only then do others get their turn. The object behind
// `transaction` is destroyed on the way.
void IndexedDBEngine::Finish(Transaction& transaction, bool commit,
                             const std::string& error,
                             const std::string& message, Events& events) {
  Connection* connection = transaction.connection;
  Database& database = *connection->database;
  // Copies, because a commit that fails turns into an abort with an error of its own.
  std::string error_name = error;
  std::string error_message = message;
  // Outcomes still waiting are answered empty; the transaction's end says
  // what became of them.
  for (auto& [call, operations] : transaction.waiting) {
    Event executed = MakeEvent(Event::kExecuted, transaction.host, transaction.id);
    executed.call = call;
    events.push_back(std::move(executed));
  }
  transaction.waiting.clear();
  // A transaction that reads or has not started never issued BEGIN and has nothing to commit or
  // roll back.
  if (transaction.started && transaction.writer) {
    if (commit) {
      if (!Exec(database, "COMMIT")) {
        // A failed COMMIT can leave the SQLite transaction open, and the next BEGIN would then
        // fail; rolling back closes it.
        Exec(database, "ROLLBACK");
        commit = false;
        error_name = "UnknownError";
        error_message = "The transaction could not be written.";
      }
    } else {
      Exec(database, "ROLLBACK");
    }
  }
  // Copied out here, because the erase below destroys the transaction.
  const bool versionchange = transaction.versionchange;
  const int64_t request = transaction.request;
  const uint64_t old_version = transaction.old_version;
  Event done = MakeEvent(Event::kTransactionDone, transaction.host, transaction.id);
  done.error_name = error_name;
  done.error_message = error_message;
  events.push_back(std::move(done));
  auto& list = database.transactions;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const std::unique_ptr<Transaction>& t) {
                              return t.get() == &transaction;
                            }),
             list.end());
  if (versionchange) {
    database.upgrading = false;
    Event finished = MakeEvent(Event::kRequestDone, connection->host, request);
    // The answer to the open request comes after the event that ends the transaction, and carries
    // the schema as the upgrade left it.
    if (commit) {
      finished.new_version = database.version;
      finished.metadata = Metadata(database);
    } else {
      // The schema and version are as they were.
      LoadSchema(database);
      (void)old_version;
      finished.error_name = "AbortError";
      finished.error_message = "The upgrade transaction was aborted.";
      // After a failed upgrade the open has failed too, so its connection is not kept.
      connection->close_pending = true;
    }
    events.push_back(std::move(finished));
  }
  // Close was called while transactions were running; the last of them takes the connection with
  // it.
  if (connection->close_pending) {
    bool busy = false;
    for (auto& other : database.transactions) {
      if (other->connection == connection) busy = true;
    }
    if (!busy) DropConnection(connection, events);
  }
  // The list has one transaction fewer, so others may now start, and one of those may finish and
  // come back to this method. The requests come second, as an open or delete can go on only when
  // the connections are gone.
  StartTransactions(database, events);
  ProcessRequests(database, events);
}

// Removes what a frame left behind. Its queued requests go first, so that the aborts below cannot
// start one of them; then its transactions, and last its connections, which the transactions point
// to. Requests of other frames that waited for those connections can go on afterwards.
IndexedDBEngine::Events IndexedDBEngine::HostGone(HostId host) {
  Events events;
  for (auto& database : databases_) {
    auto& requests = database->requests;
    requests.erase(std::remove_if(requests.begin(), requests.end(),
                                  [&](const Request& r) {
                                    // One already upgrading is the
                                    // transaction's to finish.
                                    return r.host == host;
                                  }),
                   requests.end());
    for (;;) {
      Transaction* doomed = nullptr;
      for (auto& transaction : database->transactions) {
        // There is no break, so the last one made is taken. Since a transaction waits only for
        // earlier ones, ending it does not set off another of this host. The search begins anew
        // each time because Finish changes the list.
        if (transaction->host == host) doomed = transaction.get();
      }
      if (!doomed) break;
      Finish(*doomed, /*commit=*/false, "AbortError", "", events);
    }
    for (;;) {
      Connection* doomed = nullptr;
      for (auto& connection : database->connections) {
        if (connection->host == host) doomed = connection.get();
      }
      if (!doomed) break;
      DropConnection(doomed, events);
    }
    ProcessRequests(*database, events);
  }
  // Nobody is left to hear of it.
  events.erase(std::remove_if(events.begin(), events.end(),
                              [&](const Event& e) { return e.host == host; }),
               events.end());
  return events;
}

// Deletes the databases of one origin, or of all origins when it is empty. Files that no entry in
// the list refers to are deleted directly; databases in the list are first brought to an end, with
// events to the frames that use them.
IndexedDBEngine::Events IndexedDBEngine::ClearOrigin(const std::string& origin) {
  Events events;
  // Files of databases not opened since the start.
  {
    for (const base::FilePath& file : DatabaseFiles(directory_)) {
      bool known = false;
      for (auto& database : databases_) {
        if (database->file == file) known = true;
      }
      if (known) continue;
      // Opened read-only just to learn the owner from the meta row. When it cannot be read the
      // owner stays empty, and the file is deleted only if everything is being cleared.
      sqlite3* db = nullptr;
      std::string owner;
      if (sqlite3_open_v2(file.value().c_str(), &db, SQLITE_OPEN_READONLY,
                          nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT origin FROM meta", -1, &stmt,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
          owner = Column(stmt, 0);
        sqlite3_finalize(stmt);
      }
      sqlite3_close(db);
      if (!origin.empty() && owner != origin) continue;
      base::DeleteFile(file);
      base::DeleteFile(base::FilePath(file.value() + "-wal"));
      base::DeleteFile(base::FilePath(file.value() + "-shm"));
    }
  }
  for (auto& database : databases_) {
    if (!origin.empty() && database->origin != origin) continue;
    // The requests are answered and removed before the transactions end, because Finish calls
    // ProcessRequests and would otherwise start the next one in a database about to be deleted.
    for (auto& request : database->requests) {
      Event done = MakeEvent(Event::kRequestDone, request.host, request.id);
      done.error_name = "AbortError";
      done.error_message = "The database was cleared.";
      events.push_back(std::move(done));
    }
    database->requests.clear();
    // Finish takes the transaction out of the list, so the front is a new one each time and the
    // loop ends.
    while (!database->transactions.empty()) {
      Finish(*database->transactions.front(), /*commit=*/false, "AbortError",
             "The database was cleared.", events);
    }
    // Sent after the transactions have reported their end, so a page hears of its aborted work
    // before it hears that the connection is lost.
    for (auto& connection : database->connections) {
      events.push_back(
          MakeEvent(Event::kForcedClose, connection->host, connection->id));
    }
    database->connections.clear();
    RemoveFile(*database);
  }
  return events;
}

// Lists names and versions without creating anything. A version of 0 marks a database that was
// never upgraded or was deleted, and it is left out. On disk, databases not in the list are read
// through a handle of their own, opened read-only for the moment.
std::vector<std::pair<std::string, uint64_t>> IndexedDBEngine::Databases(
    const std::string& origin) {
  std::vector<std::pair<std::string, uint64_t>> list;
  if (directory_.empty()) {
    for (auto& database : databases_) {
      if (database->origin == origin && database->version > 0)
        list.emplace_back(database->name, database->version);
    }
    return list;
  }
  for (const base::FilePath& file : DatabaseFiles(directory_)) {
    Database* open = nullptr;
    for (auto& database : databases_) {
      if (database->file == file) open = database.get();
    }
    // Taken from memory instead of from the file, where the uncommitted version of an upgrade is
    // not visible to a second handle.
    if (open) {
      // An upgrade in progress counts with its new version.
      if (open->origin == origin && open->db && open->version > 0)
        list.emplace_back(open->name, open->version);
      continue;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.value().c_str(), &db, SQLITE_OPEN_READONLY,
                        nullptr) == SQLITE_OK) {
      sqlite3_stmt* stmt = nullptr;
      // The conditions run in order and stop at the first that fails, so no column is read unless
      // a row was found. The cleanup below accepts null pointers.
      if (sqlite3_prepare_v2(db, "SELECT origin, name, version FROM meta", -1,
                             &stmt, nullptr) == SQLITE_OK &&
          sqlite3_step(stmt) == SQLITE_ROW && Column(stmt, 0) == origin &&
          sqlite3_column_int64(stmt, 2) > 0) {
        list.emplace_back(Column(stmt, 1),
                          static_cast<uint64_t>(sqlite3_column_int64(stmt, 2)));
      }
      sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
  }
  // The files come by their hashed names, which says nothing about the order of the databases;
  // sorting orders the list by name.
  std::sort(list.begin(), list.end());
  return list;
}

// Adds up the key and value bytes of the records in the origin's databases that are open here;
// index entries are not counted.
uint64_t IndexedDBEngine::Usage(const std::string& origin) {
  uint64_t total = 0;
  for (auto& database : databases_) {
    if (database->origin != origin || !database->db) continue;
    // SUM over no rows is NULL, and IFNULL turns that into 0 for an empty database.
    sqlite3_stmt* size = Prepare(
        *database,
        "SELECT IFNULL(SUM(LENGTH(key) + LENGTH(value)), 0) FROM records");
    if (!size) continue;
    Reset reset(size);
    if (sqlite3_step(size) == SQLITE_ROW)
      total += static_cast<uint64_t>(sqlite3_column_int64(size, 0));
  }
  return total;
}

// --- requests of a transaction ---------------------------------------------

Outcome IndexedDBEngine::Run(Transaction& transaction, const Operation& op) {
  // Checks what the operations have in common, so that the methods below can rely on it: the store
  // exists and belongs to the transaction, a given index belongs to that store, and a write comes
  // from a writer.
  Database& database = *transaction.connection->database;
  // Tests a range of enum values: the schema operations have to stay next to each other, from
  // kCreateStore to kRenameIndex.
  const bool schema = op.kind >= kCreateStore && op.kind <= kRenameIndex;
  if (schema) {
    if (!transaction.versionchange)
      return Error("InvalidStateError", "The database is not being upgraded.");
    return RunSchema(transaction, op);
  }
  // An upgrade has an empty scope and may use any store of the database; other transactions are
  // held to the stores they named when they were made.
  auto store = database.stores.find(op.store);
  if (store == database.stores.end() ||
      (!transaction.versionchange && !transaction.scope.count(op.store)))
    return Error("NotFoundError", "The object store is not in the transaction.");
  // Index 0 means that the operation works on the store itself.
  if (op.index && (!database.indexes.count(op.index) ||
                   database.indexes[op.index].store != op.store))
    return Error("NotFoundError", "The index does not exist.");
  const bool writes = op.kind == kPut || op.kind == kDelete ||
                      op.kind == kClear || op.kind == kIndexEntries;
  if (writes && !transaction.writer)
    return Error("ReadOnlyError", "The transaction is read-only.");
  switch (op.kind) {
    case kPut:
      return RunPut(database, op);
    case kGet:
    case kGetAll:
    case kCount:
    case kCursor:
      return RunRead(database, op);
    case kDelete:
      return RunDelete(database, op, false);
    case kClear:
      return RunDelete(database, op, true);
    // Adds entries of one index to a record that is already stored, as is needed when an index is
    // made over existing records.
    case kIndexEntries: {
      auto index = database.indexes.find(op.index);
      // The check above lets index 0 pass, so the index is looked up again here.
      if (index == database.indexes.end()) return Error("NotFoundError", "");
      sqlite3_stmt* exists = Prepare(
          database, "SELECT 1 FROM records WHERE store_id = ? AND key = ?");
      sqlite3_stmt* clash = Prepare(
          database,
          "SELECT 1 FROM index_data WHERE index_id = ? AND key = ? AND "
          "primary_key != ? LIMIT 1");
      sqlite3_stmt* insert = Prepare(
          database,
          "INSERT OR IGNORE INTO index_data (index_id, key, primary_key, "
          "store_id) VALUES (?, ?, ?, ?)");
      if (!exists || !clash || !insert) return Error("UnknownError", "");
      {
        Reset reset(exists);
        sqlite3_bind_int64(exists, 1, op.store);
        BindBlob(exists, 2, op.primary);
        // The record was deleted in the meantime: there is nothing to index, and that is no error.
        if (sqlite3_step(exists) != SQLITE_ROW) return Outcome();
      }
      for (const auto& [id, keys] : op.index_keys) {
        if (id != op.index) continue;
        for (const std::string& key : keys) {
          if (index->second.unique) {
            Reset reset(clash);
            sqlite3_bind_int64(clash, 1, op.index);
            BindBlob(clash, 2, key);
            // The record's own primary key is left out of the search, so a record does not clash
            // with an entry it already has.
            BindBlob(clash, 3, op.primary);
            if (sqlite3_step(clash) == SQLITE_ROW)
              return Error("ConstraintError",
                           "The index's unique constraint is broken.");
          }
          // An entry with the same index key and primary key is ignored, so a key that occurs
          // twice in the list is stored once.
          Reset reset(insert);
          sqlite3_bind_int64(insert, 1, op.index);
          BindBlob(insert, 2, key);
          BindBlob(insert, 3, op.primary);
          sqlite3_bind_int64(insert, 4, op.store);
          sqlite3_step(insert);
        }
      }
      return Outcome();
    }
  }
  // The operation's kind comes from the page unchecked, so an unknown value ends up here.
  return Error("UnknownError", "An unknown request.");
}

// Gives the key the generator would hand out next and, with `advance`, stores that number plus
// one. RunPut first only looks, and advances when its checks have passed, so a refused put does
// not use up a key.
std::optional<uint64_t> IndexedDBEngine::NextKey(Database& database,
                                                 int64_t store, bool advance) {
  sqlite3_stmt* select =
      Prepare(database, "SELECT next_key FROM stores WHERE id = ?");
  if (!select) return std::nullopt;
  double next = 1;
  {
    Reset reset(select);
    sqlite3_bind_int64(select, 1, store);
    if (sqlite3_step(select) == SQLITE_ROW) next = sqlite3_column_double(select, 0);
  }
  if (next > kMaxGenerated) return std::nullopt;
  if (advance) {
    sqlite3_stmt* update =
        Prepare(database, "UPDATE stores SET next_key = ? WHERE id = ?");
    if (!update) return std::nullopt;
    Reset reset(update);
    sqlite3_bind_double(update, 1, next + 1);
    sqlite3_bind_int64(update, 2, store);
    sqlite3_step(update);
  }
  return static_cast<uint64_t>(next);
}

// Moves the generator past a number key that the page chose itself. The condition in the UPDATE
// lets it only go up: with 3 as the next key, an explicit 5.7 sets it to 6, while an explicit 2
// leaves it at 3. Keys that are not numbers do not move it.
void IndexedDBEngine::Bump(Database& database, int64_t store,
                           const std::string& key) {
  std::optional<double> number = DecodeIndexedDBNumber(key);
  if (!number) return;
  sqlite3_stmt* update = Prepare(
      database, "UPDATE stores SET next_key = ? WHERE id = ? AND next_key <= ?");
  if (!update) return;
  // Past 2^53 the generator is spent; it stays there.
  double next = std::min(std::floor(*number) + 1, kMaxGenerated + 1);
  Reset reset(update);
  sqlite3_bind_double(update, 1, next);
  sqlite3_bind_int64(update, 2, store);
  sqlite3_bind_double(update, 3, *number);
  sqlite3_step(update);
}

// Stores a record with its index entries and returns its key. Run has checked the store, which
// matters for the lookup below: the [] operator would add an empty store for an unknown id.
Outcome IndexedDBEngine::RunPut(Database& database, const Operation& op) {
  const Store& store = database.stores[op.store];
  Outcome outcome;
  std::string key = op.key;
  if (op.flags & kNoKey) {
    if (!store.auto_increment)
      return Error("DataError", "The object store has no key generator.");
    // Only looked at here; the key is used up further down, after the checks.
    std::optional<uint64_t> next = NextKey(database, op.store, false);
    if (!next)
      return Error("ConstraintError", "The key generator has run out of keys.");
    key = EncodeIndexedDBNumber(static_cast<double>(*next));
  }
  // Every check comes before any change: a refused request leaves nothing.
  if (!(op.flags & kOverwrite)) {
    sqlite3_stmt* exists = Prepare(
        database, "SELECT 1 FROM records WHERE store_id = ? AND key = ?");
    if (!exists) return Error("UnknownError", "");
    Reset reset(exists);
    sqlite3_bind_int64(exists, 1, op.store);
    BindBlob(exists, 2, key);
    if (sqlite3_step(exists) == SQLITE_ROW)
      return Error("ConstraintError", "Key already exists in the object store.");
  }
  // A unique index refuses a key that belongs to another record. The record's own entries are no
  // clash, because overwriting replaces them.
  for (const auto& [id, keys] : op.index_keys) {
    auto index = database.indexes.find(id);
    if (index == database.indexes.end() || index->second.store != op.store)
      return Error("NotFoundError", "The index does not exist.");
    if (!index->second.unique) continue;
    sqlite3_stmt* clash = Prepare(
        database,
        "SELECT 1 FROM index_data WHERE index_id = ? AND key = ? AND "
        "primary_key != ? LIMIT 1");
    if (!clash) return Error("UnknownError", "");
    for (const std::string& index_key : keys) {
      Reset reset(clash);
      sqlite3_bind_int64(clash, 1, id);
      BindBlob(clash, 2, index_key);
      BindBlob(clash, 3, key);
      if (sqlite3_step(clash) == SQLITE_ROW)
        return Error("ConstraintError",
                     "The index's unique constraint is broken.");
    }
  }
  if (op.flags & kNoKey) {
    NextKey(database, op.store, true);
  } else if (store.auto_increment) {
    Bump(database, op.store, key);
  }
  // The old value's index entries are removed before the new ones are written, or the record would
  // still be found under keys it no longer has. Without the overwrite flag no record existed, so
  // there are none.
  if (op.flags & kOverwrite) {
    sqlite3_stmt* old = Prepare(
        database, "DELETE FROM index_data WHERE store_id = ? AND primary_key = ?");
    if (!old) return Error("UnknownError", "");
    Reset reset(old);
    sqlite3_bind_int64(old, 1, op.store);
    BindBlob(old, 2, key);
    sqlite3_step(old);
  }
  sqlite3_stmt* put = Prepare(
      database,
      "INSERT OR REPLACE INTO records (store_id, key, value) VALUES (?, ?, ?)");
  sqlite3_stmt* entry = Prepare(
      database,
      "INSERT OR IGNORE INTO index_data (index_id, key, primary_key, store_id) "
      "VALUES (?, ?, ?, ?)");
  if (!put || !entry) return Error("UnknownError", "");
  {
    Reset reset(put);
    sqlite3_bind_int64(put, 1, op.store);
    BindBlob(put, 2, key);
    BindBlob(put, 3, op.value);
    // An INSERT that succeeds ends in SQLITE_DONE; a failure to store is reported to the page as a
    // lack of space.
    if (sqlite3_step(put) != SQLITE_DONE)
      return Error("QuotaExceededError", "The value could not be stored.");
  }
  for (const auto& [id, keys] : op.index_keys) {
    for (const std::string& index_key : keys) {
      Reset reset(entry);
      sqlite3_bind_int64(entry, 1, id);
      BindBlob(entry, 2, index_key);
      BindBlob(entry, 3, key);
      sqlite3_bind_int64(entry, 4, op.store);
      sqlite3_step(entry);
    }
  }
  // The page needs the key back, since it cannot know one that was generated here.
  outcome.key = std::move(key);
  return outcome;
}

// Reads, counts and cursor steps are one SELECT put together from the flags. Parameters are
// numbered so that a missing part does not shift the others: ?1 is the store or index, ?2 and ?3
// the lower and upper bound, ?4 and ?5 the cursor's position. Finding nothing is a success without
// records.
Outcome IndexedDBEngine::RunRead(Database& database, const Operation& op) {
  const bool on_index = op.index != 0;
  const bool prev = op.flags & kPrev;
  const bool keys_only = op.flags & (kKeysOnly | kKeyOnly);
  const bool unique = on_index && (op.flags & kUnique);
  // Columns: the key, the primary key and the value.
  std::string key = on_index ? "i.key" : "r.key";
  std::string primary = on_index ? "i.primary_key" : "r.key";
  std::string sql;
  if (op.kind == kCount) {
    sql = "SELECT COUNT(*)";
  } else {
    // For a unique cursor the entries are grouped by index key and MIN picks the lowest primary
    // key, in both directions. SQLite then takes the value from the same row as the minimum.
    sql = "SELECT " + key + ", " + (unique ? "MIN(" + primary + ")" : primary) +
          ", " + (keys_only ? "NULL" : "r.value");
  }
  if (on_index) {
    // The join with the records is needed only for values; keys and counts come from the index
    // entries alone.
    sql += keys_only || op.kind == kCount
               ? " FROM index_data i WHERE i.index_id = ?1"
               : " FROM index_data i JOIN records r ON r.store_id = i.store_id "
                 "AND r.key = i.primary_key WHERE i.index_id = ?1";
  } else {
    sql += " FROM records r WHERE r.store_id = ?1";
  }
  if (op.flags & kLower) sql += " AND " + key + ((op.flags & kLowerOpen) ? " > ?2" : " >= ?2");
  if (op.flags & kUpper) sql += " AND " + key + ((op.flags & kUpperOpen) ? " < ?3" : " <= ?3");
  // Several records can share an index key, so the position there is a pair. Going forward from
  // key K and primary P, the next entry has a key above K, or the same K and a primary above P;
  // the inclusive flag also allows P itself. A backward cursor turns the comparisons round. Stores
  // and unique cursors compare the key alone.
  if (op.kind == kCursor && (op.flags & kPosition)) {
    const char* strict = prev ? " < " : " > ";
    const char* loose = prev ? " <= " : " >= ";
    const char* cmp = (op.flags & kPositionInclusive) ? loose : strict;
    if (on_index && (op.flags & kPositionPrimary) && !unique) {
      sql += " AND (" + key + std::string(strict) + "?4 OR (" + key + " = ?4 AND " +
             primary + cmp + "?5))";
    } else {
      sql += " AND " + key + cmp + "?4";
    }
  }
  if (op.kind != kCount) {
    if (unique) sql += " GROUP BY i.key";
    const char* dir = prev ? " DESC" : " ASC";
    sql += " ORDER BY " + key + dir;
    // The primary key runs in the same direction as the index key, to agree with the comparison of
    // positions above.
    if (on_index && !unique) sql += ", " + primary + dir;
    // A get takes one record; for the other reads a count of 0 means no limit. OFFSET needs a
    // LIMIT before it in SQLite, and -1 stands for none. A cursor with count 10 and skip 5 ends in
    // LIMIT 10 OFFSET 5.
    uint32_t limit = op.kind == kGet ? 1 : op.count;
    if (limit) sql += " LIMIT " + std::to_string(limit);
    else sql += " LIMIT -1";
    // A cursor's advance() skips records.
    if (op.kind == kCursor && op.skip) sql += " OFFSET " + std::to_string(op.skip);
  }
  sqlite3_stmt* stmt = Prepare(database, sql);
  if (!stmt) return Error("UnknownError", "The request could not be read.");
  Reset reset(stmt);
  sqlite3_bind_int64(stmt, 1, on_index ? op.index : op.store);
  if (op.flags & kLower) BindBlob(stmt, 2, op.key);
  if (op.flags & kUpper) BindBlob(stmt, 3, op.upper);
  if (op.kind == kCursor && (op.flags & kPosition)) {
    BindBlob(stmt, 4, op.position);
    if (op.flags & kPositionPrimary) BindBlob(stmt, 5, op.primary);
  }
  Outcome outcome;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    if (op.kind == kCount) {
      outcome.number = static_cast<uint64_t>(sqlite3_column_int64(stmt, 0));
      break;
    }
    Record record;
    record.key = Column(stmt, 0);
    // In a store the primary key is the key itself, so it is left empty instead of being sent
    // twice.
    record.primary = on_index ? Column(stmt, 1) : std::string();
    if (!keys_only) record.value = Column(stmt, 2);
    outcome.records.push_back(std::move(record));
  }
  return outcome;
}

// Deletes a range of records, or the whole store with `all`, together with their index entries.
// With neither bound set, the range text is empty and covers the whole store too. The key
// generator is not touched, so it goes on from where it was after a clear.
Outcome IndexedDBEngine::RunDelete(Database& database, const Operation& op,
                                   bool all) {
  std::string range;
  if (!all) {
    if (op.flags & kLower) range += (op.flags & kLowerOpen) ? " AND key > ?2" : " AND key >= ?2";
    if (op.flags & kUpper) range += (op.flags & kUpperOpen) ? " AND key < ?3" : " AND key <= ?3";
  }
  // The entries are found through the records they belong to, so they have to be deleted first;
  // once the records are gone, the inner SELECT would find nothing.
  sqlite3_stmt* entries = Prepare(
      database,
      "DELETE FROM index_data WHERE store_id = ?1 AND primary_key IN "
      "(SELECT key FROM records WHERE store_id = ?1" + range + ")");
  sqlite3_stmt* records =
      Prepare(database, "DELETE FROM records WHERE store_id = ?1" + range);
  if (!entries || !records) return Error("UnknownError", "");
  for (sqlite3_stmt* stmt : {entries, records}) {
    Reset reset(stmt);
    sqlite3_bind_int64(stmt, 1, op.store);
    if (!all && (op.flags & kLower)) BindBlob(stmt, 2, op.key);
    if (!all && (op.flags & kUpper)) BindBlob(stmt, 3, op.upper);
    sqlite3_step(stmt);
  }
  return Outcome();
}

// Changes the schema in the tables and in the maps in memory, which have to stay in step: checks
// and lookups read the maps, while a reload reads the tables. If the upgrade is aborted, SQLite
// rolls back the tables and Finish rebuilds the maps from them.
Outcome IndexedDBEngine::RunSchema(Transaction& transaction,
                                   const Operation& op) {
  Database& database = *transaction.connection->database;
  // Prepares, binds and steps one statement; the guard resets it when the lambda returns.
  auto run = [&](const char* sql, auto bind) {
    sqlite3_stmt* stmt = Prepare(database, sql);
    if (!stmt) return false;
    Reset reset(stmt);
    bind(stmt);
    return sqlite3_step(stmt) == SQLITE_DONE;
  };
  switch (op.kind) {
    case kCreateStore: {
      // The page chooses the ids, so one that is not positive or already taken is refused, as is a
      // key path that is not valid JSON of the right shape.
      if (op.store <= 0 || database.stores.count(op.store) ||
          !ValidKeyPath(op.key_path, true))
        return Error("ConstraintError", "The object store cannot be made.");
      for (const auto& [id, store] : database.stores) {
        if (store.name == op.name)
          return Error("ConstraintError", "An object store with the specified name already exists.");
      }
      Store store;
      store.id = op.store;
      store.name = op.name;
      // A null key path is kept as empty text, which Metadata turns back into null.
      store.key_path = op.key_path == "null" ? "" : op.key_path;
      store.auto_increment = op.flags & kAutoIncrement;
      // The generator starts at 1 for each new store, whether or not the store uses it.
      run("INSERT INTO stores (id, name, key_path, auto_increment, next_key) "
          "VALUES (?, ?, ?, ?, 1)",
          [&](sqlite3_stmt* s) {
            sqlite3_bind_int64(s, 1, store.id);
            BindBlob(s, 2, store.name);
            BindText(s, 3, store.key_path);
            sqlite3_bind_int(s, 4, store.auto_increment ? 1 : 0);
          });
      database.stores[store.id] = store;
      return Outcome();
    }
    case kDeleteStore: {
      if (!database.stores.count(op.store))
        return Error("NotFoundError", "The object store does not exist.");
      auto by_store = [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, op.store); };
      run("DELETE FROM index_data WHERE store_id = ?", by_store);
      run("DELETE FROM records WHERE store_id = ?", by_store);
      run("DELETE FROM indexes WHERE store_id = ?", by_store);
      run("DELETE FROM stores WHERE id = ?", by_store);
      // Erasing invalidates the iterator, so the loop goes on from the one that erase returns.
      for (auto it = database.indexes.begin(); it != database.indexes.end();) {
        if (it->second.store == op.store) it = database.indexes.erase(it);
        else ++it;
      }
      database.stores.erase(op.store);
      return Outcome();
    }
    case kRenameStore: {
      auto store = database.stores.find(op.store);
      if (store == database.stores.end())
        return Error("NotFoundError", "The object store does not exist.");
      // The store itself is passed over, so a rename to its present name succeeds. Records and
      // indexes refer to the store by id and need no change.
      for (const auto& [id, other] : database.stores) {
        if (id != op.store && other.name == op.name)
          return Error("ConstraintError", "An object store with the specified name already exists.");
      }
      store->second.name = op.name;
      run("UPDATE stores SET name = ? WHERE id = ?", [&](sqlite3_stmt* s) {
        BindBlob(s, 1, op.name);
        sqlite3_bind_int64(s, 2, op.store);
      });
      return Outcome();
    }
    case kCreateIndex: {
      // Unlike a store, an index must have a key path, so null is refused here.
      if (!database.stores.count(op.store) || op.index <= 0 ||
          database.indexes.count(op.index) || !ValidKeyPath(op.key_path, false))
        return Error("ConstraintError", "The index cannot be made.");
      for (const auto& [id, other] : database.indexes) {
        if (other.store == op.store && other.name == op.name)
          return Error("ConstraintError", "An index with the specified name already exists.");
      }
      Index index;
      index.id = op.index;
      index.store = op.store;
      index.name = op.name;
      index.key_path = op.key_path;
      index.unique = op.flags & kAutoIncrement;
      index.multi_entry = op.flags & kMultiEntry;
      run("INSERT INTO indexes (id, store_id, name, key_path, is_unique, "
          "multi_entry) VALUES (?, ?, ?, ?, ?, ?)",
          [&](sqlite3_stmt* s) {
            sqlite3_bind_int64(s, 1, index.id);
            sqlite3_bind_int64(s, 2, index.store);
            BindBlob(s, 3, index.name);
            BindText(s, 4, index.key_path);
            sqlite3_bind_int(s, 5, index.unique ? 1 : 0);
            sqlite3_bind_int(s, 6, index.multi_entry ? 1 : 0);
          });
      // The index starts out empty; entries for records already stored arrive through
      // kIndexEntries operations.
      database.indexes[index.id] = index;
      return Outcome();
    }
    case kDeleteIndex: {
      if (!database.indexes.count(op.index))
        return Error("NotFoundError", "The index does not exist.");
      auto by_index = [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, op.index); };
      run("DELETE FROM index_data WHERE index_id = ?", by_index);
      run("DELETE FROM indexes WHERE id = ?", by_index);
      database.indexes.erase(op.index);
      return Outcome();
    }
    case kRenameIndex: {
      auto index = database.indexes.find(op.index);
      if (index == database.indexes.end())
        return Error("NotFoundError", "The index does not exist.");
      // Names have to be unique only among the indexes of one store; two stores may each have an
      // index of the same name.
      for (const auto& [id, other] : database.indexes) {
        if (id != op.index && other.store == index->second.store &&
            other.name == op.name)
          return Error("ConstraintError", "An index with the specified name already exists.");
      }
      index->second.name = op.name;
      run("UPDATE indexes SET name = ? WHERE id = ?", [&](sqlite3_stmt* s) {
        BindBlob(s, 1, op.name);
        sqlite3_bind_int64(s, 2, op.index);
      });
      return Outcome();
    }
  }
  return Error("UnknownError", "An unknown request.");
}

}  // namespace content
