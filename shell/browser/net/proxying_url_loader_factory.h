#ifndef SHELL_BROWSER_NET_PROXYING_URL_LOADER_FACTORY_H_
#define SHELL_BROWSER_NET_PROXYING_URL_LOADER_FACTORY_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "mojo/public/cpp/bindings/pending_receiver.h"
#include "mojo/public/cpp/bindings/pending_remote.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/receiver_set.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "mojo/public/cpp/system/data_pipe.h"
#include "net/http/http_request_headers.h"
#include "net/http/http_response_headers.h"
#include "services/network/public/mojom/network_service.mojom.h"
#include "services/network/public/mojom/url_loader.mojom.h"
#include "shell/browser/net/web_request_hooks.h"
#include "url/gurl.h"

namespace content {
class BrowserContext;
}

namespace kestrune {

class ProxyingURLLoaderFactory;

// The load option bit with which the net module skips the application's
// intercepting handlers.
inline constexpr uint32_t kBypassCustomProtocolHandlers = 1u << 30;

// Who a factory serves, fixed by the browser when it made the factory
// (never by what a renderer says).
struct ProxiedFactoryTarget {
  int render_process_id = 0;
  int frame_routing_id = -1;
  int frame_tree_node_id = -1;
};

// One request routed through the session's webRequest listeners. It stands
// between the request's client and the network factory: the listeners of
// onBeforeRequest and onBeforeSendHeaders run before the network request
// starts (or a redirect is followed), onHeadersReceived before a response
// or redirect reaches the client; cancels end the request with
// ERR_BLOCKED_BY_CLIENT before anything reaches the network.
class InterceptedRequest : public network::mojom::URLLoader,
                           public network::mojom::URLLoaderClient {
 public:
  InterceptedRequest(ProxyingURLLoaderFactory* factory,
                     uint64_t request_id,
                     int32_t network_request_id,
                     uint32_t options,
                     network::mojom::URLRequestPtr request,
                     mojo::PendingReceiver<network::mojom::URLLoader> loader,
                     mojo::PendingRemote<network::mojom::URLLoaderClient> client);
  InterceptedRequest(const InterceptedRequest&) = delete;
  InterceptedRequest& operator=(const InterceptedRequest&) = delete;
  ~InterceptedRequest() override;

  void Restart();

  // The network service's calls for a request in extra-headers mode:
  // the headers about to go out, and those the response came with, each
  // through the listeners before the network stack goes on.
  using BeforeSendHeadersReply = base::OnceCallback<void(
      int32_t, std::optional<std::vector<network::mojom::HttpHeaderPtr>>)>;
  using HeadersReceivedReply =
      base::OnceCallback<void(int32_t, bool, int32_t, const std::string&,
                              std::vector<network::mojom::HttpHeaderPtr>)>;
  void OnNetworkBeforeSendHeaders(
      std::vector<network::mojom::HttpHeaderPtr> headers,
      BeforeSendHeadersReply reply);
  void OnNetworkHeadersReceived(int32_t status_code,
                                const std::string& status_text,
                                std::vector<network::mojom::HttpHeaderPtr> headers,
                                const std::string& remote_ip,
                                HeadersReceivedReply reply);

  // network::mojom::URLLoader:
  void FollowRedirect(
      const std::vector<std::string>& removed_headers,
      std::vector<network::mojom::HttpHeaderPtr> modified_headers) override;
  void SetPriority(int32_t priority) override;
  void PauseReadingBodyFromNet() override;
  void ResumeReadingBodyFromNet() override;

  // network::mojom::URLLoaderClient:
  void OnReceiveResponse(network::mojom::URLResponseHeadPtr head,
                         mojo::ScopedDataPipeConsumerHandle body) override;
  void OnComplete(network::mojom::URLLoaderCompletionStatusPtr status) override;
  void OnReceiveRedirect(network::mojom::URLRedirectInfoPtr info,
                         network::mojom::URLResponseHeadPtr head) override;

 private:
  WebRequestHooks* hooks() const;
  void DropPageForbiddenHeaders(
      std::vector<network::mojom::HttpHeaderPtr>* headers) const;
  void UpdateRequestInfo();
  void RestartInternal();
  void ContinueToBeforeSendHeaders(int error);
  void ContinueToSendHeaders(const std::set<std::string>& removed_headers,
                             const std::set<std::string>& set_headers,
                             int error);
  void ContinueToStartRequest();
  void ContinueToNetworkSendHeaders(const std::set<std::string>& removed_headers,
                                    const std::set<std::string>& set_headers,
                                    int error);
  void ContinueToNetworkResponse(int error);
  void HandleBeforeRequestRedirect();
  void HandleResponseOrRedirectHeaders(base::OnceCallback<void(int)> next);
  void ContinueToResponseStarted(int error);
  void ContinueToBeforeRedirect(network::mojom::URLRedirectInfoPtr info,
                                int error);
  void RecordResponse();
  void DeliverPendingComplete();
  void OnRequestError(int error);

  ProxyingURLLoaderFactory* const factory_;
  network::mojom::URLRequestPtr request_;
  const std::optional<std::string> initial_initiator_;
  const uint64_t request_id_;
  const int32_t network_request_id_;
  const uint32_t options_;
  // Extra-headers mode, per side: the network service shows the listeners
  // the headers as it sends them (cookies, referrer, origin included), and
  // those it received before it acts on them (its cookies kept, its
  // redirects followed). Fixed when the request is made.
  const bool extra_request_headers_;
  const bool extra_response_headers_;
  // The network service's questions, waiting for the listeners.
  BeforeSendHeadersReply before_send_headers_reply_;
  HeadersReceivedReply headers_received_reply_;
  // The listeners already saw the response's headers in the network.
  bool response_headers_seen_ = false;
  mojo::Receiver<network::mojom::URLLoader> proxied_loader_receiver_{this};
  mojo::Remote<network::mojom::URLLoaderClient> target_client_;
  RequestInfo info_;
  mojo::Receiver<network::mojom::URLLoaderClient> proxied_client_receiver_{
      this};
  mojo::Remote<network::mojom::URLLoader> target_loader_;
  network::mojom::URLResponseHeadPtr current_response_;
  mojo::ScopedDataPipeConsumerHandle current_body_;
  scoped_refptr<net::HttpResponseHeaders> override_headers_;
  GURL redirect_url_;
  // The headers listeners see and may change before they are sent.
  net::HttpRequestHeaders headers_;
  // A redirect the client follows waits here for the request listeners.
  struct PendingFollowRedirect {
    std::vector<std::string> removed_headers;
    std::vector<network::mojom::HttpHeaderPtr> modified_headers;
  };
  std::unique_ptr<PendingFollowRedirect> pending_follow_redirect_;
  // The network's completion, held while listeners decide on the response.
  network::mojom::URLLoaderCompletionStatusPtr pending_complete_;
  bool waiting_for_response_listeners_ = false;
  // The client was given a redirect it has not followed yet.
  bool redirect_sent_to_client_ = false;
  base::WeakPtrFactory<InterceptedRequest> weak_factory_{this};
};

// The factory the browser puts in front of every network factory of a
// session: intercepted schemes go to the application's handlers, requests
// go through the session's webRequest listeners when it has any, the rest
// straight to the network factory behind it. Owns itself; gone when its
// pipes and requests are.
class ProxyingURLLoaderFactory
    : public network::mojom::URLLoaderFactory,
      public network::mojom::TrustedURLLoaderHeaderClient {
 public:
  // Stands in front of the factory that `*receiver` was to bind. The proxy
  // lives as long as its pipes and requests do.
  static base::WeakPtr<ProxyingURLLoaderFactory> Install(
      content::BrowserContext* context,
      network::mojom::URLLoaderFactoryParams* params,
      uint64_t* request_id_generator,
      mojo::PendingReceiver<network::mojom::URLLoaderFactory>* receiver);

  ProxyingURLLoaderFactory(const ProxyingURLLoaderFactory&) = delete;
  ProxyingURLLoaderFactory& operator=(const ProxyingURLLoaderFactory&) = delete;

  // network::mojom::URLLoaderFactory:
  void CreateLoaderAndStart(
      mojo::PendingReceiver<network::mojom::URLLoader> loader,
      int32_t request_id,
      uint32_t options,
      network::mojom::URLRequestPtr request,
      mojo::PendingRemote<network::mojom::URLLoaderClient> client) override;
  void Clone(mojo::PendingReceiver<network::mojom::URLLoaderFactory> receiver)
      override;
  void CreateWebSocket(
      const std::string& url,
      const std::vector<std::string>& protocols,
      std::vector<network::mojom::HttpHeaderPtr> headers,
      mojo::PendingReceiver<network::mojom::WebSocket> socket,
      mojo::PendingRemote<network::mojom::WebSocketClient> client) override;

  // For callers on this thread: the network's factory itself when nothing
  // here would see a load of `url` with `options` (no intercepted scheme,
  // no listener), so that the load skips the trip through this proxy's
  // pipe; null when it has to go through CreateLoaderAndStart().
  network::mojom::URLLoaderFactory* DirectFactoryFor(const GURL& url,
                                                     uint32_t options);

  // The session's listeners; null once the session's object is gone.
  WebRequestHooks* hooks() const;
  const ProxiedFactoryTarget& target() const { return target_; }
  network::mojom::URLLoaderFactory* target_factory() {
    return target_factory_.is_bound() ? target_factory_.get() : nullptr;
  }
  uint64_t NextRequestId() { return ++*request_id_generator_; }
  // A finished request goes (and is destroyed).
  void RemoveRequest(uint64_t request_id);
  // The network's id for a request in extra-headers mode.
  int32_t NetworkIdFor(uint64_t request_id) const {
    return static_cast<int32_t>(request_id & 0x7fffffff);
  }
  // The network service asks this factory about headers.
  bool has_header_client() const { return header_client_receiver_.is_bound(); }

  // network::mojom::TrustedURLLoaderHeaderClient:
  void OnBeforeSendHeaders(int32_t request_id,
                           std::vector<network::mojom::HttpHeaderPtr> headers,
                           OnBeforeSendHeadersCallback callback) override;
  void OnHeadersReceived(int32_t request_id,
                         int32_t status_code,
                         const std::string& status_text,
                         std::vector<network::mojom::HttpHeaderPtr> headers,
                         const std::string& remote_ip,
                         OnHeadersReceivedCallback callback) override;
  void RemoveWebSocket(uint64_t request_id);

 private:
  class InterceptedWebSocket;

  ProxyingURLLoaderFactory(
      content::BrowserContext* context,
      const ProxiedFactoryTarget& target,
      uint64_t* request_id_generator,
      mojo::PendingReceiver<network::mojom::URLLoaderFactory> receiver,
      mojo::PendingRemote<network::mojom::URLLoaderFactory> target_factory);
  ~ProxyingURLLoaderFactory() override;

  void OnTargetFactoryError();
  void OnProxyBindingError();
  void MaybeDeleteThis();

  // The context is reached through a weak link so that a factory outliving
  // its session never touches it.
  base::WeakPtr<class InterceptionLink> link_;
  const ProxiedFactoryTarget target_;
  uint64_t* const request_id_generator_;
  mojo::ReceiverSet<network::mojom::URLLoaderFactory> proxy_receivers_;
  mojo::Remote<network::mojom::URLLoaderFactory> target_factory_;
  std::map<uint64_t, std::unique_ptr<InterceptedRequest>> requests_;
  // The requests by the id the network knows them by.
  std::map<int32_t, uint64_t> network_ids_;
  mojo::Receiver<network::mojom::TrustedURLLoaderHeaderClient>
      header_client_receiver_{this};
  std::map<uint64_t, std::unique_ptr<InterceptedWebSocket>> web_sockets_;
  base::WeakPtrFactory<ProxyingURLLoaderFactory> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_NET_PROXYING_URL_LOADER_FACTORY_H_
