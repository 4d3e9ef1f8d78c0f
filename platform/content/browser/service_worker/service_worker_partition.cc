// The service worker part of StoragePartition.

#include <memory>

#include "base/functional/bind.h"
#include "content/public/browser/service_worker_context.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/browser/storage_partition.h"

namespace content {

// Creates the context on first use and returns the same one afterwards. The partition owns it, so
// callers must not delete it.
ServiceWorkerContext* StoragePartition::GetServiceWorkerContext() {
  if (!service_worker_context_) {
    // Stays empty for an in-memory partition or one without a path, so the context is given no
    // place on disk.
    base::FilePath directory;
    if (!in_memory_ && !path_.empty()) directory = path_.Append("Service Worker");
    service_worker_context_ = std::make_unique<ServiceWorkerContext>(
        directory, base::BindRepeating(
                       [](base::WeakPtr<StoragePartition> partition,
                          const GURL& script_url)
                           -> network::mojom::URLLoaderFactory* {
                         // The weak pointer lets the context ask for a factory even after the
                         // partition is gone; it then gets null.
                         return partition
                                    ? partition->ServiceWorkerScriptFactory(script_url)
                                    : nullptr;
                       },
                       GetWeakPtr()));
  }
  return service_worker_context_.get();
}

// The result belongs to the partition. It may go stale when a lost connection is replaced, so ask
// again for each use.
network::mojom::URLLoaderFactory* StoragePartition::ServiceWorkerScriptFactory(
    const GURL& script_url) {
  if (script_url.SchemeIsHTTPOrHTTPS())
    return GetURLLoaderFactoryForBrowserProcess();
  // One connection is kept per scheme. A broken one falls through and is replaced below.
  auto found = service_worker_script_factories_.find(script_url.scheme());
  if (found != service_worker_script_factories_.end() &&
      found->second.is_connected())
    return found->second.get();
  ContentBrowserClient::NonNetworkURLLoaderFactoryMap factories;
  GetBrowserClient()->RegisterNonNetworkServiceWorkerUpdateURLLoaderFactories(
      context_, &factories);
  auto given = factories.find(script_url.scheme());
  // Other schemes go to the network, which refuses what it does not know.
  if (given == factories.end() || !given->second.is_valid())
    return GetURLLoaderFactoryForBrowserProcess();
  mojo::Remote<network::mojom::URLLoaderFactory>& remote =
      service_worker_script_factories_[script_url.scheme()];
  // The entry may still hold the broken connection, and Bind needs an unbound remote.
  remote.reset();
  remote.Bind(std::move(given->second));
  return remote.get();
}

}  // namespace content
