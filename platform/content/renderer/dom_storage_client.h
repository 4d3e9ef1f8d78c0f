#ifndef CONTENT_RENDERER_DOM_STORAGE_CLIENT_H_
#define CONTENT_RENDERER_DOM_STORAGE_CLIENT_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "blink/public/common/associated_interfaces/associated_interface_provider.h"
#include "base/memory/weak_ptr.h"
#include "blink/public/mojom/storage/dom_storage.mojom.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"
#include "mojo/public/cpp/bindings/associated_remote.h"

namespace mojo::internal {
class MultiplexRouter;
}

namespace blink {
class LocalFrame;
}

namespace content {

// A frame's connection to its storage areas in the browser, made on the
// first use of localStorage or sessionStorage, and the end where the
// browser's news of other documents' changes arrives.
class DomStorageClient : public blink::mojom::StorageObserver {
 public:
  DomStorageClient(blink::AssociatedInterfaceProvider* interfaces,
                   mojo::internal::MultiplexRouter* router,
                   blink::LocalFrame* frame);
  DomStorageClient(const DomStorageClient&) = delete;
  DomStorageClient& operator=(const DomStorageClient&) = delete;
  ~DomStorageClient() override;

  bool Open(bool session,
            std::vector<std::pair<std::string, std::string>>* items);
  void Put(bool session, const std::string& key, const std::string& value);
  void Remove(bool session, const std::string& key);
  void Clear(bool session);
  // navigator.storage's questions; a connection that closes first answers
  // "unknown" (false).
  void Estimate(
      base::OnceCallback<void(bool ok, uint64_t usage, uint64_t quota)>
          callback);
  void Persisted(base::OnceCallback<void(bool)> callback);
  // Connects, so that other documents' changes arrive.
  void Listen() { EnsureBound(); }
  // Sends the waiting changes now.
  void SendPending();

  // blink::mojom::StorageObserver:
  void Changed(bool session, const std::optional<std::string>& key,
               const std::optional<std::string>& old_value,
               const std::optional<std::string>& new_value,
               const std::string& url) override;

 private:
  void EnsureBound();
  // Changes wait for the end of the page's task and go as one batch.
  void Queue(bool session, blink::mojom::StorageChangePtr change);

  blink::AssociatedInterfaceProvider* const interfaces_;
  mojo::internal::MultiplexRouter* const router_;
  blink::LocalFrame* const frame_;
  mojo::AssociatedRemote<blink::mojom::DomStorage> storage_;
  mojo::AssociatedReceiver<blink::mojom::StorageObserver> observer_{this};
  // Waiting changes of localStorage [0] and sessionStorage [1].
  std::vector<blink::mojom::StorageChangePtr> pending_[2];
  bool send_posted_ = false;
  base::WeakPtrFactory<DomStorageClient> weak_factory_{this};
};

}  // namespace content

#endif  // CONTENT_RENDERER_DOM_STORAGE_CLIENT_H_
