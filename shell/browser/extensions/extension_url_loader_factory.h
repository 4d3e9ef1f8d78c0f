#ifndef SHELL_BROWSER_EXTENSIONS_EXTENSION_URL_LOADER_FACTORY_H_
#define SHELL_BROWSER_EXTENSIONS_EXTENSION_URL_LOADER_FACTORY_H_

#include "mojo/public/cpp/bindings/pending_remote.h"
#include "services/network/public/mojom/url_loader.mojom.h"

namespace content {
class BrowserContext;
}

namespace kestrune {

// Serves chrome-extension://<id>/<path> from the directory of the
// extension <id> loaded in `context`: the file itself, style sheets with
// their __MSG_name__ texts filled in, and the page generated for
// "background.scripts". Unknown extensions and paths fail with
// FILE_NOT_FOUND; a path never leaves the extension's directory.
mojo::PendingRemote<network::mojom::URLLoaderFactory>
CreateExtensionURLLoaderFactory(content::BrowserContext* context);

}  // namespace kestrune

#endif  // SHELL_BROWSER_EXTENSIONS_EXTENSION_URL_LOADER_FACTORY_H_
