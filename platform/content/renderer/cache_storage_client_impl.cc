/*
 * Carries a frame's cache calls to the browser and brings the answers back through the callbacks.
 * Most calls are forwarded as they are. Match() and Put() convert between the mojom response and
 * blink::CachedResponseData, moving strings, headers and bodies rather than copying them. Each
 * call goes through remote(), which connects on first use.
 */
#include "content/renderer/cache_storage_client_impl.h"

#include <utility>

#include "base/functional/bind.h"

namespace content {

CacheStorageClientImpl::CacheStorageClientImpl(
    blink::AssociatedInterfaceProvider* interfaces)
    : interfaces_(interfaces) {}

CacheStorageClientImpl::~CacheStorageClientImpl() = default;

// Requests the interface once; later calls find the remote bound and reuse it.
blink::mojom::CacheStorage* CacheStorageClientImpl::remote() {
  if (!remote_.is_bound()) interfaces_->GetInterface(&remote_);
  return remote_.get();
}

// The callback takes no argument, so it tells the caller that the call finished but not how.
void CacheStorageClientImpl::Open(const std::string& name,
                                  base::OnceClosure done) {
  remote()->Open(name, std::move(done));
}

void CacheStorageClientImpl::Has(const std::string& name,
                                 base::OnceCallback<void(bool)> done) {
  remote()->Has(name, std::move(done));
}

void CacheStorageClientImpl::Delete(const std::string& name,
                                    base::OnceCallback<void(bool)> done) {
  remote()->Delete(name, std::move(done));
}

void CacheStorageClientImpl::Keys(
    base::OnceCallback<void(std::vector<std::string>)> done) {
  // The reply hands over the names by const reference while `done` takes a vector by value, so
  // this adapter makes the copy.
  remote()->Keys(base::BindOnce(
      [](base::OnceCallback<void(std::vector<std::string>)> done,
         const std::vector<std::string>& names) { std::move(done).Run(names); },
      std::move(done)));
}

void CacheStorageClientImpl::Match(
    const std::optional<std::string>& cache,
    const std::optional<std::string>& url,
    bool ignore_search,
    bool all,
    base::OnceCallback<void(std::vector<blink::CachedResponseData>)> done) {
  remote()->Match(
      cache, url, ignore_search, all,
      base::BindOnce(
          [](base::OnceCallback<void(std::vector<blink::CachedResponseData>)> done,
             std::vector<blink::mojom::CachedResponsePtr> responses) {
            // Keeps the order of the reply; an empty reply still runs `done`, with an empty
            // vector.
            std::vector<blink::CachedResponseData> out;
            for (blink::mojom::CachedResponsePtr& r : responses) {
              // Entries are nullable pointers, so a null one is dropped and `out` can be shorter
              // than `responses`. Null headers are dropped in the same way below.
              if (!r) continue;
              blink::CachedResponseData data;
              data.request_url = std::move(r->request_url);
              data.url = std::move(r->url);
              data.status = r->status;
              data.status_text = std::move(r->status_text);
              data.type = std::move(r->type);
              for (blink::mojom::CacheHeaderPtr& h : r->headers) {
                if (h) data.headers.emplace_back(std::move(h->name), std::move(h->value));
              }
              data.body = std::move(r->body);
              out.push_back(std::move(data));
            }
            std::move(done).Run(std::move(out));
          },
          std::move(done)));
}

void CacheStorageClientImpl::Put(const std::string& cache,
                                 blink::CachedResponseData data,
                                 base::OnceCallback<void(bool)> done) {
  // The reverse of the conversion in Match(). `data` was taken by value, so its strings and body
  // can be moved out without touching the caller's object.
  auto response = std::make_unique<blink::mojom::CachedResponse>();
  response->request_url = std::move(data.request_url);
  response->url = std::move(data.url);
  response->status = data.status;
  response->status_text = std::move(data.status_text);
  response->type = std::move(data.type);
  // A non-const reference, as the moves below need; headers keep their order.
  for (auto& [name, value] : data.headers) {
    auto header = std::make_unique<blink::mojom::CacheHeader>();
    header->name = std::move(name);
    header->value = std::move(value);
    response->headers.push_back(std::move(header));
  }
  response->body = std::move(data.body);
  remote()->Put(cache, std::move(response), std::move(done));
}

void CacheStorageClientImpl::DeleteEntries(
    const std::string& cache,
    const std::string& url,
    bool ignore_search,
    base::OnceCallback<void(bool)> done) {
  remote()->DeleteEntries(cache, url, ignore_search, std::move(done));
}

}  // namespace content
