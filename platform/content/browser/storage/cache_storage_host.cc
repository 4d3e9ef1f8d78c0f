/*
 * Answers a page's cache requests by passing them to the storage backend. Each request first takes
 * the origin from the DomStorageHost, never from the message, then checks that the context is
 * still alive. It then gives RunOnBackend two callbacks: the first works on the StorageBackend,
 * the second receives its result and replies to the page. Arguments are bound as copies or moved
 * in, because the message's references do not outlive the call.
 */
#include "content/browser/storage/cache_storage_host.h"

#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "content/browser/storage/dom_storage_context.h"
#include "content/browser/storage/storage_backend.h"
#include "mojo/public/cpp/bindings/message.h"

namespace content {

namespace {

// More than a cached body may hold (the page's copy is in memory too).
constexpr size_t kMaxBodyBytes = 256 * 1024 * 1024;
// Compared with size(), so it counts bytes and not characters: a name of 65536 bytes passes, one
// of 65537 does not.
constexpr size_t kMaxNameBytes = 64 * 1024;

// Takes the entry by value and moves its parts out, so a caller that moves it in avoids a copy of
// the body.
blink::mojom::CachedResponsePtr ToMojom(StorageBackend::CacheEntry entry) {
  auto response = std::make_unique<blink::mojom::CachedResponse>();
  response->request_url = std::move(entry.request_url);
  response->url = std::move(entry.url);
  response->status = entry.status;
  response->status_text = std::move(entry.status_text);
  response->type = std::move(entry.type);
  // Headers keep their order, and repeated names stay separate.
  for (auto& [name, value] : entry.headers) {
    auto header = std::make_unique<blink::mojom::CacheHeader>();
    header->name = std::move(name);
    header->value = std::move(value);
    response->headers.push_back(std::move(header));
  }
  response->body = std::move(entry.body);
  return response;
}

}  // namespace

// The DomStorageHost is held by plain pointer and must outlive this object. The context is held
// weakly and may go first, which is why each request tests it.
CacheStorageHost::CacheStorageHost(DomStorageHost* origin_of,
                                   base::WeakPtr<DOMStorageContext> context)
    : origin_of_(origin_of), context_(std::move(context)) {}

CacheStorageHost::~CacheStorageHost() = default;

void CacheStorageHost::Bind(
    mojo::PendingAssociatedReceiver<blink::mojom::CacheStorage> receiver) {
  // A bound receiver cannot be bound again, so a second Bind drops the earlier connection first.
  receiver_.reset();
  receiver_.Bind(std::move(receiver));
}

// Call this directly from a message handler, since ReportBadMessage applies to the message being
// dispatched. On an empty result the message has already been reported, so callers just return
// without a reply.
std::optional<std::string> CacheStorageHost::Origin() {
  std::optional<std::string> origin = origin_of_->StorageOrigin();
  // The page's script refuses caches to documents without an origin
  // before it asks.
  if (!origin) mojo::ReportBadMessage("caches asked for by a document without storage");
  return origin;
}

void CacheStorageHost::Open(const std::string& name, OpenCallback callback) {
  std::optional<std::string> origin = Origin();
  if (!origin || !context_) return;
  // Tested before anything is bound, so an overlong name never reaches the backend.
  if (name.size() > kMaxNameBytes) {
    mojo::ReportBadMessage("a cache name longer than any page makes");
    return;
  }
  // The reply to Open carries no value. The task returns true only because RunOnBackend needs a
  // result, and the reply step drops it.
  context_->RunOnBackend<bool>(
      base::BindOnce(
          [](std::string origin, std::string name, StorageBackend& backend) {
            backend.OpenCache(origin, name);
            return true;
          },
          *origin, name),
      base::BindOnce([](OpenCallback callback, bool) { std::move(callback).Run(); },
                     std::move(callback)));
}

void CacheStorageHost::Has(const std::string& name, HasCallback callback) {
  std::optional<std::string> origin = Origin();
  if (!origin || !context_) return;
  // The backend's bool is already what the reply takes, so the page's callback is passed as it is.
  context_->RunOnBackend<bool>(
      base::BindOnce([](std::string origin, std::string name,
                        StorageBackend& backend) { return backend.HasCache(origin, name); },
                     *origin, name),
      std::move(callback));
}

void CacheStorageHost::Delete(const std::string& name, DeleteCallback callback) {
  std::optional<std::string> origin = Origin();
  if (!origin || !context_) return;
  context_->RunOnBackend<bool>(
      base::BindOnce([](std::string origin, std::string name,
                        StorageBackend& backend) { return backend.DeleteCache(origin, name); },
                     *origin, name),
      std::move(callback));
}

void CacheStorageHost::Keys(KeysCallback callback) {
  std::optional<std::string> origin = Origin();
  if (!origin || !context_) return;
  context_->RunOnBackend<std::vector<std::string>>(
      base::BindOnce([](std::string origin, StorageBackend& backend) {
        return backend.CacheNames(origin);
      }, *origin),
      base::BindOnce([](KeysCallback callback, std::vector<std::string> names) {
        std::move(callback).Run(names);
      }, std::move(callback)));
}

// An absent cache or URL is passed on as absent and stays distinct from an empty string. What that
// means, and how ignore_search and all apply, is left to the backend.
void CacheStorageHost::Match(const std::optional<std::string>& cache,
                             const std::optional<std::string>& url,
                             bool ignore_search,
                             bool all,
                             MatchCallback callback) {
  std::optional<std::string> origin = Origin();
  if (!origin || !context_) return;
  context_->RunOnBackend<std::vector<StorageBackend::CacheEntry>>(
      base::BindOnce(
          [](std::string origin, std::optional<std::string> cache,
             std::optional<std::string> url, bool ignore_search, bool all,
             StorageBackend& backend) {
            return backend.MatchCache(origin, cache, url, ignore_search, all);
          },
          *origin, cache, url, ignore_search, all),
      base::BindOnce(
          [](MatchCallback callback,
             std::vector<StorageBackend::CacheEntry> entries) {
            std::vector<blink::mojom::CachedResponsePtr> out;
            // The loop variable is not const so that each entry can be moved; a const one would
            // copy every body. No matches still give a reply, with an empty list.
            for (StorageBackend::CacheEntry& entry : entries)
              out.push_back(ToMojom(std::move(entry)));
            std::move(callback).Run(std::move(out));
          },
          std::move(callback)));
}

void CacheStorageHost::Put(const std::string& cache,
                           blink::mojom::CachedResponsePtr response,
                           PutCallback callback) {
  std::optional<std::string> origin = Origin();
  if (!origin || !context_) return;
  // Has to come before the moves below, which empty the response. Only the body counts towards the
  // limit: exactly 268435456 bytes pass, one more is refused. A null response is refused here too,
  // before it is read.
  if (!response || response->body.size() > kMaxBodyBytes) {
    mojo::ReportBadMessage("a cached response larger than any page keeps");
    return;
  }
  StorageBackend::CacheEntry entry;
  entry.request_url = std::move(response->request_url);
  entry.url = std::move(response->url);
  entry.status = response->status;
  entry.status_text = std::move(response->status_text);
  entry.type = std::move(response->type);
  for (blink::mojom::CacheHeaderPtr& header : response->headers) {
    // A null header is skipped and the rest are kept.
    if (header) entry.headers.emplace_back(std::move(header->name), std::move(header->value));
  }
  // Moved here and again into the task, so a body of up to 256 MiB is not duplicated on the way.
  entry.body = std::move(response->body);
  context_->RunOnBackend<bool>(
      base::BindOnce(
          [](std::string origin, std::string cache,
             StorageBackend::CacheEntry entry, StorageBackend& backend) {
            return backend.PutCache(origin, cache, entry);
          },
          *origin, cache, std::move(entry)),
      std::move(callback));
}

// Works on entries inside one named cache, whereas Delete passes on only a cache name. The URL and
// ignore_search go to the backend unchanged, as in Match, and its bool becomes the reply.
void CacheStorageHost::DeleteEntries(const std::string& cache,
                                     const std::string& url,
                                     bool ignore_search,
                                     DeleteEntriesCallback callback) {
  std::optional<std::string> origin = Origin();
  if (!origin || !context_) return;
  context_->RunOnBackend<bool>(
      base::BindOnce(
          [](std::string origin, std::string cache, std::string url,
             bool ignore_search, StorageBackend& backend) {
            return backend.DeleteCacheEntries(origin, cache, url, ignore_search);
          },
          *origin, cache, url, ignore_search),
      std::move(callback));
}

}  // namespace content
