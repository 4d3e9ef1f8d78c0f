#ifndef CONTENT_BROWSER_LOADER_BLOB_NAVIGATION_LOADER_FACTORY_H_
#define CONTENT_BROWSER_LOADER_BLOB_NAVIGATION_LOADER_FACTORY_H_

#include <string>

#include "mojo/public/cpp/bindings/pending_remote.h"
#include "url/gurl.h"
#include "url/origin.h"
#include "services/network/public/mojom/url_loader.mojom.h"

namespace content {

// A factory serving one blob: URL navigation. The browser never holds a
// page's blobs: the renderer that made the blob sends its bytes and type
// with the navigation, and this serves them as the document. Lives until
// the last pipe to it closes.
mojo::PendingRemote<network::mojom::URLLoaderFactory>
CreateBlobNavigationLoaderFactory(std::string body, std::string mime_type);

// Whether a document of `origin` may navigate to `url` with the blob's
// bytes: its own blobs only (an opaque origin's are "blob:null/...").
bool IsOwnBlobURL(const url::Origin& origin, const GURL& url);

}  // namespace content

#endif  // CONTENT_BROWSER_LOADER_BLOB_NAVIGATION_LOADER_FACTORY_H_
