/*
 * Carries IndexedDB calls from a frame to the engine and the engine's events back. A host checks a
 * call against the frame's current origin and the limits below, then gives the context a task that
 * names the host by id. The context runs the task on the storage backend and delivers the
 * resulting events by that id. Execute is answered through its stored callback, Databases through
 * its own reply, the other requests through client events. The context holds hosts by bare
 * pointer, so a host signs off before it dies.
 */
#include "content/browser/indexed_db/indexed_db_context.h"

#include <utility>

#include "base/functional/bind.h"
#include "content/browser/storage/dom_storage_context.h"
#include "mojo/public/cpp/bindings/message.h"

namespace content {

namespace {

// Larger than any key or value a page may keep (the page refuses them
// first); what is larger is a forged message.
constexpr size_t kMaxKeyBytes = 8 * 1024 * 1024;
constexpr size_t kMaxValueBytes = 512 * 1024 * 1024;
constexpr size_t kMaxNameBytes = 1024 * 1024;
// Bounds the stores in a scope, the operations of one Execute and the index key groups of one
// operation: 1,048,576 of each.
constexpr size_t kMaxBatch = 1 << 20;

// Moves the strings out of the outcome instead of copying them, as a single value can be hundreds
// of megabytes.
blink::mojom::IDBOutcomePtr ToMojom(IndexedDBEngine::Outcome outcome) {
  auto out = std::make_unique<blink::mojom::IDBOutcome>();
  out->error_name = std::move(outcome.error_name);
  out->error_message = std::move(outcome.error_message);
  out->key = std::move(outcome.key);
  out->number = outcome.number;
  out->records.reserve(outcome.records.size());
  for (IndexedDBEngine::Record& record : outcome.records) {
    auto r = std::make_unique<blink::mojom::IDBRecord>();
    r->key = std::move(record.key);
    r->primary = std::move(record.primary);
    r->value = std::move(record.value);
    out->records.push_back(std::move(r));
  }
  return out;
}

}  // namespace

IndexedDBHost::IndexedDBHost(DomStorageHost* origin_of,
                             base::WeakPtr<IndexedDBContext> context)
    : origin_of_(origin_of), context_(std::move(context)) {
  // When the context has gone already, the id stays 0 and Origin turns the calls away.
  if (context_) id_ = context_->AddHost(this);
}

IndexedDBHost::~IndexedDBHost() { Forget(); }

// Signs the host off and has the engine abort and close what it left open. The host leaves the
// context's list first, so events still on their way to the old id are dropped and not delivered
// to a host that may be in its destructor.
void IndexedDBHost::Forget() {
  if (!context_ || !id_) return;
  IndexedDBEngine::HostId id = id_;
  context_->RemoveHost(id);
  context_->Run(base::BindOnce(
      [](IndexedDBEngine::HostId id, IndexedDBEngine& engine) {
        return engine.HostGone(id);
      },
      id));
  // Makes a second call, such as the one from the destructor, do nothing.
  id_ = 0;
  calls_.clear();
}

void IndexedDBHost::Bind(
    mojo::PendingAssociatedReceiver<blink::mojom::IDBFactory> receiver) {
  // Bind needs an unbound receiver, so an earlier pipe is let go first.
  receiver_.reset();
  receiver_.Bind(std::move(receiver));
}

std::optional<std::string> IndexedDBHost::Origin() {
  // Asked anew for each call, since the frame can move to another document while this object
  // stays.
  std::optional<std::string> origin = origin_of_->StorageOrigin();
  // The page's script refuses IndexedDB to documents without an origin
  // before it asks.
  if (!origin) {
    // Reports the message being dispatched at this moment, so Origin has to be called straight
    // from an interface method and not from a later task.
    mojo::ReportBadMessage("IndexedDB asked for by a document without storage");
    return std::nullopt;
  }
  if (origin_ && *origin_ != *origin) {
    // The frame gets a new id along with the new origin. Events of the last document still carry
    // the old id, find no host and so cannot reach the new document.
    Forget();
    if (context_) id_ = context_->AddHost(this);
  }
  origin_ = origin;
  // A context that has gone is not the page's doing: the call is dropped without a bad message.
  if (!context_ || !id_) return std::nullopt;
  return origin;
}

void IndexedDBHost::Deliver(IndexedDBEngine::Event event) {
  using Event = IndexedDBEngine::Event;
  if (event.type == Event::kExecuted) {
    // A call made before Forget is no longer in the map, and its late result is ignored.
    auto it = calls_.find(event.call);
    if (it == calls_.end()) return;
    ExecuteCallback callback = std::move(it->second);
    // Taken out of the map before the callback runs, so a call is answered once and nothing the
    // callback sets off can meet a half-used entry.
    calls_.erase(it);
    std::vector<blink::mojom::IDBOutcomePtr> outcomes;
    outcomes.reserve(event.outcomes.size());
    for (IndexedDBEngine::Outcome& outcome : event.outcomes)
      outcomes.push_back(ToMojom(std::move(outcome)));
    std::move(callback).Run(std::move(outcomes));
    return;
  }
  // Results of Execute were answered above and need no client; the other events have nowhere to go
  // until SetClient was called.
  if (!client_.is_bound()) return;
  switch (event.type) {
    case Event::kBlocked:
      client_->Blocked(event.id, event.old_version, event.new_version);
      break;
    case Event::kUpgradeNeeded:
      client_->UpgradeNeeded(event.id, event.transaction, event.old_version,
                             event.new_version, event.metadata);
      break;
    case Event::kRequestDone:
      client_->RequestDone(event.id, event.error_name, event.error_message,
                           event.new_version, event.metadata);
      break;
    case Event::kVersionChange:
      client_->VersionChange(event.id, event.old_version, event.new_version);
      break;
    case Event::kTransactionDone:
      client_->TransactionDone(event.id, event.error_name, event.error_message);
      break;
    case Event::kForcedClose:
      client_->ForcedClose(event.id);
      break;
    // Handled above; the case is here to keep the switch complete.
    case Event::kExecuted:
      break;
  }
}

void IndexedDBHost::SetClient(
    mojo::PendingAssociatedRemote<blink::mojom::IDBClient> client) {
  client_.reset();
  client_.Bind(std::move(client));
}

void IndexedDBHost::Open(int64_t request, int64_t connection,
                         const std::string& name, uint64_t version) {
  std::optional<std::string> origin = Origin();
  if (!origin) return;
  // Zero and negative ids are refused because the engine gives them meanings of its own:
  // connection 0 marks a delete in its queue, and the upgrade transaction of request 7 is called
  // -7. Version 0 passes, as the engine reads it as no version asked for.
  if (request <= 0 || connection <= 0 || name.size() > kMaxNameBytes) {
    mojo::ReportBadMessage("an IndexedDB open no page makes");
    return;
  }
  context_->Run(base::BindOnce(
      [](IndexedDBEngine::HostId host, std::string origin, int64_t request,
         int64_t connection, std::string name, uint64_t version,
         IndexedDBEngine& engine) {
        return engine.Open(host, origin, request, connection, name, version);
      },
      id_, *origin, request, connection, name, version));
}

void IndexedDBHost::DeleteDatabase(int64_t request, const std::string& name) {
  std::optional<std::string> origin = Origin();
  if (!origin) return;
  if (request <= 0 || name.size() > kMaxNameBytes) {
    mojo::ReportBadMessage("an IndexedDB delete no page makes");
    return;
  }
  context_->Run(base::BindOnce(
      [](IndexedDBEngine::HostId host, std::string origin, int64_t request,
         std::string name, IndexedDBEngine& engine) {
        return engine.DeleteDatabase(host, origin, request, name);
      },
      id_, *origin, request, name));
}

void IndexedDBHost::Databases(DatabasesCallback callback) {
  std::optional<std::string> origin = Origin();
  if (!origin) return;
  // Does not go through Run, because the engine answers with a list and not with events.
  context_->Databases(
      *origin,
      base::BindOnce(
          [](DatabasesCallback callback,
             std::vector<std::pair<std::string, uint64_t>> list) {
            std::vector<blink::mojom::IDBDatabaseInfoPtr> out;
            for (auto& [name, version] : list) {
              auto info = std::make_unique<blink::mojom::IDBDatabaseInfo>();
              info->name = std::move(name);
              info->version = version;
              out.push_back(std::move(info));
            }
            std::move(callback).Run(std::move(out));
          },
          std::move(callback)));
}

void IndexedDBHost::Close(int64_t connection) {
  if (!Origin()) return;
  // The connection id needs no check here: the engine looks it up together with the host id and
  // ignores one it does not know.
  context_->Run(base::BindOnce(
      [](IndexedDBEngine::HostId host, int64_t connection,
         IndexedDBEngine& engine) { return engine.Close(host, connection); },
      id_, connection));
}

void IndexedDBHost::VersionChangeHandled(int64_t connection) {
  if (!Origin()) return;
  context_->Run(base::BindOnce(
      [](IndexedDBEngine::HostId host, int64_t connection,
         IndexedDBEngine& engine) {
        return engine.VersionChangeHandled(host, connection);
      },
      id_, connection));
}

void IndexedDBHost::CreateTransaction(int64_t connection, int64_t transaction,
                                      const std::vector<int64_t>& scope,
                                      int32_t mode, bool strict) {
  if (!Origin()) return;
  // Positive ids keep the page's transactions apart from the engine's negative upgrade ids. Mode 0
  // reads and mode 1 writes; an upgrade transaction cannot be asked for here. Whether the stores
  // in the scope exist is left to the engine, which checks the store of each operation.
  if (transaction <= 0 || (mode != 0 && mode != 1) || scope.empty() ||
      scope.size() > kMaxBatch) {
    mojo::ReportBadMessage("an IndexedDB transaction no page makes");
    return;
  }
  context_->Run(base::BindOnce(
      [](IndexedDBEngine::HostId host, int64_t connection, int64_t transaction,
         std::vector<int64_t> scope, bool readwrite, bool strict,
         IndexedDBEngine& engine) {
        return engine.CreateTransaction(host, connection, transaction,
                                        std::move(scope), readwrite, strict);
      },
      id_, connection, transaction, scope, mode == 1, strict));
}

void IndexedDBHost::Execute(
    int64_t transaction, std::vector<blink::mojom::IDBOperationPtr> operations,
    ExecuteCallback callback) {
  if (!Origin()) return;
  if (operations.size() > kMaxBatch) {
    mojo::ReportBadMessage("more IndexedDB requests than a page makes at once");
    return;
  }
  std::vector<IndexedDBEngine::Operation> ops;
  ops.reserve(operations.size());
  // The whole batch is checked and converted before a call number is taken, so a refusal in the
  // middle leaves nothing registered and nothing sent to the engine.
  for (blink::mojom::IDBOperationPtr& in : operations) {
    if (!in || in->key.size() > kMaxKeyBytes || in->upper.size() > kMaxKeyBytes ||
        in->position.size() > kMaxKeyBytes || in->primary.size() > kMaxKeyBytes ||
        in->value.size() > kMaxValueBytes || in->name.size() > kMaxNameBytes ||
        in->key_path.size() > kMaxNameBytes || in->index_keys.size() > kMaxBatch) {
      mojo::ReportBadMessage("an IndexedDB request larger than any page makes");
      return;
    }
    IndexedDBEngine::Operation op;
    op.kind = in->kind;
    op.store = in->store;
    op.index = in->index;
    op.key = std::move(in->key);
    op.upper = std::move(in->upper);
    op.position = std::move(in->position);
    op.primary = std::move(in->primary);
    op.flags = in->flags;
    op.count = in->count;
    op.skip = in->skip;
    op.value = std::move(in->value);
    op.name = std::move(in->name);
    op.key_path = std::move(in->key_path);
    for (blink::mojom::IDBIndexKeysPtr& keys : in->index_keys) {
      if (!keys) continue;
      // The sizes are checked while the group is still whole; it is moved into the operation only
      // after its last key has passed.
      for (const std::string& key : keys->keys) {
        if (key.size() > kMaxKeyBytes) {
          mojo::ReportBadMessage("an IndexedDB key larger than any page makes");
          return;
        }
      }
      op.index_keys.emplace_back(keys->index, std::move(keys->keys));
    }
    ops.push_back(std::move(op));
  }
  // The number travels with the task and comes back in the event, where Deliver uses it to find
  // this callback. It is registered before the task is posted.
  const int64_t call = next_call_++;
  calls_[call] = std::move(callback);
  context_->Run(base::BindOnce(
      [](IndexedDBEngine::HostId host, int64_t transaction, int64_t call,
         std::vector<IndexedDBEngine::Operation> ops, IndexedDBEngine& engine) {
        return engine.Execute(host, transaction, call, std::move(ops));
      },
      id_, transaction, call, std::move(ops)));
}

void IndexedDBHost::Commit(int64_t transaction) {
  if (!Origin()) return;
  context_->Run(base::BindOnce(
      [](IndexedDBEngine::HostId host, int64_t transaction,
         IndexedDBEngine& engine) { return engine.Commit(host, transaction); },
      id_, transaction));
}

void IndexedDBHost::Abort(int64_t transaction) {
  if (!Origin()) return;
  context_->Run(base::BindOnce(
      [](IndexedDBEngine::HostId host, int64_t transaction,
         IndexedDBEngine& engine) { return engine.Abort(host, transaction); },
      id_, transaction));
}

IndexedDBContext::IndexedDBContext(DOMStorageContext* storage,
                                   const base::FilePath& directory)
    : storage_(storage),
      engine_(std::make_shared<IndexedDBEngine>(directory)) {}

IndexedDBContext::~IndexedDBContext() {
  // The engine goes with the last task that holds it, on the storage
  // thread, or here when that thread has stopped.
  if (storage_ && storage_->is_running()) {
    // Moving the pointer into the task gives up this object's share, so the last reference is not
    // dropped on the UI thread while the storage thread may be using the engine.
    storage_->RunOnBackend<bool>(
        base::BindOnce(
            [](std::shared_ptr<IndexedDBEngine> engine, StorageBackend&) {
              engine.reset();
              return true;
            },
            std::move(engine_)),
        base::BindOnce([](bool) {}));
  }
}

// Ids count up from 1 and are not used again, so a late event cannot reach a host that registered
// later. The pointer is not owned: the host must call RemoveHost before it goes.
IndexedDBEngine::HostId IndexedDBContext::AddHost(IndexedDBHost* host) {
  IndexedDBEngine::HostId id = next_host_++;
  hosts_[id] = host;
  return id;
}

void IndexedDBContext::RemoveHost(IndexedDBEngine::HostId id) {
  hosts_.erase(id);
}

// Each task holds its own share of the engine, which therefore outlives this object while tasks
// are queued. The reply is bound to a weak pointer and is dropped when the context has gone.
void IndexedDBContext::Run(
    base::OnceCallback<IndexedDBEngine::Events(IndexedDBEngine&)> task) {
  if (!storage_) return;
  storage_->RunOnBackend<IndexedDBEngine::Events>(
      base::BindOnce(
          [](std::shared_ptr<IndexedDBEngine> engine,
             base::OnceCallback<IndexedDBEngine::Events(IndexedDBEngine&)> task,
             StorageBackend&) { return std::move(task).Run(*engine); },
          engine_, std::move(task)),
      base::BindOnce(&IndexedDBContext::DeliverAll, weak_factory_.GetWeakPtr()));
}

void IndexedDBContext::Databases(
    const std::string& origin,
    base::OnceCallback<void(std::vector<std::pair<std::string, uint64_t>>)>
        reply) {
  if (!storage_) return;
  storage_->RunOnBackend<std::vector<std::pair<std::string, uint64_t>>>(
      base::BindOnce(
          [](std::shared_ptr<IndexedDBEngine> engine, std::string origin,
             StorageBackend&) { return engine->Databases(origin); },
          engine_, origin),
      std::move(reply));
}

void IndexedDBContext::ClearData(const std::string& origin,
                                 base::OnceClosure done) {
  // The caller waits for `done`, so it runs at once when there is no running storage to clear.
  if (!storage_ || !storage_->is_running()) {
    std::move(done).Run();
    return;
  }
  storage_->RunOnBackend<IndexedDBEngine::Events>(
      base::BindOnce(
          [](std::shared_ptr<IndexedDBEngine> engine, std::string origin,
             StorageBackend&) { return engine->ClearOrigin(origin); },
          engine_, origin),
      base::BindOnce(
          [](base::WeakPtr<IndexedDBContext> self, base::OnceClosure done,
             IndexedDBEngine::Events events) {
            // Only the events depend on the context; `done` runs even if it was destroyed in the
            // meantime.
            if (self) self->DeliverAll(std::move(events));
            std::move(done).Run();
          },
          weak_factory_.GetWeakPtr(), std::move(done)));
}

void IndexedDBContext::DeliverAll(IndexedDBEngine::Events events) {
  for (IndexedDBEngine::Event& event : events) {
    // Looked up for each event, because a host may have signed off since the task was posted.
    auto it = hosts_.find(event.host);
    if (it != hosts_.end()) it->second->Deliver(std::move(event));
  }
}

}  // namespace content
