/*
 * Carries IndexedDB calls from a frame's contexts to the browser side and routes the answers back
 * by id. Requests are forwarded to the factory almost unchanged; the events that come back are
 * packed into an IDBEventData and go through Send, which looks the id up in `owners_`. An id must
 * therefore be registered before the call that can cause its events. The map holds weak pointers,
 * so an owner may vanish at any time, and an id leaves the map with its last event or when a later
 * Register finds its owner gone.
 */
#include "blink/renderer/core/indexeddb/idb_dispatcher.h"

#include <atomic>
#include <utility>

#include "base/functional/bind.h"

namespace blink {

IDBDispatcher::IDBDispatcher(mojom::IDBFactory* factory) : factory_(factory) {}

IDBDispatcher::~IDBDispatcher() = default;

// The counter is shared by all callers in the process and atomic, so threads cannot draw the same
// id. It starts at 1, which leaves 0, the default in IDBEventData, unused.
int64_t IDBDispatcher::NewId() {
  static std::atomic<int64_t> next{1};
  return next++;
}

void IDBDispatcher::Register(int64_t id, base::WeakPtr<Owner> owner) {
  // Ids of owners that went are dropped as they are met.
  for (auto it = owners_.begin(); it != owners_.end();) {
    if (!it->second) it = owners_.erase(it);
    else ++it;
    if (owners_.size() < 64) break;
  }
  // Registering an id again replaces its owner.
  owners_[id] = std::move(owner);
}

void IDBDispatcher::Open(int64_t request, int64_t connection,
                         const std::string& name, uint64_t version) {
  factory_->Open(request, connection, name, version);
}

void IDBDispatcher::DeleteDatabase(int64_t request, const std::string& name) {
  factory_->DeleteDatabase(request, name);
}

void IDBDispatcher::Databases(DatabasesDone done) {
  factory_->Databases(base::BindOnce(
      [](DatabasesDone done,
         std::vector<mojom::IDBDatabaseInfoPtr> databases) {
        std::vector<std::pair<std::string, uint64_t>> list;
        for (mojom::IDBDatabaseInfoPtr& info : databases) {
          // Null entries are left out, so the list may be shorter than what arrived.
          if (info) list.emplace_back(std::move(info->name), info->version);
        }
        std::move(done).Run(std::move(list));
      },
      std::move(done)));
}

void IDBDispatcher::Close(int64_t connection) { factory_->Close(connection); }

void IDBDispatcher::VersionChangeHandled(int64_t connection) {
  factory_->VersionChangeHandled(connection);
}

void IDBDispatcher::CreateTransaction(int64_t connection, int64_t transaction,
                                      std::vector<int64_t> scope, int32_t mode,
                                      bool strict) {
  factory_->CreateTransaction(connection, transaction, scope, mode, strict);
}

void IDBDispatcher::Execute(int64_t transaction,
                            std::vector<mojom::IDBOperationPtr> operations,
                            ExecuteDone done) {
  factory_->Execute(transaction, std::move(operations), std::move(done));
}

void IDBDispatcher::Commit(int64_t transaction) {
  factory_->Commit(transaction);
}

void IDBDispatcher::Abort(int64_t transaction) { factory_->Abort(transaction); }

// `last` says that no further event is expected for this id, so its entry can go.
void IDBDispatcher::Send(const IDBEventData& event, bool last) {
  auto it = owners_.find(event.id);
  if (it == owners_.end()) {
    // A connection whose context went: it answers for it, closing, so
    // that the others are not kept waiting.
    if (event.kind == "versionchange") {
      factory_->Close(event.id);
      factory_->VersionChangeHandled(event.id);
    }
    return;
  }
  // The pointer is copied and the entry erased before OnEvent runs, because the handler may
  // register new ids and change the map, after which `it` could no longer be relied on.
  base::WeakPtr<Owner> owner = it->second;
  if (last) owners_.erase(it);
  if (owner) {
    owner->OnEvent(event);
  } else if (event.kind == "versionchange") {
    // Here the id is still in the map but its owner is gone; the same answer is given as for an
    // unknown id.
    factory_->Close(event.id);
    factory_->VersionChangeHandled(event.id);
  }
}

void IDBDispatcher::Blocked(int64_t request, uint64_t old_version,
                            uint64_t new_version) {
  IDBEventData event;
  event.kind = "blocked";
  event.id = request;
  event.old_version = old_version;
  event.new_version = new_version;
  Send(event, false);
}

void IDBDispatcher::UpgradeNeeded(int64_t request, int64_t transaction,
                                  uint64_t old_version, uint64_t new_version,
                                  const std::string& metadata) {
  auto it = owners_.find(request);
  // The transaction id arrives with this event, so no context has registered it. It is given the
  // request's owner before Send, so that a later TransactionDone finds someone to tell. Inserting
  // into a std::map leaves `it` valid.
  if (it != owners_.end()) owners_[transaction] = it->second;
  IDBEventData event;
  event.kind = "upgradeneeded";
  event.id = request;
  event.transaction = transaction;
  event.old_version = old_version;
  event.new_version = new_version;
  event.metadata = metadata;
  Send(event, false);
}

void IDBDispatcher::RequestDone(int64_t request, const std::string& error_name,
                                const std::string& error_message,
                                uint64_t version, const std::string& metadata) {
  IDBEventData event;
  event.kind = "done";
  event.id = request;
  event.error_name = error_name;
  event.error_message = error_message;
  // The resulting version travels in `new_version`; `old_version` stays 0.
  event.new_version = version;
  event.metadata = metadata;
  // Ends the request's id. A connection opened by it has an id of its own and goes on receiving
  // events.
  Send(event, true);
}

void IDBDispatcher::VersionChange(int64_t connection, uint64_t old_version,
                                  uint64_t new_version) {
  IDBEventData event;
  event.kind = "versionchange";
  event.id = connection;
  event.old_version = old_version;
  event.new_version = new_version;
  // Not the last event: a connection may be told of more than one version change.
  Send(event, false);
}

void IDBDispatcher::TransactionDone(int64_t transaction,
                                    const std::string& error_name,
                                    const std::string& error_message) {
  IDBEventData event;
  event.kind = "transactiondone";
  event.id = transaction;
  event.error_name = error_name;
  event.error_message = error_message;
  Send(event, true);
}

void IDBDispatcher::ForcedClose(int64_t connection) {
  IDBEventData event;
  event.kind = "forcedclose";
  event.id = connection;
  // After a forced close the connection's id is forgotten.
  Send(event, true);
}

}  // namespace blink
