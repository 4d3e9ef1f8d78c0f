#ifndef CONTENT_PUBLIC_BROWSER_WHOLE_BODY_LOAD_H_
#define CONTENT_PUBLIC_BROWSER_WHOLE_BODY_LOAD_H_

#include <memory>
#include <string>

#include "base/functional/callback.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "mojo/public/cpp/system/data_pipe_drainer.h"
#include "services/network/public/mojom/url_loader.mojom.h"
#include "url/gurl.h"

namespace content {

// A GET of one URL read whole (up to `max_bytes`) over a loader factory,
// following redirects. `done` runs once, with ok false for a network
// error, a status outside 2xx or a body over the limit; deleting the load
// first drops it.
class WholeBodyLoad : public network::mojom::URLLoaderClient,
                      public mojo::DataPipeDrainer::Client {
 public:
  using Done = base::OnceCallback<void(bool ok, std::string body,
                                       std::string mime_type)>;

  WholeBodyLoad(network::mojom::URLLoaderFactory* factory, const GURL& url,
                size_t max_bytes, Done done);
  ~WholeBodyLoad() override;

  // network::mojom::URLLoaderClient:
  void OnReceiveResponse(network::mojom::URLResponseHeadPtr head,
                         mojo::ScopedDataPipeConsumerHandle body) override;
  void OnReceiveRedirect(network::mojom::URLRedirectInfoPtr info,
                         network::mojom::URLResponseHeadPtr head) override;
  void OnComplete(network::mojom::URLLoaderCompletionStatusPtr status) override;
  // mojo::DataPipeDrainer::Client:
  void OnDataAvailable(const void* data, size_t num_bytes) override;
  void OnDataComplete() override;

 private:
  void MaybeEnd();
  void End(bool ok);

  const size_t max_bytes_;
  Done done_;
  mojo::Remote<network::mojom::URLLoader> loader_;
  mojo::Receiver<network::mojom::URLLoaderClient> receiver_{this};
  std::unique_ptr<mojo::DataPipeDrainer> drainer_;
  std::string body_;
  std::string mime_type_;
  bool ok_ = false;
  bool net_done_ = false;
  bool body_done_ = false;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_WHOLE_BODY_LOAD_H_
