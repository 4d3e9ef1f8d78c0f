/*
 * Matches clients that ask for a shared worker to one instance per key, and ends that instance
 * when its clients or its renderer go. A connector takes a renderer's request, derives the key
 * from the frame and hands port and client to the service. The first connection for a key creates
 * the instance and gets a non-zero id back, which the renderer later reports with through Started
 * or Failed. Ports that arrive before Started wait in `pending`. Each removal names the id as well
 * as the key, since a later instance may use the key again.
 */
#include "content/browser/worker/shared_worker_service.h"

#include <utility>

#include "base/functional/bind.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/browser/storage_partition.h"
#include "mojo/public/cpp/bindings/message.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace content {

SharedWorkerService::SharedWorkerService() = default;
SharedWorkerService::~SharedWorkerService() = default;

// An empty result means refusal, and the connector reads it so. A key is owner, script and name,
// with the owner chosen by the script's scheme: a blob: script in process 7 gives a key starting
// "process 7 blob:".
std::string SharedWorkerService::KeyFor(RenderFrameHost* frame,
                                        const GURL& script_url,
                                        const std::string& name) {
  if (!script_url.is_valid())
    return std::string();
  const url::Origin& origin = frame->GetLastCommittedOrigin();
  std::string owner;
  if (script_url.SchemeIs("blob")) {
    // The blob's bytes live in the registry of the renderer that made it:
    // only its own frames can load it.
    if (!origin.opaque() && url::Origin::Create(script_url) != origin)
      return std::string();
    owner = "process " + std::to_string(frame->GetProcess()->GetID());
  } else if (script_url.SchemeIsFile()) {
    // The committed URL decides here, not the origin, so a frame showing anything but a file: page
    // is refused.
    if (!frame->GetLastCommittedURL().SchemeIsFile())
      return std::string();
    owner = "file://";
  } else {
    if (origin.opaque() || url::Origin::Create(script_url) != origin)
      return std::string();
    owner = origin.Serialize();
  }
  return owner + " " + script_url.spec() + " " + name;
}

// Only the call that creates the instance returns its id: on a new service the first client gets
// 1, and a second with the same key gets 0 and merely joins, whatever its process.
int64_t SharedWorkerService::Connect(
    const std::string& key, int process_id, mojo::MessagePortDescriptor port,
    mojo::PendingRemote<blink::mojom::SharedWorkerClient> client) {
  auto it = instances_.find(key);
  int64_t start_id = 0;
  if (it == instances_.end()) {
    auto instance = std::make_unique<Instance>();
    instance->id = next_id_++;
    instance->process_id = process_id;
    // Copied out because `instance` is moved into the map below, while the handler and the return
    // value still need the id.
    const int64_t id = instance->id;
    // The last client's going ends the instance (its host pipe closes).
    instance->clients.set_disconnect_handler(base::BindRepeating(
        [](base::WeakPtr<SharedWorkerService> service, std::string key,
           int64_t id, mojo::RemoteSetElementId) {
          if (!service)
            return;
          // Looked up afresh by key and id, as the instance may be gone or the key taken by a
          // newer one.
          auto found = service->instances_.find(key);
          if (found == service->instances_.end() || found->second->id != id)
            return;
          if (found->second->clients.size() <= 1)
            service->Remove(key, id);
        },
        weak_factory_.GetWeakPtr(), key, id));
    it = instances_.emplace(key, std::move(instance)).first;
    start_id = id;
  }
  Instance* instance = it->second.get();
  instance->clients.Add(std::move(client));
  if (instance->host.is_bound())
    instance->host->Connect(std::move(port));
  else
    instance->pending.push_back(std::move(port));
  return start_id;
}

// Walks the map because renderers report by id, not by key; ids are unique, so the first match
// settles it. `key` is written only on success.
SharedWorkerService::Instance* SharedWorkerService::Find(int64_t start_id,
                                                         int process_id,
                                                         std::string* key) {
  for (auto& [k, instance] : instances_) {
    if (instance->id != start_id)
      continue;
    if (instance->process_id != process_id || instance->host.is_bound())
      return nullptr;
    *key = k;
    return instance.get();
  }
  return nullptr;
}

