/*
 * Keeps a process-wide table from blob: URLs to blobs and answers fetches of those URLs from it.
 * Register adds an entry, Revoke removes it, and Resolve looks it up for a given origin, all under
 * the table's one lock. BlobURLFetcher resolves a blob: request once, when the fetch starts, and
 * gives the blob to a handle that reports to its client from a posted task; other requests pass to
 * the inner fetcher.
 */
#include "blink/renderer/core/fileapi/public_url_manager.h"

#include <map>
#include <mutex>

#include "base/functional/bind.h"
#include "base/memory/weak_ptr.h"
#include "base/no_destructor.h"
#include "base/task/single_thread_task_runner.h"
#include "base/uuid.h"
#include "blink/renderer/platform/network/web_socket_channel.h"
#include "net/base/net_errors.h"

namespace blink {

namespace {

// The entry's reference keeps the blob alive until its URL is revoked, even if script has let go
// of it.
struct Entry {
  url::Origin origin;
  scoped_refptr<Blob> blob;
};

struct Registry {
  std::mutex lock;
  std::map<std::string, Entry> entries;
};

Registry& GetRegistry() {
  // Never destroyed, so a thread still running at shutdown can use it.
  static base::NoDestructor<Registry> registry;
  return *registry;
}

std::string WithoutFragment(const GURL& url) {
  const std::string& text = url.spec();
  // Without a '#', find gives npos and substr keeps the whole text; "blob:o/1#top" becomes
  // "blob:o/1", the form used as key.
  return text.substr(0, text.find('#'));
}

// One load of a blob: its answer comes from tasks of its own; destroying
// the handle silences them.
class BlobFetchHandle final : public FetchHandle {
 public:
  BlobFetchHandle(const ResourceRequest& request, scoped_refptr<Blob> blob,
                  FetchClient* client)
      : client_(client) {
    auto runner = base::SingleThreadTaskRunner::GetCurrentDefault();
    // A null blob stands for an unknown, revoked or foreign URL alike. The failure is posted too,
    // so the client is not called before it has the handle.
    if (!blob || request.method != "GET") {
      runner->PostTask(FROM_HERE,
                       base::BindOnce(&BlobFetchHandle::Fail,
                                      weak_factory_.GetWeakPtr()));
      return;
    }
    ResourceResponse response;
    response.url = request.url;
    response.url_list = {request.url};
    std::string type = blob->type();
    size_t semicolon = type.find(';');
    // "text/plain;charset=utf-8" gives "text/plain"; the Content-Type header below keeps the full
    // type.
    response.mime_type = type.substr(0, semicolon);
    response.content_length = static_cast<int64_t>(blob->size());
    response.http_status_code = 200;
    response.status_text = "OK";
    response.headers = {{"Content-Length", std::to_string(blob->size())}};
    if (!type.empty())
      response.headers.insert(response.headers.begin(), {"Content-Type", type});
    // The task owns the blob from here, so revoking the URL now does not cut this load short.
    runner->PostTask(FROM_HERE,
                     base::BindOnce(&BlobFetchHandle::Respond,
                                    weak_factory_.GetWeakPtr(),
                                    std::move(response), std::move(blob)));
  }

 private:
  void Fail() { client_->DidFinishLoading(net::ERR_FILE_NOT_FOUND); }
  void Respond(ResourceResponse response, scoped_refptr<Blob> blob) {
    // The client may destroy this handle from inside a callback, so `self` is tested before
    // client_ is touched again.
    base::WeakPtr<BlobFetchHandle> self = weak_factory_.GetWeakPtr();
    client_->DidReceiveResponse(response);
    if (!self)
      return;
    // An empty blob sends no data call and goes straight to the finish.
    if (blob->size()) {
      client_->DidReceiveData(blob->bytes());
      if (!self)
        return;
    }
    client_->DidFinishLoading(net::OK);
  }

  // Not owned: it must stay valid until the handle is destroyed.
  FetchClient* client_;
  base::WeakPtrFactory<BlobFetchHandle> weak_factory_{this};
};

}  // namespace

std::string PublicURLManager::Register(const url::Origin& origin,
                                       scoped_refptr<Blob> blob) {
  std::string url = "blob:" + origin.Serialize() + "/" +
                    base::Uuid::GenerateRandomV4().AsLowercaseString();
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> hold(registry.lock);
  registry.entries[url] = Entry{origin, std::move(blob)};
  return url;
}

void PublicURLManager::Revoke(const std::string& url) {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> hold(registry.lock);
  registry.entries.erase(url);
}

scoped_refptr<Blob> PublicURLManager::Resolve(const GURL& url,
                                              const url::Origin& origin) {
  if (!url.SchemeIs("blob"))
    return nullptr;
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> hold(registry.lock);
  auto it = registry.entries.find(WithoutFragment(url));
  if (it == registry.entries.end() || !it->second.origin.IsSameOriginWith(origin))
    return nullptr;
  // The returned reference is taken while the lock is held, so a Revoke on another thread cannot
  // free the blob in between.
  return it->second.blob;
}

std::unique_ptr<WebSocketChannel> BlobURLFetcher::ConnectWebSocket(
    const GURL& url,
    const std::vector<std::string>& protocols,
    WebSocketChannelClient* client) {
  return inner_ ? inner_->ConnectWebSocket(url, protocols, client) : nullptr;
}

std::unique_ptr<FetchHandle> BlobURLFetcher::Fetch(
    const ResourceRequest& request, FetchClient* client) {
  if (!request.url.SchemeIs("blob")) {
    if (!inner_)
      return nullptr;
    return inner_->Fetch(request, client);
  }
  return std::make_unique<BlobFetchHandle>(
      request, PublicURLManager::Resolve(request.url, request.initiator),
      client);
}

}  // namespace blink
