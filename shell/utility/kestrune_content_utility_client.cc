#include "shell/utility/kestrune_content_utility_client.h"

#include <memory>
#include <utility>

#include "content/public/utility/service_factory.h"
#include "services/proxy_resolver/proxy_resolver_factory_impl.h"
#include "shell/services/node/node_service.h"

namespace kestrune {

namespace {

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
// printing services come with a printing layer that composes documents.
void KestruneContentUtilityClient::RegisterIOThreadServices(
    content::ServiceFactory& services) {
  services.Add(&RunProxyResolverFactory);
}

void KestruneContentUtilityClient::RegisterMainThreadServices(
    content::ServiceFactory& services) {
  services.Add(&RunNodeService);
}

}  // namespace kestrune
