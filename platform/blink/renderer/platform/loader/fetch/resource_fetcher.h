#ifndef BLINK_RENDERER_PLATFORM_LOADER_FETCH_RESOURCE_FETCHER_H_
#define BLINK_RENDERER_PLATFORM_LOADER_FETCH_RESOURCE_FETCHER_H_

// How the page engine gets the bytes of a URL. The engine never opens
// files or sockets itself: its host implements ResourceFetcher (a renderer
// over the URL loader factory the browser gives it; tests with fixtures)
// and hands it to frames through FrameClient::GetResourceFetcher.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace blink {

class WebSocketChannel;
class WebSocketChannelClient;

// What a request is for (the numbers of the URL loader's destinations).
enum class RequestDestination {
  kEmpty = 0,
  kDocument = 1,
  kIframe = 2,
  kScript = 3,
  kStyle = 4,
  kImage = 5,
  kFont = 6,
};

const char* RequestDestinationName(RequestDestination destination);

// The request modes, credentials modes and redirect modes of the web's
// fetch rules.
enum class RequestMode { kNavigate, kSameOrigin, kNoCors, kCors };
enum class CredentialsMode { kOmit, kSameOrigin, kInclude };
enum class RedirectMode { kFollow, kError, kManual };
// How a request uses the HTTP cache.
enum class CacheMode { kDefault, kNoStore, kReload, kNoCache, kForceCache, kOnlyIfCached };

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct ResourceRequest {
  GURL url;
  RequestDestination destination = RequestDestination::kEmpty;
  // The origin of the document that asked (opaque for none).
  url::Origin initiator;
  // Upper case for the methods the web normalises ("GET", "POST"...).
  std::string method = "GET";
  // In the order the page set them; names as given.
  HeaderList headers;
  // Empty for none (GET and HEAD never carry one).
  std::string body;
  RequestMode mode = RequestMode::kNoCors;
  CredentialsMode credentials = CredentialsMode::kSameOrigin;
  RedirectMode redirect = RedirectMode::kFollow;
  CacheMode cache = CacheMode::kDefault;
  // Empty when the request sends none.
  GURL referrer;
  // A referrer policy token ("strict-origin-when-cross-origin"); empty for
  // the default.
  std::string referrer_policy;
  // The body reaches the client as it arrives (a stream that may never
  // end, like an event stream) instead of whole at the end.
  bool stream_body = false;
};

struct ResourceResponse {
  // Where the bytes came from in the end (after redirects).
  GURL url;
  // Lower case, without parameters ("text/html").
  std::string mime_type;
  // Lower case; empty when the response named none.
  std::string charset;
  // -1 when not known.
  int64_t content_length = -1;
  // 0 for responses that are not HTTP (file:, data:...).
  int http_status_code = 0;
  std::string status_text;
  // As received, in order; empty for responses that are not HTTP.
  HeaderList headers;
  // Every URL the request went through, the first one first (more than one
  // after redirects).
  std::vector<GURL> url_list;
};

// Receives one load's progress. The calls come in this order, each from a
// task of its own (never from inside ResourceFetcher::Fetch):
// DidReceiveResponse at most once, DidReceiveData any number of times after
// it, DidFinishLoading exactly once, last, with net::OK or a net error
// (an error may come with or without a response first).
class FetchClient {
 public:
  virtual ~FetchClient() = default;
  virtual void DidReceiveResponse(const ResourceResponse& response) {}
  virtual void DidReceiveData(std::string_view data) {}
  virtual void DidFinishLoading(int net_error) = 0;
};

// One load in progress. Destroying it cancels the load: its client hears
// nothing more, even from tasks already queued. A client may destroy the
// handle from inside any of its own calls.
class FetchHandle {
 public:
  virtual ~FetchHandle() = default;
};

class ResourceFetcher {
 public:
  virtual ~ResourceFetcher() = default;
  // Starts loading `request`; `client` must outlive the returned handle.
  virtual std::unique_ptr<FetchHandle> Fetch(const ResourceRequest& request,
                                             FetchClient* client) = 0;
  // Opens a ws: or wss: connection with the frame's origin; `client` must
  // outlive the returned channel. Null when this fetcher has no network (the
  // caller fails the connection itself).
  virtual std::unique_ptr<WebSocketChannel> ConnectWebSocket(
      const GURL& url,
      const std::vector<std::string>& protocols,
      WebSocketChannelClient* client);
};

// A whole body, or why there is none.
struct FetchResult {
  int net_error = 0;
  ResourceResponse response;
  std::string body;
};

// Loads a body whole through a fetcher and hands it over once. A body
// larger than `max_bytes` ends the load with ERR_INSUFFICIENT_RESOURCES
// (a page cannot make its renderer hold what it likes). Destroying the
// loader cancels the load without calling back.
class BufferedResourceLoader : public FetchClient {
 public:
  using Callback = base::OnceCallback<void(FetchResult)>;
  static constexpr size_t kDefaultMaxBytes = 64u << 20;

  BufferedResourceLoader(size_t max_bytes = kDefaultMaxBytes);
  BufferedResourceLoader(const BufferedResourceLoader&) = delete;
  BufferedResourceLoader& operator=(const BufferedResourceLoader&) = delete;
  ~BufferedResourceLoader() override;

  // `fetcher` may be null: the load then fails with ERR_NOT_IMPLEMENTED
  // (still from a task of its own).
  void Start(ResourceFetcher* fetcher, const ResourceRequest& request,
             Callback callback);
  bool IsLoading() const { return !callback_.is_null(); }

  // FetchClient
  void DidReceiveResponse(const ResourceResponse& response) override;
  void DidReceiveData(std::string_view data) override;
  void DidFinishLoading(int net_error) override;

 private:
  void Finish(int net_error);

  size_t max_bytes_;
  std::unique_ptr<FetchHandle> handle_;
  FetchResult result_;
  Callback callback_;
  base::WeakPtrFactory<BufferedResourceLoader> weak_factory_{this};
};

}  // namespace blink

#endif  // BLINK_RENDERER_PLATFORM_LOADER_FETCH_RESOURCE_FETCHER_H_
