#ifndef CONTENT_BROWSER_STORAGE_CACHE_STORAGE_HOST_H_
#define CONTENT_BROWSER_STORAGE_CACHE_STORAGE_HOST_H_

#include <optional>
#include <string>

#include "base/memory/weak_ptr.h"
#include "blink/public/mojom/storage/cache_storage.mojom.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"

namespace content {

class DOMStorageContext;
class DomStorageHost;

// One frame's end of the Cache API (UI thread): the caches of the origin
// of the document the browser committed in the frame.
class CacheStorageHost : public blink::mojom::CacheStorage {
 public:
  // `origin_of` tells the frame's storage origin (none: no storage).
  CacheStorageHost(DomStorageHost* origin_of,
                   base::WeakPtr<DOMStorageContext> context);
  CacheStorageHost(const CacheStorageHost&) = delete;
  CacheStorageHost& operator=(const CacheStorageHost&) = delete;
  ~CacheStorageHost() override;

  void Bind(
      mojo::PendingAssociatedReceiver<blink::mojom::CacheStorage> receiver);

  // blink::mojom::CacheStorage:
  void Open(const std::string& name, OpenCallback callback) override;
  void Has(const std::string& name, HasCallback callback) override;
  void Delete(const std::string& name, DeleteCallback callback) override;
  void Keys(KeysCallback callback) override;
  void Match(const std::optional<std::string>& cache,
             const std::optional<std::string>& url, bool ignore_search,
             bool all, MatchCallback callback) override;
  void Put(const std::string& cache, blink::mojom::CachedResponsePtr response,
           PutCallback callback) override;
  void DeleteEntries(const std::string& cache, const std::string& url,
                     bool ignore_search,
                     DeleteEntriesCallback callback) override;

 private:
  // The origin of the call; none reports a bad message.
  std::optional<std::string> Origin();

  DomStorageHost* const origin_of_;
  base::WeakPtr<DOMStorageContext> context_;
  mojo::AssociatedReceiver<blink::mojom::CacheStorage> receiver_{this};
};

}  // namespace content

#endif  // CONTENT_BROWSER_STORAGE_CACHE_STORAGE_HOST_H_
