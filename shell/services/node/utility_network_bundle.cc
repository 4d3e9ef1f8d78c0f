/*
 * Keeps the two network endpoints of the process and hands them to the net module as its backend.
 * SetURLLoaderFactory stores them unbound and registers the bundle; the getters bind each one on
 * its first use and return the same pointer afterwards. Before that call, or when an endpoint was
 * empty, they return null.
 */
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
  // Drops the bound remotes first: while one stays bound, its getter would go on returning it and
  // never bind the new endpoint.
  factory_.reset();
  host_resolver_.reset();
  // Bound on first use, on the thread that uses them.
  pending_factory_ = std::move(factory);
  pending_resolver_ = std::move(host_resolver);
  NetModuleBackend::Set(this);
}

content::BrowserContext* UtilityNetworkBundle::BrowserContextFor(
    v8::Isolate* isolate, v8::Local<v8::Value> session,
    v8::Local<v8::Value> partition) {
  return nullptr;
}

network::mojom::URLLoaderFactory* UtilityNetworkBundle::FactoryFor(
    content::BrowserContext* context, const std::string& url,
    uint32_t options, mojo::Remote<network::mojom::URLLoaderFactory>* own) {
  // The context and options make no difference here, and own stays untouched because the bundle
  // keeps the remote.
  return GetURLLoaderFactory();
}

network::mojom::URLLoaderFactory* UtilityNetworkBundle::GetURLLoaderFactory() {
  if (!factory_.is_bound() && pending_factory_.is_valid())
    factory_.Bind(std::move(pending_factory_));
  return factory_.is_bound() ? factory_.get() : nullptr;
}

network::mojom::HostResolver* UtilityNetworkBundle::GetHostResolver() {
  if (!host_resolver_.is_bound() && pending_resolver_.is_valid())
    host_resolver_.Bind(std::move(pending_resolver_));
  return host_resolver_.is_bound() ? host_resolver_.get() : nullptr;
}

}  // namespace kestrune
