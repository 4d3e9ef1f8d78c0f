/*
 * Lets code on a worker's thread use the IndexedDB backend that lives on its owner's thread. Each
 * Backend call is packed into a task that OnPage posts through the WorkerMessagingProxy, and that
 * task looks up the owner's backend when it runs. Answers come back as tasks posted to the worker,
 * either by the wrapped done callbacks or by a Relay that stands in for the worker's owner. The
 * tasks hold the proxy, not the Backend, so they can outlive it. One Backend exists per worker
 * thread, made at first use.
 */
#include "blink/renderer/core/indexeddb/worker_idb_backend.h"

#include <map>
#include <memory>
#include <vector>
#include <utility>

#include "base/functional/bind.h"
#include "base/memory/weak_ptr.h"
#include "blink/renderer/core/indexeddb/idb_dispatcher.h"
#include "blink/renderer/core/workers/worker_thread.h"

namespace blink {

namespace {

// On the owner's thread: hears the owner's backend for the worker's ids
// and hands the events to the worker's thread.
class Relay : public IDBBackend::Owner {
 public:
  Relay(scoped_refptr<WorkerMessagingProxy> proxy,
        base::WeakPtr<IDBBackend::Owner> worker_owner)
      : proxy_(std::move(proxy)), worker_owner_(std::move(worker_owner)) {}

  void OnEvent(const IDBEventData& event) override {
    proxy_->PostToWorker(base::BindOnce(
        [](base::WeakPtr<IDBBackend::Owner> owner, IDBEventData event) {
          // The weak pointer is tested here, on the worker's thread; the relay itself just passes
          // it along. An event arriving after the owner is gone is dropped.
          if (owner) owner->OnEvent(event);
        },
        worker_owner_, event));
  }
  base::WeakPtr<Relay> GetWeakPtr() { return weak_factory_.GetWeakPtr(); }

 private:
  scoped_refptr<WorkerMessagingProxy> proxy_;
  base::WeakPtr<IDBBackend::Owner> worker_owner_;
  // Declared last so that it is destroyed first, which invalidates the weak pointers before the
  // other members go.
  base::WeakPtrFactory<Relay> weak_factory_{this};
};

class Backend : public IDBBackend {
 public:
  explicit Backend(scoped_refptr<WorkerMessagingProxy> proxy)
      : proxy_(std::move(proxy)) {}
  ~Backend() override {
    // The relays live and go on the owner's thread.
    if (!relays_.empty()) {
      // Register tasks hold raw relay pointers, so this deletion has to run after them: it counts
      // on tasks being run in the order posted.
      proxy_->PostToPage(base::BindOnce(
          [](std::vector<Relay*> relays) {
            for (Relay* relay : relays) delete relay;
          },
          std::move(relays_)));
    }
  }

