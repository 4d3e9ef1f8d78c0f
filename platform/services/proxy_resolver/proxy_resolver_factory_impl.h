#ifndef SERVICES_PROXY_RESOLVER_PROXY_RESOLVER_FACTORY_IMPL_H_
#define SERVICES_PROXY_RESOLVER_PROXY_RESOLVER_FACTORY_IMPL_H_

#include <map>
#include <memory>
#include <string>

#include "mojo/public/cpp/bindings/pending_receiver.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/receiver_set.h"
#include "services/proxy_resolver/public/mojom/proxy_resolver.mojom.h"

namespace network {
class ProxyScript;
}

namespace proxy_resolver {

// The proxy-resolver service: each resolver it makes runs one script in an
// isolate of its own (bounded in time and heap) and lives while its pipe
// does; the factory lives while its own pipe does.
class ProxyResolverFactoryImpl : public mojom::ProxyResolverFactory {
 public:
  explicit ProxyResolverFactoryImpl(
      mojo::PendingReceiver<mojom::ProxyResolverFactory> receiver);
  ProxyResolverFactoryImpl(const ProxyResolverFactoryImpl&) = delete;
  ProxyResolverFactoryImpl& operator=(const ProxyResolverFactoryImpl&) =
      delete;
  ~ProxyResolverFactoryImpl() override;

  // mojom::ProxyResolverFactory:
  void CreateResolver(const std::string& pac_script,
                      mojo::PendingReceiver<mojom::ProxyResolver> receiver,
                      CreateResolverCallback callback) override;

 private:
  class Resolver;

  mojo::Receiver<mojom::ProxyResolverFactory> receiver_;
  mojo::ReceiverSet<mojom::ProxyResolver> resolver_receivers_;
  std::map<mojo::ReceiverId, std::unique_ptr<Resolver>> resolvers_;
};

}  // namespace proxy_resolver

#endif  // SERVICES_PROXY_RESOLVER_PROXY_RESOLVER_FACTORY_IMPL_H_
