#ifndef CONTENT_BROWSER_INDEXED_DB_INDEXED_DB_ENGINE_H_
#define CONTENT_BROWSER_INDEXED_DB_INDEXED_DB_ENGINE_H_

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/files/file_path.h"

typedef struct sqlite3 sqlite3;
typedef struct sqlite3_stmt sqlite3_stmt;

namespace content {

// The IndexedDB databases of one partition. Every database is a SQLite file
// of its own in the partition's "IndexedDB" directory (a SQLite database in
// memory for partitions kept in memory): a database's transactions lock,
// commit and go away with its file alone, and deleting a database is
// deleting its file. Lives on the storage thread; every method is called
// there. Keys arrive in the page's order-preserving encoding, so SQLite's
// byte order of blobs is the order of keys.
class IndexedDBEngine {
 public:
  // Who hears of a result: a frame's host and the renderer's id there.
  using HostId = int64_t;

  enum OpKind : int32_t {
    kPut = 1,
    kGet = 2,
    kGetAll = 3,
    kCount = 4,
    kDelete = 5,
    kClear = 6,
    kCursor = 7,
    kCreateStore = 10,
    kDeleteStore = 11,
    kRenameStore = 12,
    kCreateIndex = 13,
    kDeleteIndex = 14,
    kRenameIndex = 15,
    kIndexEntries = 16,
  };
  enum OpFlags : uint32_t {
    kLower = 1 << 0,
    kUpper = 1 << 1,
    kLowerOpen = 1 << 2,
    kUpperOpen = 1 << 3,
    // kPut: the store generates the key. kCursor: a position is given.
    kNoKey = 1 << 4,
    kOverwrite = 1 << 5,
    kKeysOnly = 1 << 6,
    kPrev = 1 << 7,
    kUnique = 1 << 8,
    kPosition = 1 << 9,
    kPositionPrimary = 1 << 10,
    kPositionInclusive = 1 << 11,
    // kCreateStore: autoIncrement; kCreateIndex: unique (the same bit).
    kAutoIncrement = 1 << 12,
    kMultiEntry = 1 << 13,
    // kGet/kGetAll: the key (or primary key) only.
    kKeyOnly = 1 << 14,
  };

  struct Operation {
    int32_t kind = 0;
    int64_t store = 0;
    int64_t index = 0;
    std::string key;
    std::string upper;
    std::string position;
    std::string primary;
    uint32_t flags = 0;
    uint32_t count = 0;
    uint32_t skip = 0;
    std::string value;
    std::string name;
    std::string key_path;
    std::vector<std::pair<int64_t, std::vector<std::string>>> index_keys;
  };
  struct Record {
    std::string key;
    std::string primary;
    std::string value;
  };
  struct Outcome {
    std::string error_name;
    std::string error_message;
    std::string key;
    uint64_t number = 0;
    std::vector<Record> records;
  };

  // What the frames hear, in order.
  struct Event {
    enum Type {
      kBlocked,
      kUpgradeNeeded,
      kRequestDone,
      kVersionChange,
      kTransactionDone,
      kForcedClose,
      kExecuted,
    };
    Type type = kRequestDone;
    HostId host = 0;
    // The request, connection or transaction.
    int64_t id = 0;
    int64_t transaction = 0;
    uint64_t old_version = 0;
    uint64_t new_version = 0;
    std::string error_name;
    std::string error_message;
    std::string metadata;
    // kExecuted: the host's number of the call, and its outcomes.
    int64_t call = 0;
    std::vector<Outcome> outcomes;
  };
  using Events = std::vector<Event>;

  // `directory` empty: everything is kept in memory.
  explicit IndexedDBEngine(const base::FilePath& directory);
  IndexedDBEngine(const IndexedDBEngine&) = delete;
  IndexedDBEngine& operator=(const IndexedDBEngine&) = delete;
  ~IndexedDBEngine();