  void Register(int64_t id, base::WeakPtr<Owner> owner) override {
    // One relay per owner of the worker (its one context).
    Relay*& relay = relay_of_[owner.get()];
    if (!relay) {
      relay = new Relay(proxy_, owner);
      relays_.push_back(relay);
    }
    // Captures the pointer's value, not the map slot. GetWeakPtr is called inside the task so that
    // the weak pointer is made on the thread that will use it.
    OnPage([id, relay](IDBBackend* page) { page->Register(id, relay->GetWeakPtr()); });
  }
  void Open(int64_t request, int64_t connection, const std::string& name,
            uint64_t version) override {
    // Capturing by value copies the string behind the name reference, which need not last until
    // the task runs.
    OnPage([=](IDBBackend* page) { page->Open(request, connection, name, version); });
  }
  void DeleteDatabase(int64_t request, const std::string& name) override {
    OnPage([=](IDBBackend* page) { page->DeleteDatabase(request, name); });
  }
  void Databases(DatabasesDone done) override {
    scoped_refptr<WorkerMessagingProxy> proxy = proxy_;
    // A lambda's captures are const when it is called, so a run-once callback held directly could
    // not be moved out; through a shared pointer it can.
    auto shared = std::make_shared<DatabasesDone>(std::move(done));
    OnPage([proxy, shared](IDBBackend* page) {
      page->Databases(base::BindOnce(
          [](scoped_refptr<WorkerMessagingProxy> proxy,
             std::shared_ptr<DatabasesDone> done,
             std::vector<std::pair<std::string, uint64_t>> list) {
            proxy->PostToWorker(base::BindOnce(
                [](std::shared_ptr<DatabasesDone> done,
                   std::vector<std::pair<std::string, uint64_t>> list) {
                  std::move(*done).Run(std::move(list));
                },
                done, std::move(list)));
          },
          proxy, shared));
    });
  }
  void Close(int64_t connection) override {
    OnPage([=](IDBBackend* page) { page->Close(connection); });
  }
  void VersionChangeHandled(int64_t connection) override {
    OnPage([=](IDBBackend* page) { page->VersionChangeHandled(connection); });
  }
  void CreateTransaction(int64_t connection, int64_t transaction,
                         std::vector<int64_t> scope, int32_t mode,
                         bool strict) override {
    OnPage([=](IDBBackend* page) {
      page->CreateTransaction(connection, transaction, scope, mode, strict);
    });
  }
  void Execute(int64_t transaction,
               std::vector<mojom::IDBOperationPtr> operations,
               ExecuteDone done) override {
    scoped_refptr<WorkerMessagingProxy> proxy = proxy_;
    // The operations are move-only, so they too are shared to let the const lambda move them on.
    // That empties the vector, so the task may run just once.
    auto ops = std::make_shared<std::vector<mojom::IDBOperationPtr>>(std::move(operations));
    auto shared = std::make_shared<ExecuteDone>(std::move(done));
    OnPage([proxy, transaction, ops, shared](IDBBackend* page) {
      page->Execute(
          transaction, std::move(*ops),
          base::BindOnce(
              [](scoped_refptr<WorkerMessagingProxy> proxy,
                 std::shared_ptr<ExecuteDone> done,
                 std::vector<mojom::IDBOutcomePtr> outcomes) {
                auto moved = std::make_shared<std::vector<mojom::IDBOutcomePtr>>(
                    std::move(outcomes));
                proxy->PostToWorker(base::BindOnce(
                    [](std::shared_ptr<ExecuteDone> done,
                       std::shared_ptr<std::vector<mojom::IDBOutcomePtr>> outcomes) {
                      std::move(*done).Run(std::move(*outcomes));
                    },
                    done, moved));
              },
              proxy, shared));
    });
  }
  void Commit(int64_t transaction) override {
    OnPage([=](IDBBackend* page) { page->Commit(transaction); });
  }
  void Abort(int64_t transaction) override {
    OnPage([=](IDBBackend* page) { page->Abort(transaction); });
  }

 private:
  template <typename F>
  void OnPage(F call) {
    proxy_->PostToPage(base::BindOnce(
        [](scoped_refptr<WorkerMessagingProxy> proxy, F call) {
          // Looked up when the task runs, since the object or its backend may be gone by then. In
          // that case the call is dropped, and a done callback with it does not run.
          WorkerObjectHost* object = proxy->object();
          IDBBackend* page = object ? object->GetIndexedDB() : nullptr;
          if (page) call(page);
        },
        proxy_, std::move(call)));
  }

  scoped_refptr<WorkerMessagingProxy> proxy_;
  std::map<Owner*, Relay*> relay_of_;
  std::vector<Relay*> relays_;
};

// The worker thread's; goes as the thread ends.
thread_local std::unique_ptr<Backend> g_backend;

}  // namespace

IDBBackend* WorkerIDBBackend(v8::Local<v8::Context> context) {
  WorkerThread* thread = WorkerThread::Current();
  // Null off a worker thread and for opaque origins, so callers must check the result.
  if (!thread || thread->info().origin.opaque()) return nullptr;
  // The thread keeps ownership; the returned pointer must not be deleted or used after the thread
  // ends.
  if (!g_backend) g_backend = std::make_unique<Backend>(thread->proxy());
  return g_backend.get();
}

}  // namespace blink
