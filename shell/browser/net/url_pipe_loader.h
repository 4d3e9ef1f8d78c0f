#ifndef SHELL_BROWSER_NET_URL_PIPE_LOADER_H_
#define SHELL_BROWSER_NET_URL_PIPE_LOADER_H_

#include "base/memory/weak_ptr.h"
#include "mojo/public/cpp/bindings/pending_receiver.h"
#include "mojo/public/cpp/bindings/pending_remote.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "services/network/public/mojom/url_loader.mojom.h"

namespace content {
class StoragePartition;
}

namespace kestrune {

// Serves a request of a custom scheme whose handler named another URL: the
// URL is fetched through a session's own factory (so its webRequest
// listeners and intercepted schemes apply), redirects are followed
// inside, and the final response's head and body go to the request's
// client as they come (the body's pipe moves on, it is not copied). A
// status outside 200-299 ends the load with ERR_HTTP_RESPONSE_CODE_FAILURE
// after its head. Owns itself.
class URLPipeLoader : public network::mojom::URLLoader,
                      public network::mojom::URLLoaderClient {
 public:
  // The fetch starts from a posted task, not inside the handler's answer.
  static void Start(base::WeakPtr<content::StoragePartition> partition,
                    network::mojom::URLRequestPtr request,
                    mojo::PendingReceiver<network::mojom::URLLoader> loader,
                    mojo::PendingRemote<network::mojom::URLLoaderClient> client);

  URLPipeLoader(const URLPipeLoader&) = delete;
  URLPipeLoader& operator=(const URLPipeLoader&) = delete;

  // network::mojom::URLLoader:
  void FollowRedirect(
      const std::vector<std::string>& removed_headers,
      std::vector<network::mojom::HttpHeaderPtr> modified_headers) override {}
  void SetPriority(int32_t priority) override {}
  void PauseReadingBodyFromNet() override {}
  void ResumeReadingBodyFromNet() override {}

  // network::mojom::URLLoaderClient:
  void OnReceiveResponse(network::mojom::URLResponseHeadPtr head,
                         mojo::ScopedDataPipeConsumerHandle body) override;
  void OnComplete(network::mojom::URLLoaderCompletionStatusPtr status) override;
  void OnReceiveRedirect(network::mojom::URLRedirectInfoPtr info,
                         network::mojom::URLResponseHeadPtr head) override;

 private:
  URLPipeLoader(mojo::PendingReceiver<network::mojom::URLLoader> loader,
                mojo::PendingRemote<network::mojom::URLLoaderClient> client);
  ~URLPipeLoader() override;

  void Fetch(base::WeakPtr<content::StoragePartition> partition,
             network::mojom::URLRequestPtr request);
  void NotifyComplete(int net_error);

  mojo::Receiver<network::mojom::URLLoader> url_loader_{this};
  mojo::Remote<network::mojom::URLLoaderClient> client_;
  mojo::Remote<network::mojom::URLLoader> target_loader_;
  mojo::Receiver<network::mojom::URLLoaderClient> target_client_{this};
  bool responded_ = false;
  base::WeakPtrFactory<URLPipeLoader> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_NET_URL_PIPE_LOADER_H_
