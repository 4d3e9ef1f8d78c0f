/*
 * Carries a frame's storage reads and writes to the browser, and other documents' changes back to
 * the frame's window. Writes collect in one list per area and leave as a batch, from a posted task
 * or earlier when Open, Estimate or the destructor flushes them. The connection is made on first
 * use, and Queue makes it before storing a change, so SendPending can rely on it whenever a list
 * is not empty.
 */
#include "content/renderer/dom_storage_client.h"

#include "base/functional/bind.h"
#include "base/task/single_thread_task_runner.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/storage/dom_storage.h"
#include "mojo/public/cpp/bindings/lib/multiplex_router.h"

namespace content {

DomStorageClient::DomStorageClient(
    blink::AssociatedInterfaceProvider* interfaces,
    mojo::internal::MultiplexRouter* router,
    blink::LocalFrame* frame)
    : interfaces_(interfaces), router_(router), frame_(frame) {}

DomStorageClient::~DomStorageClient() {
  SendPending();
}

// The storage remote must be requested first, since the observer's far end travels through it in
// SetObserver. The near end is bound to this object, so the browser's news arrives in Changed.
void DomStorageClient::EnsureBound() {
  if (storage_.is_bound()) return;
  interfaces_->GetInterface(&storage_);
  mojo::ScopedInterfaceEndpointHandle here;
  mojo::ScopedInterfaceEndpointHandle there;
  router_->CreateEndpointHandlePair(&here, &there);
  observer_.Bind(
      mojo::PendingAssociatedReceiver<blink::mojom::StorageObserver>(
          std::move(here)));
  storage_->SetObserver(
      mojo::PendingAssociatedRemote<blink::mojom::StorageObserver>(
          std::move(there), 0));
}

bool DomStorageClient::Open(
    bool session,
    std::vector<std::pair<std::string, std::string>>* items) {
  EnsureBound();
  // The browser sees the frame's earlier changes first (a new document of
  // the frame reads what the last one wrote).
  SendPending();
  bool ok = false;
  std::vector<blink::mojom::StorageEntryPtr> entries;
  // A browser that cannot be reached leaves the area to the window alone.
  if (!storage_->Open(session, &ok, &entries)) return true;
  if (!ok) return false;
  items->reserve(entries.size());
  for (blink::mojom::StorageEntryPtr& entry : entries)
    items->emplace_back(std::move(entry->key), std::move(entry->value));
  return true;
}

void DomStorageClient::Queue(bool session,
                             blink::mojom::StorageChangePtr change) {
  EnsureBound();
  pending_[session].push_back(std::move(change));
  // One posted task serves every change queued until it runs. With no task runner the change stays
  // in its list until something else calls SendPending.
  if (send_posted_ || !base::SingleThreadTaskRunner::HasCurrentDefault())
    return;
  send_posted_ = true;
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(&DomStorageClient::SendPending,
                                weak_factory_.GetWeakPtr()));
}

void DomStorageClient::SendPending() {
  // An early flush leaves its posted task outstanding, and a change queued afterwards posts
  // another; whichever runs first sends what waits, and the next finds empty lists.
  send_posted_ = false;
  for (bool session : {false, true}) {
    if (pending_[session].empty()) continue;
    storage_->Apply(session, std::move(pending_[session]));
    // A moved-from vector has no promised content, so it is emptied before reuse.
    pending_[session].clear();
  }
}

// The fields left unset tell the kind of change: Put fills key and value, Remove only the key,
// Clear neither.
void DomStorageClient::Put(bool session,
                           const std::string& key,
                           const std::string& value) {
  auto change = std::make_unique<blink::mojom::StorageChange>();
  change->key = key;
  change->value = value;
  Queue(session, std::move(change));
}

void DomStorageClient::Remove(bool session, const std::string& key) {
  auto change = std::make_unique<blink::mojom::StorageChange>();
  change->key = key;
  Queue(session, std::move(change));
}

void DomStorageClient::Clear(bool session) {
  Queue(session, std::make_unique<blink::mojom::StorageChange>());
}

void DomStorageClient::Estimate(
    base::OnceCallback<void(bool ok, uint64_t usage, uint64_t quota)>
        callback) {
  EnsureBound();
  // Waiting writes go first so that the usage can include them.
  SendPending();
  storage_->Estimate(base::BindOnce(
      [](base::OnceCallback<void(bool, uint64_t, uint64_t)> callback,
         uint64_t usage, uint64_t quota) {
        std::move(callback).Run(true, usage, quota);
      },
      std::move(callback)));
}

void DomStorageClient::Persisted(base::OnceCallback<void(bool)> callback) {
  EnsureBound();
  storage_->Persisted(std::move(callback));
}

void DomStorageClient::Changed(bool session,
                               const std::optional<std::string>& key,
                               const std::optional<std::string>& old_value,
                               const std::optional<std::string>& new_value,
                               const std::string& url) {
  blink::LocalDOMWindow* window = frame_->DomWindow();
  if (!window) return;
  blink::DispatchStorageChange(*window, session, key, old_value, new_value,
                               url);
}

}  // namespace content
