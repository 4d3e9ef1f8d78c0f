#ifndef SHELL_SERVICES_NODE_UTILITY_NETWORK_BUNDLE_H_
#define SHELL_SERVICES_NODE_UTILITY_NETWORK_BUNDLE_H_

#include "mojo/public/cpp/bindings/pending_remote.h"
#include "shell/services/node/public/mojom/node_service.mojom.h"

namespace kestrune {

// The network endpoints a Node utility process got from the browser, kept
// for the process's `net` module. Main thread only; one per process.
//
// The endpoints are only held: nothing in this process loads URLs or
// resolves hosts through them yet.
class UtilityNetworkBundle {
 public:
  static UtilityNetworkBundle* GetInstance();

  UtilityNetworkBundle(const UtilityNetworkBundle&) = delete;
  UtilityNetworkBundle& operator=(const UtilityNetworkBundle&) = delete;

  // Replaces what was held before.
  void SetURLLoaderFactory(
      mojo::PendingRemote<network::mojom::URLLoaderFactory> factory,
      mojo::PendingRemote<network::mojom::HostResolver> host_resolver);

 private:
  UtilityNetworkBundle();
  ~UtilityNetworkBundle();

  mojo::PendingRemote<network::mojom::URLLoaderFactory> factory_;
  mojo::PendingRemote<network::mojom::HostResolver> host_resolver_;
};

}  // namespace kestrune

#endif  // SHELL_SERVICES_NODE_UTILITY_NETWORK_BUNDLE_H_
