// The service worker part of StoragePartition.

#include <memory>

#include "base/functional/bind.h"
#include "content/public/browser/service_worker_context.h"
#include "content/public/browser/storage_partition.h"

namespace content {

ServiceWorkerContext* StoragePartition::GetServiceWorkerContext() {
  if (!service_worker_context_) {
    base::FilePath directory;
    if (!in_memory_ && !path_.empty()) directory = path_.Append("Service Worker");
    service_worker_context_ = std::make_unique<ServiceWorkerContext>(
        directory, base::BindRepeating(
                       [](base::WeakPtr<StoragePartition> partition)
                           -> network::mojom::URLLoaderFactory* {
                         return partition
                                    ? partition->GetURLLoaderFactoryForBrowserProcess()
                                    : nullptr;
                       },
                       GetWeakPtr()));
  }
  return service_worker_context_.get();
}

}  // namespace content
