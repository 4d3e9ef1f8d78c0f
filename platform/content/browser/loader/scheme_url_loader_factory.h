#ifndef CONTENT_BROWSER_LOADER_SCHEME_URL_LOADER_FACTORY_H_
#define CONTENT_BROWSER_LOADER_SCHEME_URL_LOADER_FACTORY_H_

#include "base/functional/callback.h"
#include "content/public/browser/content_browser_client.h"
#include "mojo/public/cpp/bindings/pending_remote.h"
#include "services/network/public/mojom/url_loader.mojom.h"
#include "url/gurl.h"

namespace content {

// One factory in front of the factories of several schemes: each request
// goes to its scheme's. Without one, an invalid URL completes with
// INVALID_URL, a network scheme (http, https, ws, wss) with NOT_IMPLEMENTED
// (the platform has no network stack of its own) and any other scheme with
// UNKNOWN_URL_SCHEME. Bound on the calling sequence until its last pipe
// closes. A WebSocket goes to the factory of its scheme's HTTP twin; when
// there is none, `make_web_socket_factory` (when given) makes the factory
// that WebSockets use, on the first one.
using WebSocketFactoryMaker = base::RepeatingCallback<
    mojo::PendingRemote<network::mojom::URLLoaderFactory>()>;
mojo::PendingRemote<network::mojom::URLLoaderFactory>
CreateSchemeURLLoaderFactory(
    ContentBrowserClient::NonNetworkURLLoaderFactoryMap factories,
    WebSocketFactoryMaker make_web_socket_factory = {});

// The error a request for `url` gets when no factory serves its scheme.
int NetErrorForUnservedURL(const GURL& url);

}  // namespace content

#endif  // CONTENT_BROWSER_LOADER_SCHEME_URL_LOADER_FACTORY_H_