bool SharedWorkerService::Started(
    int64_t start_id, int process_id,
    mojo::PendingRemote<blink::mojom::SharedWorkerHost> host) {
  // Ids given out so far run from 1 to next_id_ - 1: with next_id_ at 3, only 1 and 2 pass.
  if (start_id >= next_id_ || start_id <= 0)
    return false;
  std::string key;
  Instance* instance = Find(start_id, process_id, &key);
  // Gone already (its clients went while it started): the host pipe
  // closes with `host`, which ends the worker there.
  if (!instance)
    return true;
  instance->host.Bind(std::move(host));
  instance->host.set_disconnect_handler(base::BindOnce(
      [](base::WeakPtr<SharedWorkerService> service, std::string key,
         int64_t id) {
        if (service)
          service->Remove(key, id);
      },
      weak_factory_.GetWeakPtr(), key, start_id));
  // With the host bound, later connections bypass `pending`, so the waiting ports are passed on
  // once, in the order they came.
  std::vector<mojo::MessagePortDescriptor> pending = std::move(instance->pending);
  for (auto& port : pending)
    instance->host->Connect(std::move(port));
  return true;
}

bool SharedWorkerService::Failed(int64_t start_id, int process_id) {
  if (start_id >= next_id_ || start_id <= 0)
    return false;
  for (auto& [key, instance] : instances_) {
    if (instance->id != start_id)
      continue;
    if (instance->process_id != process_id)
      return false;
    // Told before Remove, which destroys the client pipes.
    for (auto& [id, client] : instance->clients)
      client->ScriptLoadFailed();
    // `key` lives in the entry being erased and the erase invalidates the loop's iterator, so the
    // loop must end here.
    Remove(key, start_id);
    return true;
  }
  // An id that was given out but is no longer found belongs to an instance that has already ended.
  return true;
}

void SharedWorkerService::Remove(const std::string& key, int64_t id) {
  auto it = instances_.find(key);
  if (it != instances_.end() && it->second->id == id)
    instances_.erase(it);
}

SharedWorkerConnectorImpl::SharedWorkerConnectorImpl(
    RenderFrameHost* frame, base::WeakPtr<SharedWorkerService> service)
    : frame_(frame),
      process_id_(frame->GetProcess()->GetID()),
      service_(std::move(service)) {}

SharedWorkerConnectorImpl::~SharedWorkerConnectorImpl() = default;

void SharedWorkerConnectorImpl::Bind(
    mojo::PendingAssociatedReceiver<blink::mojom::SharedWorkerConnector>
        receiver) {
  // A bound receiver cannot be bound again; the reset lets a new one take its place.
  receiver_.reset();
  receiver_.Bind(std::move(receiver));
}

void SharedWorkerConnectorImpl::Connect(
    const std::string& script_url, const std::string& name,
    mojo::MessagePortDescriptor port,
    mojo::PendingRemote<blink::mojom::SharedWorkerClient> client,
    ConnectCallback callback) {
  const std::string key = SharedWorkerService::KeyFor(frame_, GURL(script_url), name);
  // The page checks the script's origin before it asks, and always sends
  // a port and a client (without one the instance would never end).
  if (key.empty()) {
    mojo::ReportBadMessage("shared worker of another origin");
    return;
  }
  if (!client.is_valid() || !port.IsValid() || !port.handle().is_valid()) {
    mojo::ReportBadMessage("shared worker connection without its ends");
    return;
  }
  if (!service_) {
    std::move(callback).Run(0);
    return;
  }
  std::move(callback).Run(
      service_->Connect(key, process_id_, std::move(port), std::move(client)));
}

void SharedWorkerConnectorImpl::Started(
    int64_t start_id, mojo::PendingRemote<blink::mojom::SharedWorkerHost> host) {
  // With the service gone the report is ignored, and `host` closes as it goes out of scope.
  if (service_ && !service_->Started(start_id, process_id_, std::move(host)))
    mojo::ReportBadMessage("shared worker the renderer does not run");
}

void SharedWorkerConnectorImpl::Failed(int64_t start_id) {
  if (service_ && !service_->Failed(start_id, process_id_))
    mojo::ReportBadMessage("shared worker the renderer does not run");
}

SharedWorkerService* StoragePartition::GetSharedWorkerService() {
  if (!shared_worker_service_)
    shared_worker_service_ = std::make_unique<SharedWorkerService>();
  return shared_worker_service_.get();
}

}  // namespace content
