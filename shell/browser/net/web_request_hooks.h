#ifndef SHELL_BROWSER_NET_WEB_REQUEST_HOOKS_H_
#define SHELL_BROWSER_NET_WEB_REQUEST_HOOKS_H_

#include <cstdint>
#include <set>
#include <string>

#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "net/http/http_request_headers.h"
#include "net/http/http_response_headers.h"
#include "services/network/public/mojom/url_loader.mojom.h"
#include "url/gurl.h"

namespace kestrune {

// What a request is for, as listeners name it; the numbers are those the
// web-request layer has always used.
enum class WebRequestResourceType : int {
  kMainFrame = 0,
  kSubFrame = 1,
  kStylesheet = 2,
  kScript = 3,
  kImage = 4,
  kFont = 5,
  kObject = 6,
  kXhr = 7,
  kPing = 8,
  kCspReport = 9,
  kMedia = 10,
  kWebSocket = 11,
  kOther = 12,
};

// One intercepted request as the listeners see it: who made it, what it
// is, and the response recorded so far. Owned by the interception layer.
struct RequestInfo {
  uint64_t id = 0;
  GURL url;
  std::string method;
  // The frame that made it: its process and routing id, or (for a
  // navigation) its frame-tree node; -1 when unknown.
  int render_process_id = -1;
  int frame_routing_id = -1;
  int frame_tree_node_id = -1;
  WebRequestResourceType resource_type = WebRequestResourceType::kOther;
  // Set once a response (or redirect) head was seen.
  scoped_refptr<net::HttpResponseHeaders> response_headers;
  std::string ip;
  bool from_cache = false;
};

// The listeners of one session, as the interception layer calls them. The
// blocking operations answer net::OK when no listener applies (the
// callback is dropped unrun), or net::ERR_IO_PENDING when the callback will
// run later from a posted task with net::OK or net::ERR_BLOCKED_BY_CLIENT;
// the out-arguments must live until the request's entry is ended by
// OnRequestWillBeDestroyed, OnCompleted or OnErrorOccurred. UI thread only.
class WebRequestHooks {
 public:
  using CompletionCallback = base::OnceCallback<void(int)>;
  using BeforeSendHeadersCallback =
      base::OnceCallback<void(const std::set<std::string>& removed_headers,
                              const std::set<std::string>& set_headers,
                              int error)>;

  virtual ~WebRequestHooks() = default;

  virtual bool HasListener() const = 0;
  // Listeners of the headers to be sent (onBeforeSendHeaders,
  // onSendHeaders), and of those received (onHeadersReceived).
  virtual bool HasRequestHeadersListener() const { return HasListener(); }
  virtual bool HasResponseHeadersListener() const { return HasListener(); }
  virtual int OnBeforeRequest(const RequestInfo& info,
                              const network::mojom::URLRequest& request,
                              CompletionCallback callback,
                              GURL* new_url) = 0;
  virtual int OnBeforeSendHeaders(const RequestInfo& info,
                                  const network::mojom::URLRequest& request,
                                  BeforeSendHeadersCallback callback,
                                  net::HttpRequestHeaders* headers) = 0;
  virtual int OnHeadersReceived(
      const RequestInfo& info,
      const network::mojom::URLRequest& request,
      CompletionCallback callback,
      const net::HttpResponseHeaders* original_response_headers,
      scoped_refptr<net::HttpResponseHeaders>* override_response_headers,
      GURL* allowed_unsafe_redirect_url) = 0;
  virtual void OnSendHeaders(const RequestInfo& info,
                             const network::mojom::URLRequest& request,
                             const net::HttpRequestHeaders& headers) = 0;
  virtual void OnBeforeRedirect(const RequestInfo& info,
                                const network::mojom::URLRequest& request,
                                const GURL& new_location) = 0;
  virtual void OnResponseStarted(const RequestInfo& info,
                                 const network::mojom::URLRequest& request) = 0;
  virtual void OnErrorOccurred(const RequestInfo& info,
                               const network::mojom::URLRequest& request,
                               int net_error) = 0;
  virtual void OnCompleted(const RequestInfo& info,
                           const network::mojom::URLRequest& request,
                           int net_error) = 0;
  virtual void OnRequestWillBeDestroyed(const RequestInfo& info) = 0;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_NET_WEB_REQUEST_HOOKS_H_
