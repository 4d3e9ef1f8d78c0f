#ifndef CONTENT_TEST_SUPPORT_TEST_URL_LOADER_CLIENT_H_
#define CONTENT_TEST_SUPPORT_TEST_URL_LOADER_CLIENT_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mojo/public/cpp/bindings/pending_remote.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/system/data_pipe.h"
#include "mojo/public/cpp/system/data_pipe_drainer.h"
#include "services/network/public/mojom/url_loader.mojom.h"
#include "url/gurl.h"

namespace content {

// A GET request for `url`, with a "Range" header when `range` is given.
network::mojom::URLRequestPtr MakeURLRequest(
    const GURL& url,
    std::optional<std::string> range = std::nullopt);

// The client end of one load, on the test's main thread: keeps the
// response head, reads the whole body as it arrives and keeps the
// completion.
class TestURLLoaderClient : public network::mojom::URLLoaderClient,
                            public mojo::DataPipeDrainer::Client {
 public:
  TestURLLoaderClient();
  TestURLLoaderClient(const TestURLLoaderClient&) = delete;
  TestURLLoaderClient& operator=(const TestURLLoaderClient&) = delete;
  ~TestURLLoaderClient() override;

  mojo::PendingRemote<network::mojom::URLLoaderClient> BindNewPipe();

  // Runs the loop until the completion came and the body (if any) has
  // ended; false when that takes longer than a generous guard time.
  [[nodiscard]] bool RunUntilComplete();

  // network::mojom::URLLoaderClient:
  void OnReceiveResponse(network::mojom::URLResponseHeadPtr head,
                         mojo::ScopedDataPipeConsumerHandle body) override;
  void OnComplete(network::mojom::URLLoaderCompletionStatusPtr status) override;
  // Follows through `loader` (when set) unless told not to.
  void OnReceiveRedirect(network::mojom::URLRedirectInfoPtr info,
                         network::mojom::URLResponseHeadPtr head) override;

  void set_loader(network::mojom::URLLoader* loader) { loader_ = loader; }
  void set_follow_redirects(bool follow) { follow_redirects_ = follow; }
  // Every redirect seen, in order.
  const std::vector<network::mojom::URLRedirectInfoPtr>& redirects() const {
    return redirects_;
  }

  const network::mojom::URLResponseHead* head() const { return head_.get(); }
  const network::mojom::URLLoaderCompletionStatus* status() const {
    return status_.get();
  }
  const std::string& body() const { return body_; }
  // 0 (OK) or the net error; 1 before completion.
  int error_code() const { return status_ ? status_->error_code : 1; }

 private:
  // mojo::DataPipeDrainer::Client:
  void OnDataAvailable(const void* data, size_t num_bytes) override;
  void OnDataComplete() override;

  bool Done() const;

  mojo::Receiver<network::mojom::URLLoaderClient> receiver_{this};
  network::mojom::URLResponseHeadPtr head_;
  network::mojom::URLLoaderCompletionStatusPtr status_;
  std::unique_ptr<mojo::DataPipeDrainer> drainer_;
  std::string body_;
  bool body_ended_ = false;
  network::mojom::URLLoader* loader_ = nullptr;
  bool follow_redirects_ = true;
  std::vector<network::mojom::URLRedirectInfoPtr> redirects_;
};

}  // namespace content

#endif  // CONTENT_TEST_SUPPORT_TEST_URL_LOADER_CLIENT_H_
