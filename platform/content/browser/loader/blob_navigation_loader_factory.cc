/*
 * Answers requests from a body and type held in memory, and tells whether a blob URL belongs to an
 * origin. The factory keeps both strings for its lifetime, splits the type into MIME type and
 * charset, and leaves the pipe and the completion to SendResponseWithBody.
 */
#include "content/browser/loader/blob_navigation_loader_factory.h"

#include <utility>

#include "content/public/browser/file_url_loader.h"
#include "content/public/browser/self_deleting_url_loader_factory.h"

namespace content {

namespace {

class BlobNavigationLoaderFactory : public SelfDeletingURLLoaderFactory {
 public:
  BlobNavigationLoaderFactory(std::string body, std::string mime_type)
      : body_(std::move(body)), mime_type_(std::move(mime_type)) {}

  void CreateLoaderAndStart(
      mojo::PendingReceiver<network::mojom::URLLoader> loader,
      int32_t request_id,
      uint32_t options,
      network::mojom::URLRequestPtr request,
      mojo::PendingRemote<network::mojom::URLLoaderClient> client) override {
    network::mojom::URLResponseHeadPtr head = NewResponseHead(std::nullopt);
    // "text/html;charset=utf-8": the type and its charset apart.
    std::string type = mime_type_;
    const size_t semicolon = type.find(';');
    if (semicolon != std::string::npos) {
      // The charset has to be taken before the cut below drops the parameters; 8 is the length of
      // "charset=". Spaces left by the cut, as in "text/html ;charset=utf-8", are trimmed
      // afterwards.
      const size_t charset = type.find("charset=", semicolon);
      if (charset != std::string::npos)
        head->charset = type.substr(charset + 8);
      type = type.substr(0, semicolon);
    }
    while (!type.empty() && type.back() == ' ')
      type.pop_back();
    // A blob without a type is bytes, which a frame does not render as a
    // document of another kind.
    head->mime_type = type.empty() ? "application/octet-stream" : type;
    head->content_length = static_cast<int64_t>(body_.size());
    // Passes a copy, so body_ stays whole for another request on the same factory.
    SendResponseWithBody(std::move(client), std::move(head), body_);
  }

 private:
  const std::string body_;
  const std::string mime_type_;
};

}  // namespace

mojo::PendingRemote<network::mojom::URLLoaderFactory>
CreateBlobNavigationLoaderFactory(std::string body, std::string mime_type) {
  return SelfDeletingURLLoaderFactory::Create<BlobNavigationLoaderFactory>(
      std::move(body), std::move(mime_type));
}

bool IsOwnBlobURL(const url::Origin& origin, const GURL& url) {
  if (!url.is_valid() || !url.SchemeIs("blob"))
    return false;
  return origin.opaque() ? url.spec().rfind("blob:null/", 0) == 0
                         : url::Origin::Create(url) == origin;
}

}  // namespace content
