/*
 * Decodes the URL of a request into a type, a charset and bytes, and answers from memory with no
 * I/O. The factory holds no state between requests, and the shared helpers send the head, the body
 * and the completion.
 */
#include "content/browser/loader/data_url_loader_factory.h"

#include <string>
#include <utility>

#include "content/public/browser/file_url_loader.h"
#include "content/public/browser/self_deleting_url_loader_factory.h"
#include "net/base/data_url.h"
#include "net/base/net_errors.h"
#include "url/gurl.h"

namespace content {

namespace {

class DataURLLoaderFactory : public SelfDeletingURLLoaderFactory {
 public:
  void CreateLoaderAndStart(
      mojo::PendingReceiver<network::mojom::URLLoader> loader,
      int32_t request_id,
      uint32_t options,
      network::mojom::URLRequestPtr request,
      mojo::PendingRemote<network::mojom::URLLoaderClient> client) override {
    std::string mime_type;
    std::string charset;
    std::string data;
    // For "data:text/plain;charset=utf-8,hi" this gives "text/plain", "utf-8" and the two bytes
    // "hi". On failure the client gets a completion without a head.
    if (!net::DataURL::Parse(GURL(request->url), &mime_type, &charset,
                             &data)) {
      CompleteWithError(std::move(client), net::ERR_INVALID_URL);
      return;
    }
    network::mojom::URLResponseHeadPtr head = NewResponseHead(std::nullopt);
    head->mime_type = mime_type;
    head->charset = charset;
    // Must be read before data is moved away below.
    head->content_length = static_cast<int64_t>(data.size());
    SendResponseWithBody(std::move(client), std::move(head), std::move(data));
  }
};

}  // namespace

mojo::PendingRemote<network::mojom::URLLoaderFactory>
CreateDataURLLoaderFactory() {
  return SelfDeletingURLLoaderFactory::Create<DataURLLoaderFactory>();
}

}  // namespace content
