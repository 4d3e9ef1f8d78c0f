#ifndef SHELL_SERVICES_NODE_UTILITY_NETWORK_BUNDLE_H_
#define SHELL_SERVICES_NODE_UTILITY_NETWORK_BUNDLE_H_

#include "mojo/public/cpp/bindings/pending_receiver.h"
#include "mojo/public/cpp/bindings/pending_remote.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "services/network/public/mojom/network_service.mojom.h"
#include "services/network/public/mojom/url_loader.mojom.h"
#include "shell/common/net/net_module_backend.h"

namespace kestrune {

// The network endpoints a Node utility process got from the browser, kept
// for the process's `net` module: its loads and host lookups go through
// the browser's network service. Main thread only; one per process.
class UtilityNetworkBundle : public NetModuleBackend {
 public:
  static UtilityNetworkBundle* GetInstance();

  UtilityNetworkBundle(const UtilityNetworkBundle&) = delete;
  UtilityNetworkBundle& operator=(const UtilityNetworkBundle&) = delete;

  // Replaces what was held before.
  void SetURLLoaderFactory(
      mojo::PendingRemote<network::mojom::URLLoaderFactory> factory,
      mojo::PendingRemote<network::mojom::HostResolver> host_resolver);

  // The browser's factory; null when the process has none.
  network::mojom::URLLoaderFactory* GetURLLoaderFactory();

  // NetModuleBackend: every request goes to the browser's factory.
  content::BrowserContext* BrowserContextFor(
      v8::Isolate* isolate, v8::Local<v8::Value> session,
      v8::Local<v8::Value> partition) override;
  network::mojom::URLLoaderFactory* FactoryFor(
      content::BrowserContext* context, const std::string& url,
      uint32_t options,
      mojo::Remote<network::mojom::URLLoaderFactory>* own) override;
  // Null when the process has none.
  network::mojom::HostResolver* GetHostResolver() override;

 private:
  UtilityNetworkBundle();
  ~UtilityNetworkBundle() override;

  mojo::PendingRemote<network::mojom::URLLoaderFactory> pending_factory_;
  mojo::Remote<network::mojom::URLLoaderFactory> factory_;
  mojo::PendingRemote<network::mojom::HostResolver> pending_resolver_;
  mojo::Remote<network::mojom::HostResolver> host_resolver_;
};

}  // namespace kestrune

#endif  // SHELL_SERVICES_NODE_UTILITY_NETWORK_BUNDLE_H_
