#ifndef BLINK_RENDERER_CORE_FILEAPI_PUBLIC_URL_MANAGER_H_
#define BLINK_RENDERER_CORE_FILEAPI_PUBLIC_URL_MANAGER_H_

#include <memory>
#include <string>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/fileapi/blob.h"
#include "blink/renderer/platform/loader/fetch/resource_fetcher.h"
#include "url/origin.h"

namespace blink {

// The blob: URLs of this renderer's documents (URL.createObjectURL). A URL
// names its creator's origin and serves only that origin. Any thread.
class PublicURLManager {
 public:
  // A new "blob:<origin>/<uuid>" URL for `blob`.
  static std::string Register(const url::Origin& origin,
                              scoped_refptr<Blob> blob);
  static void Revoke(const std::string& url);
  // The blob behind `url` (its fragment ignored) for a request from
  // `origin`; null when unknown, revoked or of another origin.
  static scoped_refptr<Blob> Resolve(const GURL& url,
                                     const url::Origin& origin);
};

// A frame's fetcher: blob: URLs are answered from the registry, every
// other URL goes to `inner`.
class BlobURLFetcher final : public ResourceFetcher {
 public:
  void SetInner(ResourceFetcher* inner) { inner_ = inner; }
  std::unique_ptr<FetchHandle> Fetch(const ResourceRequest& request,
                                     FetchClient* client) override;
  // Sockets are never blobs: all go to `inner`.
  std::unique_ptr<WebSocketChannel> ConnectWebSocket(
      const GURL& url,
      const std::vector<std::string>& protocols,
      WebSocketChannelClient* client) override;

 private:
  ResourceFetcher* inner_ = nullptr;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FILEAPI_PUBLIC_URL_MANAGER_H_
