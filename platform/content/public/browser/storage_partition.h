#ifndef CONTENT_PUBLIC_BROWSER_STORAGE_PARTITION_H_
#define CONTENT_PUBLIC_BROWSER_STORAGE_PARTITION_H_

#include <map>
#include <memory>
#include <string>
#include <set>

#include "base/files/file_path.h"
#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "url/gurl.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "services/network/public/mojom/network_service.mojom.h"
#include "services/network/public/mojom/url_loader.mojom.h"

#include "services/network/public/mojom/cookie_manager.mojom.h"

namespace content {

class BrowserContext;
class DOMStorageContext;
class IndexedDBContext;
class ServiceWorkerContext;
class SharedWorkerService;

// Where the storage of one browser context lives (cookies, caches, web
// storage of the subsystems that keep any): the context's directory, or
// nothing for a context kept in memory. Owned by its context.
class StoragePartition {
 public:
  explicit StoragePartition(BrowserContext* context);
  StoragePartition(const StoragePartition&) = delete;
  StoragePartition& operator=(const StoragePartition&) = delete;
  ~StoragePartition();

  BrowserContext* browser_context() const { return context_; }
  bool IsInMemory() const { return in_memory_; }
  // Empty for a partition in memory.
  const base::FilePath& GetPath() const { return path_; }

  // The browser's cookie manager of this partition's store, which the
  // partition's network context keeps; bound again to the new context after
  // a restart of the service.
  network::mojom::CookieManager* GetCookieManagerForBrowserProcess();
  // The number of network contexts made for the partition so far, so that
  // holders of pipes into one know when theirs is stale.
  int network_context_serial() const { return network_context_serial_; }

  // The partition's context in the network service; made (again) when
  // there is none or the service restarted since.
  network::mojom::NetworkContext* GetNetworkContext();
  // A factory for the browser's own loads of this partition.
  network::mojom::URLLoaderFactory* GetURLLoaderFactoryForBrowserProcess();
  // Gives every network context of the partition (the current one, and
  // those made after a restart of the service) a verifier client made by
  // `make_client`; a null callback removes it.
  using CertVerifierClientFactory = base::RepeatingCallback<
      mojo::PendingRemote<network::mojom::CertVerifierClient>()>;
  void SetCertVerifierClientFactory(CertVerifierClientFactory make_client);

  // A factory of the network context for loads with `params`.
  mojo::PendingRemote<network::mojom::URLLoaderFactory> CreateURLLoaderFactory(
      network::mojom::URLLoaderFactoryParamsPtr params);

  base::WeakPtr<StoragePartition> GetWeakPtr() {
    return weak_factory_.GetWeakPtr();
  }
  // The kinds of stored data ClearData clears.
  enum RemoveDataMask : uint32_t {
    REMOVE_DATA_MASK_COOKIES = 1 << 1,
    REMOVE_DATA_MASK_FILE_SYSTEMS = 1 << 2,
    REMOVE_DATA_MASK_INDEXEDDB = 1 << 3,
    REMOVE_DATA_MASK_LOCAL_STORAGE = 1 << 4,
    REMOVE_DATA_MASK_SHADER_CACHE = 1 << 5,
    REMOVE_DATA_MASK_WEBSQL = 1 << 6,
    REMOVE_DATA_MASK_SERVICE_WORKERS = 1 << 7,
    REMOVE_DATA_MASK_CACHE_STORAGE = 1 << 8,
    REMOVE_DATA_MASK_ALL = 0xFFFFFFFF,
  };
  // Clears the kinds in `remove_mask` of `origin` (every origin when
  // empty); `done` runs when all of it is gone. The web storage bit clears
  // both localStorage and sessionStorage.
  void ClearData(uint32_t remove_mask, uint32_t quota_mask,
                 const GURL& origin, base::OnceClosure done);
  // Clears the generated code the partition keeps for `urls` (all of it
  // when empty); `done` runs when that is done.
  void ClearCodeCaches(const std::set<GURL>& urls, base::OnceClosure done);
  // Writes the pending changes of the partition's web storage to disk.
  void Flush();
  // The partition's web storage (made on first use).
  DOMStorageContext* GetDOMStorageContext();
  // Stops the storage's thread after writing what is pending (the context
  // is going).
  void ShutdownStorage();
  // The partition's IndexedDB (made on first use; null once the storage
  // stopped).
  IndexedDBContext* GetIndexedDBContext();
  // The partition's service workers (made on first use).
  ServiceWorkerContext* GetServiceWorkerContext();
  // The partition's shared workers (made on first use).
  SharedWorkerService* GetSharedWorkerService();
  // What fetches the script of a service worker at `script_url`: the
  // browser's network factory, or the embedder's for its own schemes.
  network::mojom::URLLoaderFactory* ServiceWorkerScriptFactory(
      const GURL& script_url);

 private:
  class NetworkClient;

  BrowserContext* const context_;
  const bool in_memory_;
  const base::FilePath path_;
  mojo::Remote<network::mojom::NetworkContext> network_context_;
  int network_generation_ = 0;
  int network_context_serial_ = 0;
  mojo::Remote<network::mojom::URLLoaderFactory> browser_factory_;
  // The embedder's factories for service worker scripts, by scheme.
  std::map<std::string, mojo::Remote<network::mojom::URLLoaderFactory>>
      service_worker_script_factories_;
  std::unique_ptr<NetworkClient> network_client_;
  CertVerifierClientFactory cert_verifier_factory_;
  std::unique_ptr<DOMStorageContext> dom_storage_context_;
  std::unique_ptr<IndexedDBContext> indexed_db_context_;
  bool storage_shut_down_ = false;
  mojo::Remote<network::mojom::CookieManager> cookie_manager_;
  int cookie_manager_serial_ = 0;
  std::unique_ptr<ServiceWorkerContext> service_worker_context_;
  std::unique_ptr<SharedWorkerService> shared_worker_service_;
  base::WeakPtrFactory<StoragePartition> weak_factory_{this};
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_STORAGE_PARTITION_H_
