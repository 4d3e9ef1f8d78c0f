#ifndef CONTENT_BROWSER_INDEXED_DB_INDEXED_DB_CONTEXT_H_
#define CONTENT_BROWSER_INDEXED_DB_INDEXED_DB_CONTEXT_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "blink/public/mojom/indexeddb/indexed_db.mojom.h"
#include "content/browser/indexed_db/indexed_db_engine.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"
#include "mojo/public/cpp/bindings/associated_remote.h"

namespace content {

class DOMStorageContext;
class DomStorageHost;
class IndexedDBContext;

// One frame's end of IndexedDB (UI thread): the databases of the origin of
// the document the browser committed in the frame.
class IndexedDBHost : public blink::mojom::IDBFactory {
 public:
  IndexedDBHost(DomStorageHost* origin_of,
                base::WeakPtr<IndexedDBContext> context);
  IndexedDBHost(const IndexedDBHost&) = delete;
  IndexedDBHost& operator=(const IndexedDBHost&) = delete;
  ~IndexedDBHost() override;

  void Bind(
      mojo::PendingAssociatedReceiver<blink::mojom::IDBFactory> receiver);
  // What the engine tells this frame.
  void Deliver(IndexedDBEngine::Event event);

  // blink::mojom::IDBFactory:
  void SetClient(mojo::PendingAssociatedRemote<blink::mojom::IDBClient> client)
      override;
  void Open(int64_t request, int64_t connection, const std::string& name,
            uint64_t version) override;
  void DeleteDatabase(int64_t request, const std::string& name) override;
  void Databases(DatabasesCallback callback) override;
  void Close(int64_t connection) override;
  void VersionChangeHandled(int64_t connection) override;
  void CreateTransaction(int64_t connection, int64_t transaction,
                         const std::vector<int64_t>& scope, int32_t mode,
                         bool strict) override;
  void Execute(int64_t transaction,
               std::vector<blink::mojom::IDBOperationPtr> operations,
               ExecuteCallback callback) override;
  void Commit(int64_t transaction) override;
  void Abort(int64_t transaction) override;

 private:
  // The origin of the call; none reports a bad message. A frame whose
  // document changed origin starts afresh: what the last document left
  // open is closed.
  std::optional<std::string> Origin();
  void Forget();

  DomStorageHost* const origin_of_;
  base::WeakPtr<IndexedDBContext> context_;
  IndexedDBEngine::HostId id_ = 0;
  std::optional<std::string> origin_;
  int64_t next_call_ = 1;
  std::map<int64_t, ExecuteCallback> calls_;
  mojo::AssociatedReceiver<blink::mojom::IDBFactory> receiver_{this};
  mojo::AssociatedRemote<blink::mojom::IDBClient> client_;
};

// The IndexedDB of one partition (UI thread): runs the engine on the web
// storage's thread and hands what it says to the frames.
class IndexedDBContext {
 public:
  // `directory` empty: kept in memory.
  IndexedDBContext(DOMStorageContext* storage, const base::FilePath& directory);
  IndexedDBContext(const IndexedDBContext&) = delete;
  IndexedDBContext& operator=(const IndexedDBContext&) = delete;
  ~IndexedDBContext();

  base::WeakPtr<IndexedDBContext> GetWeakPtr() {
    return weak_factory_.GetWeakPtr();
  }
  IndexedDBEngine::HostId AddHost(IndexedDBHost* host);
  void RemoveHost(IndexedDBEngine::HostId id);

  // Runs `task` on the engine and delivers the events it gives.
  void Run(base::OnceCallback<IndexedDBEngine::Events(IndexedDBEngine&)> task);
  void Databases(
      const std::string& origin,
      base::OnceCallback<void(std::vector<std::pair<std::string, uint64_t>>)>
          reply);
  // Deletes the databases of `origin` (every origin when empty).
  void ClearData(const std::string& origin, base::OnceClosure done);

 private:
  void DeliverAll(IndexedDBEngine::Events events);

  DOMStorageContext* const storage_;
  std::shared_ptr<IndexedDBEngine> engine_;
  std::map<IndexedDBEngine::HostId, IndexedDBHost*> hosts_;
  IndexedDBEngine::HostId next_host_ = 1;
  base::WeakPtrFactory<IndexedDBContext> weak_factory_{this};
};

}  // namespace content

#endif  // CONTENT_BROWSER_INDEXED_DB_INDEXED_DB_CONTEXT_H_
