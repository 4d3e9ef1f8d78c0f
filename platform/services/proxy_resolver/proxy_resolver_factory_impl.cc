/*
 * Loads proxy scripts and runs them to answer which proxy a URL should use. CreateResolver binds a
 * pipe only after its script has loaded, so a resolver that can be called has a working script.
 * The factory owns the resolvers, keyed by the receiver id of their pipe, and drops each when that
 * pipe disconnects.
 */
#include "services/proxy_resolver/proxy_resolver_factory_impl.h"

#include <optional>
#include <utility>

#include "base/functional/bind.h"
#include "net/base/net_errors.h"
#include "services/network/proxy_script.h"
#include "url/gurl.h"

namespace proxy_resolver {

class ProxyResolverFactoryImpl::Resolver : public mojom::ProxyResolver {
 public:
  explicit Resolver(std::unique_ptr<network::ProxyScript> script)
      : script_(std::move(script)) {}

  void GetProxyForUrl(const std::string& url,
                      GetProxyForUrlCallback callback) override {
    const GURL parsed(url);
    std::string error;
    // An invalid URL is not passed to the script and gets the same error code as a script that
    // fails.
    std::optional<std::string> answer =
        parsed.is_valid() ? script_->FindProxyForUrl(parsed, &error)
                          : std::nullopt;
    if (!answer) {
      std::move(callback).Run(net::ERR_PAC_SCRIPT_FAILED, std::string());
      return;
    }
    std::move(callback).Run(net::OK, *answer);
  }

 private:
  std::unique_ptr<network::ProxyScript> script_;
};

ProxyResolverFactoryImpl::ProxyResolverFactoryImpl(
    mojo::PendingReceiver<mojom::ProxyResolverFactory> receiver)
    : receiver_(this, std::move(receiver)) {
  // Unretained holds because the set that keeps this handler is a member of the factory.
  resolver_receivers_.set_disconnect_handler(base::BindRepeating(
      [](ProxyResolverFactoryImpl* self) {
        self->resolvers_.erase(self->resolver_receivers_.current_receiver());
      },
      base::Unretained(this)));
}

ProxyResolverFactoryImpl::~ProxyResolverFactoryImpl() = default;

void ProxyResolverFactoryImpl::CreateResolver(
    const std::string& pac_script,
    mojo::PendingReceiver<mojom::ProxyResolver> receiver,
    CreateResolverCallback callback) {
  auto script = std::make_unique<network::ProxyScript>();
  std::string error;
  if (!script->Load(pac_script, &error)) {
    std::move(callback).Run(net::ERR_PAC_SCRIPT_FAILED);
    return;
  }
  auto resolver = std::make_unique<Resolver>(std::move(script));
  // The set gets a raw pointer and the map takes ownership; moving the unique_ptr leaves the
  // resolver at the same address.
  const mojo::ReceiverId id =
      resolver_receivers_.Add(resolver.get(), std::move(receiver));
  resolvers_[id] = std::move(resolver);
  std::move(callback).Run(net::OK);
}

}  // namespace proxy_resolver
