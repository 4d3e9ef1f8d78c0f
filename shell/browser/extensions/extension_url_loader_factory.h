#ifndef SHELL_BROWSER_EXTENSIONS_EXTENSION_URL_LOADER_FACTORY_H_
#define SHELL_BROWSER_EXTENSIONS_EXTENSION_URL_LOADER_FACTORY_H_

#include "mojo/public/cpp/bindings/pending_remote.h"
#include "services/network/public/mojom/url_loader.mojom.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace content {
class BrowserContext;
}

namespace kestrune {

// Serves chrome-extension://<id>/<path> from the directory of the
// extension <id> loaded in `context`: the file itself, style sheets with
// their __MSG_name__ texts filled in, and the page generated for
// "background.scripts". Unknown extensions and paths fail with
// FILE_NOT_FOUND; a path never leaves the extension's directory. With a
// `web_initiator` (a web document's URL) only the resources the extension
// makes web accessible to it are served, everything else fails with
// BLOCKED_BY_CLIENT; `navigation`: the load is of a frame (the PDF viewer
// stays reachable).
mojo::PendingRemote<network::mojom::URLLoaderFactory>
CreateExtensionURLLoaderFactory(content::BrowserContext* context,
                                const GURL& web_initiator = GURL(),
                                bool navigation = false);

// Whether a document of `initiator` may take its frame to the extension
// page `url` of `context`: the extension's own pages may, other documents
// only to what the extension makes web accessible to them (the PDF viewer
// always). An extension that is not installed is refused the same way, so
// that pages cannot probe what is.
bool MayNavigateToExtensionResource(content::BrowserContext* context,
                                    const url::Origin& initiator,
                                    const GURL& url);

}  // namespace kestrune

#endif  // SHELL_BROWSER_EXTENSIONS_EXTENSION_URL_LOADER_FACTORY_H_
