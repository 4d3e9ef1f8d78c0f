#ifndef SHELL_COMMON_NET_NET_MODULE_BACKEND_H_
#define SHELL_COMMON_NET_NET_MODULE_BACKEND_H_

#include <cstdint>
#include <string>

#include "mojo/public/cpp/bindings/remote.h"
#include "services/network/public/mojom/network_service.mojom.h"
#include "services/network/public/mojom/url_loader.mojom.h"
#include "v8.h"

namespace content {
class BrowserContext;
}

namespace kestrune {

// Where the net module of this process sends its loads and lookups: the
// browser process answers with its sessions, a utility process with what
// the browser handed it. Each sets its own at start-up; main thread only.
class NetModuleBackend {
 public:
  virtual ~NetModuleBackend() = default;

  // The process's backend; null until one is set (a process without
  // network: its requests fail).
  static NetModuleBackend* Get();
  // Not owned; it must outlive every request.
  static void Set(NetModuleBackend* backend);

  // The browser context of a request's `session` or `partition` option
  // (the default session's when neither is usable); null where there are
  // no browser contexts.
  virtual content::BrowserContext* BrowserContextFor(
      v8::Isolate* isolate, v8::Local<v8::Value> session,
      v8::Local<v8::Value> partition) = 0;

  // The factory for `url`: a scheme handler's or the file factory (bound
  // into `own`, for this request alone), or a shared one of the context;
  // null when there is none. `options` carries the bypass bit.
  virtual network::mojom::URLLoaderFactory* FactoryFor(
      content::BrowserContext* context, const std::string& url,
      uint32_t options,
      mojo::Remote<network::mojom::URLLoaderFactory>* own) = 0;

  // The resolver of the net module's own resolveHost; null where that
  // module forwards to a session instead.
  virtual network::mojom::HostResolver* GetHostResolver() = 0;
};

}  // namespace kestrune

#endif  // SHELL_COMMON_NET_NET_MODULE_BACKEND_H_
