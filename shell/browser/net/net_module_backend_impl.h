#ifndef SHELL_BROWSER_NET_NET_MODULE_BACKEND_IMPL_H_
#define SHELL_BROWSER_NET_NET_MODULE_BACKEND_IMPL_H_

#include "shell/common/net/net_module_backend.h"

namespace kestrune {

// The browser process's net module: requests of a session go to its
// scheme handlers, its file factory or its network context.
class BrowserNetModuleBackend : public NetModuleBackend {
 public:
  // Makes the process's backend this one (once).
  static void Install();

  content::BrowserContext* BrowserContextFor(
      v8::Isolate* isolate, v8::Local<v8::Value> session,
      v8::Local<v8::Value> partition) override;
  network::mojom::URLLoaderFactory* FactoryFor(
      content::BrowserContext* context, const std::string& url,
      uint32_t options,
      mojo::Remote<network::mojom::URLLoaderFactory>* own) override;
  network::mojom::HostResolver* GetHostResolver() override;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_NET_NET_MODULE_BACKEND_IMPL_H_
