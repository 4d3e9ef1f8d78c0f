#include "shell/services/node/utility_network_bundle.h"

#include <utility>

namespace kestrune {

// static
UtilityNetworkBundle* UtilityNetworkBundle::GetInstance() {
  // Never destroyed: the process ends with it.
  static UtilityNetworkBundle* bundle = new UtilityNetworkBundle();
  return bundle;
}

UtilityNetworkBundle::UtilityNetworkBundle() = default;
UtilityNetworkBundle::~UtilityNetworkBundle() = default;

void UtilityNetworkBundle::SetURLLoaderFactory(
    mojo::PendingRemote<network::mojom::URLLoaderFactory> factory,
    mojo::PendingRemote<network::mojom::HostResolver> host_resolver) {
  factory_ = std::move(factory);
  host_resolver_ = std::move(host_resolver);
}

}  // namespace kestrune
