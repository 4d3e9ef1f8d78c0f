#ifndef CONTENT_PUBLIC_BROWSER_NETWORK_SERVICE_INSTANCE_H_
#define CONTENT_PUBLIC_BROWSER_NETWORK_SERVICE_INSTANCE_H_

#include "base/functional/callback.h"
#include "mojo/public/cpp/bindings/pending_receiver.h"
#include "services/network/network_service.h"
#include "services/network/public/mojom/network_service.mojom.h"

namespace content {

// The browser's record of the network configuration (the stub resolver's).
inline network::NetworkService* GetNetworkService() {
  return network::NetworkService::GetInstance();
}

// The network service itself, running in a utility process of its own:
// started on first use and started again on the first use after it ended,
// each time configured by the browser client (OnNetworkServiceCreated).
// UI thread.
network::mojom::NetworkService* GetNetworkServiceConnection();

// A load of the service's ended without completing, which only a service
// that died does: the next use starts a new one rather than wait for the
// old connection to report its end.
void OnNetworkServiceLoadLost();

// Counts the starts, so that holders of contexts know theirs is stale.
int GetNetworkServiceGeneration();

// Starts the service somewhere other than a utility process (unit tests
// run it inside themselves, or refuse it); an empty callback goes back to
// the utility process. The current connection is dropped, so the next use
// starts a new service with the new starter.
using NetworkServiceStarter = base::RepeatingCallback<void(
    mojo::PendingReceiver<network::mojom::NetworkService>)>;
void SetNetworkServiceStarterForTesting(NetworkServiceStarter starter);

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_NETWORK_SERVICE_INSTANCE_H_
