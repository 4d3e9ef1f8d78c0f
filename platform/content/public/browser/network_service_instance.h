#ifndef CONTENT_PUBLIC_BROWSER_NETWORK_SERVICE_INSTANCE_H_
#define CONTENT_PUBLIC_BROWSER_NETWORK_SERVICE_INSTANCE_H_

#include "services/network/network_service.h"

namespace content {

// The browser's network service.
inline network::NetworkService* GetNetworkService() {
  return network::NetworkService::GetInstance();
}

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_NETWORK_SERVICE_INSTANCE_H_
