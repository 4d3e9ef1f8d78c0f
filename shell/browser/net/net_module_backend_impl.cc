#include "shell/browser/net/net_module_backend_impl.h"

#include <map>
#include <string>

#include "base/no_destructor.h"
#include "content/public/browser/storage_partition.h"
#include "gin/converter.h"
#include "shell/browser/api/kestrune_api_session.h"
#include "shell/browser/kestrune_browser_client.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/browser/net/proxying_url_loader_factory.h"
#include "shell/browser/net/custom_scheme_url_loader_factory.h"
#include "shell/browser/net/scheme_handler_registry.h"
#include "shell/browser/net/vyrk/vyrk_url_loader.h"
#include "shell/common/api/kestrune_api_url_loader.h"
#include "url/gurl.h"

namespace kestrune {

namespace {

// The partition's factory for the net module's loads, one pipe per
// context (made again after the network service restarted), so that a
// request costs no factory pipe of its own. While nothing in the browser
// would see the request (no intercepted scheme, no webRequest listener) it
// goes to the network's factory at once, not through the proxy's pipe and
// another turn of the loop.
network::mojom::URLLoaderFactory* SharedFactoryOf(
    content::BrowserContext* context, const std::string& url,
    uint32_t options) {
  struct Entry {
    mojo::Remote<network::mojom::URLLoaderFactory> factory;
    base::WeakPtr<ProxyingURLLoaderFactory> proxy;
    int serial = -1;
  };
  static base::NoDestructor<std::map<content::BrowserContext*, Entry>> entries;
  content::StoragePartition* partition = context->GetDefaultStoragePartition();
  // Reaching the context first makes a new one when the service restarted.
  network::mojom::NetworkContext* network_context =
      partition->GetNetworkContext();
  Entry& entry = (*entries)[context];
  if (!entry.factory.is_bound() || !entry.factory.is_connected() ||
      !entry.proxy || entry.serial != partition->network_context_serial()) {
    entry.factory.reset();
    entry.serial = partition->network_context_serial();
    auto params = std::make_unique<network::mojom::URLLoaderFactoryParams>();
    params->process_id = 0;
    params->routing_id = -1;
    params->frame_tree_node_id = -1;
    mojo::PendingReceiver<network::mojom::URLLoaderFactory> receiver =
        entry.factory.BindNewPipeAndPassReceiver();
    entry.proxy = ProxyingURLLoaderFactory::Install(
        context, params.get(), KestruneBrowserClient::Get()->request_id_generator(),
        &receiver);
    network_context->CreateURLLoaderFactory(std::move(receiver),
                                            std::move(params));
  }
  if (entry.proxy) {
    if (network::mojom::URLLoaderFactory* direct =
            entry.proxy->DirectFactoryFor(GURL(url), options)) {
      return direct;
    }
  }
  return entry.factory.get();
}

}  // namespace

// static
void BrowserNetModuleBackend::Install() {
  static base::NoDestructor<BrowserNetModuleBackend> backend;
  NetModuleBackend::Set(backend.get());
}

content::BrowserContext* BrowserNetModuleBackend::BrowserContextFor(
    v8::Isolate* isolate, v8::Local<v8::Value> session,
    v8::Local<v8::Value> partition) {
  api::Session* found = nullptr;
  if (!session.IsEmpty() && gin::ConvertFromV8(isolate, session, &found) &&
      found) {
    return found->browser_context();
  }
  std::string name;
  if (!partition.IsEmpty() && gin::ConvertFromV8(isolate, partition, &name))
    return api::Session::FromPartition(isolate, name)->browser_context();
  return api::Session::FromPartition(isolate, "")->browser_context();
}

network::mojom::URLLoaderFactory* BrowserNetModuleBackend::FactoryFor(
    content::BrowserContext* context, const std::string& url,
    uint32_t options, mojo::Remote<network::mojom::URLLoaderFactory>* own) {
  if (!context)
    return nullptr;
  auto* browser_context = static_cast<KestruneBrowserContext*>(context);
  const std::string scheme = GURL(url).scheme();
  if (!(options & api::kBypassCustomProtocolHandlers)) {
    const SchemeHandlerRegistry* registry =
        browser_context->GetSchemeHandlerRegistry();
    for (const SchemeHandlerRegistry::Map* map :
         {&registry->intercepted(), &registry->registered()}) {
      auto it = map->find(scheme);
      if (it != map->end()) {
        own->Bind(CustomSchemeURLLoaderFactory::Create(it->second.type,
                                                       it->second.handler));
        return own->get();
      }
    }
  }
  if (scheme == "file") {
    own->Bind(CreateVyrkFileURLLoaderFactory());
    return own->get();
  }
  // The session's own factory, so that whatever serves the session's
  // loads serves these too.
  return SharedFactoryOf(context, url, options);
}

network::mojom::HostResolver* BrowserNetModuleBackend::GetHostResolver() {
  // The browser's net.resolveHost goes to the default session.
  return nullptr;
}

}  // namespace kestrune
