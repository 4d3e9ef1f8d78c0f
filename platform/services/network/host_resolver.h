#ifndef SERVICES_NETWORK_HOST_RESOLVER_H_
#define SERVICES_NETWORK_HOST_RESOLVER_H_

#include <string>

#include "mojo/public/cpp/bindings/pending_receiver.h"
#include "mojo/public/cpp/bindings/receiver_set.h"
#include "services/network/public/mojom/network_service.mojom.h"

namespace network {

// Host lookups of one network context on GResolver (which answers from the
// system's resolver: /etc/hosts, then DNS). GResolver keeps no cache, so
// every cache usage looks up afresh; the multicast and local-only sources
// are the system's too.
class HostResolver : public mojom::HostResolver {
 public:
  HostResolver();
  HostResolver(const HostResolver&) = delete;
  HostResolver& operator=(const HostResolver&) = delete;
  ~HostResolver() override;

  void Bind(mojo::PendingReceiver<mojom::HostResolver> receiver);

  // mojom::HostResolver:
  void ResolveHost(const std::string& host, int32_t query_type,
                   int32_t source, int32_t cache_usage,
                   int32_t secure_dns_policy,
                   ResolveHostCallback callback) override;

 private:
  mojo::ReceiverSet<mojom::HostResolver> receivers_;
};

}  // namespace network

#endif  // SERVICES_NETWORK_HOST_RESOLVER_H_
