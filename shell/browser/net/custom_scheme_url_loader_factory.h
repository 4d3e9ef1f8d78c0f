#ifndef SHELL_BROWSER_NET_CUSTOM_SCHEME_URL_LOADER_FACTORY_H_
#define SHELL_BROWSER_NET_CUSTOM_SCHEME_URL_LOADER_FACTORY_H_

#include "mojo/public/cpp/bindings/pending_remote.h"
#include "services/network/public/mojom/url_loader.mojom.h"
#include "shell/browser/net/scheme_handler_registry.h"

namespace kestrune {

// Serves the requests of one registered scheme by asking its JavaScript
// handler and turning the answer into a response: a body from memory, a
// local file, a Node readable stream, a redirect or a net error.
class CustomSchemeURLLoaderFactory {
 public:
  static mojo::PendingRemote<network::mojom::URLLoaderFactory> Create(
      ProtocolType type,
      const SchemeHandler& handler);

  // Answers `request` from the handler's answer (the arguments of the
  // completion call).
  static void StartLoading(
      mojo::PendingReceiver<network::mojom::URLLoader> loader,
      network::mojom::URLRequestPtr request,
      mojo::PendingRemote<network::mojom::URLLoaderClient> client,
      mojo::PendingRemote<network::mojom::URLLoaderFactory> target_factory,
      ProtocolType type,
      gin_helper::Arguments* args);
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_NET_CUSTOM_SCHEME_URL_LOADER_FACTORY_H_
