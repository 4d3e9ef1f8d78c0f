#ifndef CONTENT_PUBLIC_BROWSER_SELF_DELETING_URL_LOADER_FACTORY_H_
#define CONTENT_PUBLIC_BROWSER_SELF_DELETING_URL_LOADER_FACTORY_H_

#include <string>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "mojo/public/cpp/bindings/pending_receiver.h"
#include "mojo/public/cpp/bindings/pending_remote.h"
#include "mojo/public/cpp/bindings/receiver_set.h"
#include "services/network/public/mojom/url_loader.mojom.h"

namespace content {

// A factory that serves every pipe bound to it (clones included) and
// deletes itself when the last one closes.
class SelfDeletingURLLoaderFactory : public network::mojom::URLLoaderFactory {
 public:
  // A new `Factory` (a subclass) and the remote of its first pipe.
  template <typename Factory, typename... Args>
  static mojo::PendingRemote<network::mojom::URLLoaderFactory> Create(
      Args&&... args) {
    auto* factory = new Factory(std::forward<Args>(args)...);
    mojo::PendingRemote<network::mojom::URLLoaderFactory> remote;
    factory->Clone(remote.InitWithNewPipeAndPassReceiver());
    return remote;
  }

  void Clone(mojo::PendingReceiver<network::mojom::URLLoaderFactory> receiver)
      override {
    receivers_.Add(this, std::move(receiver));
  }

  // Local schemes have no WebSockets: both pipes close, which the page
  // sees as a failed connection.
  void CreateWebSocket(
      const std::string& url,
      const std::vector<std::string>& protocols,
      std::vector<network::mojom::HttpHeaderPtr> headers,
      mojo::PendingReceiver<network::mojom::WebSocket> socket,
      mojo::PendingRemote<network::mojom::WebSocketClient> client) override {}

 protected:
  SelfDeletingURLLoaderFactory() {
    receivers_.set_disconnect_handler(
        base::BindRepeating(&SelfDeletingURLLoaderFactory::OnDisconnect,
                            base::Unretained(this)));
  }
  ~SelfDeletingURLLoaderFactory() override = default;

 private:
  void OnDisconnect() {
    if (receivers_.empty())
      delete this;
  }

  mojo::ReceiverSet<network::mojom::URLLoaderFactory> receivers_;
};

// What starts one load: the request, the loader's pipe, the client.
using StartURLLoaderFunction =
    void (*)(network::mojom::URLRequestPtr request,
             mojo::PendingReceiver<network::mojom::URLLoader> loader,
             mojo::PendingRemote<network::mojom::URLLoaderClient> client);

// A factory that hands every request to `start`.
mojo::PendingRemote<network::mojom::URLLoaderFactory>
CreateURLLoaderFactoryForFunction(StartURLLoaderFunction start);

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_SELF_DELETING_URL_LOADER_FACTORY_H_
