#ifndef SHELL_BROWSER_NETWORK_HINTS_HANDLER_IMPL_H_
#define SHELL_BROWSER_NETWORK_HINTS_HANDLER_IMPL_H_

#include <string>

#include "components/network_hints/browser/simple_network_hints_handler_impl.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"

namespace content {
class BrowserContext;
class RenderFrameHost;
}

namespace kestrune {

// A frame's network hints; each preconnect hint becomes a "preconnect"
// event of its session (when the application has that session's object).
// Lives until its pipe closes.
class NetworkHintsHandlerImpl
    : public network_hints::SimpleNetworkHintsHandlerImpl {
 public:
  static void Create(
      content::RenderFrameHost* frame,
      mojo::PendingAssociatedReceiver<network_hints::mojom::NetworkHintsHandler>
          receiver);

  NetworkHintsHandlerImpl(const NetworkHintsHandlerImpl&) = delete;
  NetworkHintsHandlerImpl& operator=(const NetworkHintsHandlerImpl&) = delete;
  ~NetworkHintsHandlerImpl() override;

  // network_hints::mojom::NetworkHintsHandler:
  void Preconnect(const std::string& origin, bool allow_credentials) override;

 private:
  NetworkHintsHandlerImpl(
      content::RenderFrameHost* frame,
      mojo::PendingAssociatedReceiver<network_hints::mojom::NetworkHintsHandler>
          receiver);

  content::BrowserContext* const browser_context_;
  mojo::AssociatedReceiver<network_hints::mojom::NetworkHintsHandler> receiver_{
      this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_NETWORK_HINTS_HANDLER_IMPL_H_
