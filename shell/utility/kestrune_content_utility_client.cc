/*
 * Fills the tables of services that a utility process can host, one for the IO thread and one for
 * the main thread. Each entry is a function that takes the pending receiver of one interface and
 * returns the object serving it. Registering creates no service; that happens when a receiver for
 * the interface arrives.
 */
#include "shell/utility/kestrune_content_utility_client.h"

#include <memory>
#include <utility>

#include "content/public/utility/service_factory.h"
#include "services/printing/print_compositor_impl.h"
#include "services/printing/printing_service_impl.h"
#include "services/proxy_resolver/proxy_resolver_factory_impl.h"
#include "shell/services/node/node_service.h"

namespace kestrune {

namespace {

// The returned pointer carries ownership: the implementation lives as long as the caller keeps it.
std::unique_ptr<printing::PrintCompositorImpl> RunPrintCompositor(
    mojo::PendingReceiver<printing::mojom::PrintCompositor> receiver) {
  return std::make_unique<printing::PrintCompositorImpl>(std::move(receiver));
}

std::unique_ptr<printing::PrintingServiceImpl> RunPrintingService(
    mojo::PendingReceiver<printing::mojom::PrintingService> receiver) {
  return std::make_unique<printing::PrintingServiceImpl>(std::move(receiver));
}

std::unique_ptr<NodeService> RunNodeService(
    mojo::PendingReceiver<node::mojom::NodeService> receiver) {
  return std::make_unique<NodeService>(std::move(receiver));
}

std::unique_ptr<proxy_resolver::ProxyResolverFactoryImpl> RunProxyResolverFactory(
    mojo::PendingReceiver<proxy_resolver::mojom::ProxyResolverFactory>
        receiver) {
  return std::make_unique<proxy_resolver::ProxyResolverFactoryImpl>(
      std::move(receiver));
}

}  // namespace

KestruneContentUtilityClient::KestruneContentUtilityClient() = default;
KestruneContentUtilityClient::~KestruneContentUtilityClient() = default;

// Proxy scripts may take their time: they run off the main thread. The
// printing services read documents from other processes: here, a malformed
// one ends only this process.
void KestruneContentUtilityClient::RegisterIOThreadServices(
    content::ServiceFactory& services) {
  // The function's parameter type decides which interface the entry answers to, so no name is
  // given here.
  services.Add(&RunProxyResolverFactory);
}

void KestruneContentUtilityClient::RegisterMainThreadServices(
    content::ServiceFactory& services) {
  services.Add(&RunPrintCompositor);
  services.Add(&RunPrintingService);
  // Node belongs in this table because the network bundle it relies on is for the main thread
  // only.
  services.Add(&RunNodeService);
}

}  // namespace kestrune
