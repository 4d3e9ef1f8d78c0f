#ifndef CONTENT_BROWSER_WORKER_SHARED_WORKER_SERVICE_H_
#define CONTENT_BROWSER_WORKER_SHARED_WORKER_SERVICE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "blink/public/mojom/worker/shared_worker.mojom.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "mojo/public/cpp/bindings/remote_set.h"

class GURL;

namespace content {

class RenderFrameHost;

// The shared workers of one storage partition (UI thread): which instance
// a client's connection goes to, which renderer runs it, and its end when
// its last client or its renderer goes. Other partitions have services of
// their own, so they never share an instance.
class SharedWorkerService {
 public:
  SharedWorkerService();
  SharedWorkerService(const SharedWorkerService&) = delete;
  SharedWorkerService& operator=(const SharedWorkerService&) = delete;
  ~SharedWorkerService();

  // What an instance is known by: the client's origin (file: pages share
  // one; a blob: script is its creator renderer's alone), script and name.
  // Empty when the client may not run `script_url`.
  static std::string KeyFor(RenderFrameHost* frame, const GURL& script_url,
                            const std::string& name);

  // `start_id` non-zero: the client's renderer (`process_id`) runs it.
  int64_t Connect(const std::string& key, int process_id,
                  mojo::MessagePortDescriptor port,
                  mojo::PendingRemote<blink::mojom::SharedWorkerClient> client);
  // Reports of the renderer that starts `start_id`; others' are ignored
  // (false: a renderer reported on an instance it does not run).
  bool Started(int64_t start_id, int process_id,
               mojo::PendingRemote<blink::mojom::SharedWorkerHost> host);
  bool Failed(int64_t start_id, int process_id);

  base::WeakPtr<SharedWorkerService> GetWeakPtr() {
    return weak_factory_.GetWeakPtr();
  }

  // Whether an instance runs (or starts) for `key`.
  bool HasInstance(const std::string& key) const {
    return instances_.count(key) != 0;
  }

 private:
  struct Instance {
    int64_t id = 0;
    int process_id = 0;
    mojo::Remote<blink::mojom::SharedWorkerHost> host;
    // Connections that arrived before the instance was running.
    std::vector<mojo::MessagePortDescriptor> pending;
    mojo::RemoteSet<blink::mojom::SharedWorkerClient> clients;
  };
  Instance* Find(int64_t start_id, int process_id, std::string* key);
  void Remove(const std::string& key, int64_t id);

  std::map<std::string, std::unique_ptr<Instance>> instances_;
  int64_t next_id_ = 1;
  base::WeakPtrFactory<SharedWorkerService> weak_factory_{this};
};

// A frame's end of the connector: checks what the renderer asks against
// the document the browser committed.
class SharedWorkerConnectorImpl : public blink::mojom::SharedWorkerConnector {
 public:
  SharedWorkerConnectorImpl(RenderFrameHost* frame,
                            base::WeakPtr<SharedWorkerService> service);
  ~SharedWorkerConnectorImpl() override;
  void Bind(mojo::PendingAssociatedReceiver<blink::mojom::SharedWorkerConnector>
                receiver);

  // blink::mojom::SharedWorkerConnector:
  void Connect(const std::string& script_url, const std::string& name,
               mojo::MessagePortDescriptor port,
               mojo::PendingRemote<blink::mojom::SharedWorkerClient> client,
               ConnectCallback callback) override;
  void Started(int64_t start_id,
               mojo::PendingRemote<blink::mojom::SharedWorkerHost> host) override;
  void Failed(int64_t start_id) override;

 private:
  RenderFrameHost* const frame_;
  const int process_id_;
  base::WeakPtr<SharedWorkerService> service_;
  mojo::AssociatedReceiver<blink::mojom::SharedWorkerConnector> receiver_{this};
};

}  // namespace content

#endif  // CONTENT_BROWSER_WORKER_SHARED_WORKER_SERVICE_H_
