#ifndef BLINK_RENDERER_CORE_INDEXEDDB_IDB_DISPATCHER_H_
#define BLINK_RENDERER_CORE_INDEXEDDB_IDB_DISPATCHER_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "blink/public/mojom/indexeddb/indexed_db.mojom.h"

namespace blink {

// What the browser said about one request, connection or transaction.
struct IDBEventData {
  std::string kind;
  int64_t id = 0;
  int64_t transaction = 0;
  uint64_t old_version = 0;
  uint64_t new_version = 0;
  std::string error_name;
  std::string error_message;
  std::string metadata;
};

// Where a script context's IndexedDB calls go: the frame's connection to
// the browser (on the main thread) or a worker's way to it.
class IDBBackend {
 public:
  // Whoever made an id hears of its events.
  class Owner {
   public:
    virtual ~Owner() = default;
    virtual void OnEvent(const IDBEventData& event) = 0;
  };
  using ExecuteDone =
      base::OnceCallback<void(std::vector<mojom::IDBOutcomePtr>)>;
  using DatabasesDone = base::OnceCallback<void(
      std::vector<std::pair<std::string, uint64_t>>)>;

  virtual ~IDBBackend() = default;
  virtual void Register(int64_t id, base::WeakPtr<Owner> owner) = 0;
  virtual void Open(int64_t request, int64_t connection,
                    const std::string& name, uint64_t version) = 0;
  virtual void DeleteDatabase(int64_t request, const std::string& name) = 0;
  virtual void Databases(DatabasesDone done) = 0;
  virtual void Close(int64_t connection) = 0;
  virtual void VersionChangeHandled(int64_t connection) = 0;
  virtual void CreateTransaction(int64_t connection, int64_t transaction,
                                 std::vector<int64_t> scope, int32_t mode,
                                 bool strict) = 0;
  virtual void Execute(int64_t transaction,
                       std::vector<mojom::IDBOperationPtr> operations,
                       ExecuteDone done) = 0;
  virtual void Commit(int64_t transaction) = 0;
  virtual void Abort(int64_t transaction) = 0;
};

// A frame's IndexedDB connection (main thread): sends what the frame's
// contexts ask and hands the browser's events to the context that made
// the id.
class IDBDispatcher : public IDBBackend, public mojom::IDBClient {
 public:
  // `factory` outlives this.
  explicit IDBDispatcher(mojom::IDBFactory* factory);
  ~IDBDispatcher() override;

  // IDBBackend:
  void Register(int64_t id, base::WeakPtr<Owner> owner) override;
  void Open(int64_t request, int64_t connection, const std::string& name,
            uint64_t version) override;
  void DeleteDatabase(int64_t request, const std::string& name) override;
  void Databases(DatabasesDone done) override;
  void Close(int64_t connection) override;
  void VersionChangeHandled(int64_t connection) override;
  void CreateTransaction(int64_t connection, int64_t transaction,
                         std::vector<int64_t> scope, int32_t mode,
                         bool strict) override;
  void Execute(int64_t transaction,
               std::vector<mojom::IDBOperationPtr> operations,
               ExecuteDone done) override;
  void Commit(int64_t transaction) override;
  void Abort(int64_t transaction) override;

  // mojom::IDBClient:
  void Blocked(int64_t request, uint64_t old_version,
               uint64_t new_version) override;
  void UpgradeNeeded(int64_t request, int64_t transaction,
                     uint64_t old_version, uint64_t new_version,
                     const std::string& metadata) override;
  void RequestDone(int64_t request, const std::string& error_name,
                   const std::string& error_message, uint64_t version,
                   const std::string& metadata) override;
  void VersionChange(int64_t connection, uint64_t old_version,
                     uint64_t new_version) override;
  void TransactionDone(int64_t transaction, const std::string& error_name,
                       const std::string& error_message) override;
  void ForcedClose(int64_t connection) override;

  // A new id, unique in the process.
  static int64_t NewId();

 private:
  void Send(const IDBEventData& event, bool last);

  mojom::IDBFactory* const factory_;
  std::map<int64_t, base::WeakPtr<Owner>> owners_;
  base::WeakPtrFactory<IDBDispatcher> weak_factory_{this};
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_INDEXEDDB_IDB_DISPATCHER_H_
