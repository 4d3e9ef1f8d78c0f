#include "shell/utility/kestrune_content_utility_client.h"

#include <memory>
#include <utility>

#include "content/public/utility/service_factory.h"
#include "shell/services/node/node_service.h"

namespace kestrune {

namespace {

std::unique_ptr<NodeService> RunNodeService(
    mojo::PendingReceiver<node::mojom::NodeService> receiver) {
  return std::make_unique<NodeService>(std::move(receiver));
}

}  // namespace

KestruneContentUtilityClient::KestruneContentUtilityClient() = default;
KestruneContentUtilityClient::~KestruneContentUtilityClient() = default;

// The printing services and the proxy-resolver factory come with the
// printing and network layers; until then no service runs on the IO thread.
void KestruneContentUtilityClient::RegisterIOThreadServices(
    content::ServiceFactory& services) {}

void KestruneContentUtilityClient::RegisterMainThreadServices(
    content::ServiceFactory& services) {
  services.Add(&RunNodeService);
}

}  // namespace kestrune
