/*
 * Declares the frame-side client that turns Cache API calls into messages to the browser. Results
 * arrive through callbacks rather than return values, and all methods share one lazily connected
 * remote.
 */
#ifndef CONTENT_RENDERER_CACHE_STORAGE_CLIENT_IMPL_H_
#define CONTENT_RENDERER_CACHE_STORAGE_CLIENT_IMPL_H_

#include "blink/public/common/associated_interfaces/associated_interface_provider.h"
#include "blink/public/mojom/storage/cache_storage.mojom.h"
#include "blink/renderer/core/storage/cache_storage.h"
#include "mojo/public/cpp/bindings/associated_remote.h"

namespace content {

// A frame's Cache API calls to the browser, connected on first use.
class CacheStorageClientImpl : public blink::CacheStorageClient {
 public:
  // Stores the pointer without connecting, so a frame that never uses caches requests no
  // interface.
  explicit CacheStorageClientImpl(
      blink::AssociatedInterfaceProvider* interfaces);
  ~CacheStorageClientImpl() override;

  // blink::CacheStorageClient:
  void Open(const std::string& name, base::OnceClosure done) override;
  void Has(const std::string& name,
           base::OnceCallback<void(bool)> done) override;
  void Delete(const std::string& name,
              base::OnceCallback<void(bool)> done) override;
  void Keys(base::OnceCallback<void(std::vector<std::string>)> done) override;
  // `cache` and `url` may each be absent; both are passed on unchanged, for the browser to
  // interpret.
  void Match(const std::optional<std::string>& cache,
             const std::optional<std::string>& url, bool ignore_search,
             bool all,
             base::OnceCallback<void(std::vector<blink::CachedResponseData>)>
                 done) override;
  // Takes the response by value, so a caller can move it in.
  void Put(const std::string& cache, blink::CachedResponseData response,
           base::OnceCallback<void(bool)> done) override;
  void DeleteEntries(const std::string& cache, const std::string& url,
                     bool ignore_search,
                     base::OnceCallback<void(bool)> done) override;

 private:
  // Connects if needed; calls go through here because remote_ is unbound until then.
  blink::mojom::CacheStorage* remote();

  // Not owned; must be valid whenever remote() first connects.
  blink::AssociatedInterfaceProvider* const interfaces_;
  mojo::AssociatedRemote<blink::mojom::CacheStorage> remote_;
};

}  // namespace content

#endif  // CONTENT_RENDERER_CACHE_STORAGE_CLIENT_IMPL_H_