  Events Open(HostId host, const std::string& origin, int64_t request,
              int64_t connection, const std::string& name, uint64_t version);
  Events DeleteDatabase(HostId host, const std::string& origin,
                        int64_t request, const std::string& name);
  std::vector<std::pair<std::string, uint64_t>> Databases(
      const std::string& origin);
  Events Close(HostId host, int64_t connection);
  Events VersionChangeHandled(HostId host, int64_t connection);
  Events CreateTransaction(HostId host, int64_t connection,
                           int64_t transaction, std::vector<int64_t> scope,
                           bool readwrite, bool strict);
  Events Execute(HostId host, int64_t transaction, int64_t call,
                 std::vector<Operation> operations);
  Events Commit(HostId host, int64_t transaction);
  Events Abort(HostId host, int64_t transaction);
  // The frame went: its connections close, its transactions abort and its
  // waiting requests are dropped.
  Events HostGone(HostId host);
  // Deletes the databases of `origin` (every origin when empty); their
  // connections are closed first.
  Events ClearOrigin(const std::string& origin);
  // Bytes of `origin`'s databases.
  uint64_t Usage(const std::string& origin);

 private:
  struct Store {
    int64_t id = 0;
    std::string name;
    std::string key_path;  // JSON: null, a string or an array of strings
    bool auto_increment = false;
  };
  struct Index {
    int64_t id = 0;
    int64_t store = 0;
    std::string name;
    std::string key_path;
    bool unique = false;
    bool multi_entry = false;
  };
  struct Database;
  struct Connection {
    HostId host = 0;
    int64_t id = 0;
    Database* database = nullptr;
    bool close_pending = false;
    // Waiting for the frame to dispatch its versionchange event.
    bool change_pending = false;
  };
  struct Transaction {
    HostId host = 0;
    int64_t id = 0;
    Connection* connection = nullptr;
    std::set<int64_t> scope;
    bool writer = false;
    bool versionchange = false;
    bool strict = false;
    bool started = false;
    bool commit_requested = false;
    std::deque<std::pair<int64_t, std::vector<Operation>>> waiting;
    // kOpen of a new version: the request that finishes with it.
    int64_t request = 0;
    uint64_t old_version = 0;
  };
  struct Request {
    HostId host = 0;
    int64_t id = 0;
    int64_t connection = 0;  // 0: a delete
    uint64_t version = 0;
    bool blocked_sent = false;
    bool changes_sent = false;
  };
  struct Database {
    std::string origin;
    std::string name;
    base::FilePath file;
    sqlite3* db = nullptr;
    uint64_t version = 0;
    std::map<int64_t, Store> stores;
    std::map<int64_t, Index> indexes;
    std::vector<std::unique_ptr<Connection>> connections;
    std::vector<std::unique_ptr<Transaction>> transactions;
    std::deque<Request> requests;
    // A versionchange transaction runs.
    bool upgrading = false;
    std::map<std::string, sqlite3_stmt*> statements;
  };

  Database* Find(const std::string& origin, const std::string& name,
                 bool create);
  bool OpenFile(Database& database);
  void LoadSchema(Database& database);
  void CloseFile(Database& database);
  std::string Metadata(const Database& database) const;
  sqlite3_stmt* Prepare(Database& database, const std::string& sql);
  bool Exec(Database& database, const char* sql);

  // Runs what can run of `database`'s waiting requests.
  void ProcessRequests(Database& database, Events& events);
  void StartUpgrade(Database& database, Request request, Events& events);
  void StartTransactions(Database& database, Events& events);
  void RunWaiting(Transaction& transaction, Events& events);
  void Finish(Transaction& transaction, bool commit, const std::string& error,
              const std::string& message, Events& events);
  void DropConnection(Connection* connection, Events& events);
  Transaction* FindTransaction(HostId host, int64_t id);
  Connection* FindConnection(HostId host, int64_t id);
  // Closes and deletes the database's file; it is made again when opened.
  void RemoveFile(Database& database);

  Outcome Run(Transaction& transaction, const Operation& op);
  Outcome RunPut(Database& database, const Operation& op);
  Outcome RunRead(Database& database, const Operation& op);
  Outcome RunDelete(Database& database, const Operation& op, bool all);
  Outcome RunSchema(Transaction& transaction, const Operation& op);
  std::optional<uint64_t> NextKey(Database& database, int64_t store,
                                  bool advance);
  void Bump(Database& database, int64_t store, const std::string& key);

  const base::FilePath directory_;
  std::vector<std::unique_ptr<Database>> databases_;
};

// The order-preserving encoding of a number key (what the page writes).
std::string EncodeIndexedDBNumber(double value);
// The number of an encoded number key, or none for other keys.
std::optional<double> DecodeIndexedDBNumber(const std::string& key);

}  // namespace content

#endif  // CONTENT_BROWSER_INDEXED_DB_INDEXED_DB_ENGINE_H_
