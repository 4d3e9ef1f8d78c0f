#ifndef CONTENT_BROWSER_LOADER_DATA_URL_LOADER_FACTORY_H_
#define CONTENT_BROWSER_LOADER_DATA_URL_LOADER_FACTORY_H_

#include "mojo/public/cpp/bindings/pending_remote.h"
#include "services/network/public/mojom/url_loader.mojom.h"

namespace content {

// A factory serving data: URLs, bound on the calling sequence: the decoded
// body with the URL's MIME type and charset; a URL that does not parse
// completes with INVALID_URL. Lives until the last pipe to it closes.
mojo::PendingRemote<network::mojom::URLLoaderFactory>
CreateDataURLLoaderFactory();

}  // namespace content

#endif  // CONTENT_BROWSER_LOADER_DATA_URL_LOADER_FACTORY_H_
