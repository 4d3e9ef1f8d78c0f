/*
 * Sits between the clients of a URLLoaderFactory and the network's one, so that scheme handlers
 * and web request listeners can answer, change or cancel loads. A load goes to an intercepted
 * scheme's handler, to an InterceptedRequest when there are listeners, or straight on. Intercepted
 * loads and WebSockets run as chains of steps: a hook that returns net::ERR_IO_PENDING parks the
 * chain, and its callback resumes it at the next ContinueTo step. They live in maps of the factory
 * and are erased by id when they end. The factory owns itself and deletes itself once nothing
 * needs it.
 */
#include "shell/browser/net/proxying_url_loader_factory.h"

#include <algorithm>
#include <utility>

#include "base/functional/bind.h"
#include "base/functional/callback_helpers.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"
#include "base/supports_user_data.h"
#include "content/public/browser/browser_context.h"
#include "gin/converter.h"
#include "net/base/net_errors.h"
#include "services/network/public/cpp/http_header.h"
#include "services/network/public/cpp/load_options.h"
#include "services/network/url_loader.h"
#include "shell/browser/api/kestrune_api_web_request.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/browser/net/custom_scheme_url_loader_factory.h"
#include "shell/browser/net/scheme_handler_registry.h"
#include "shell/common/gin_helper/arguments.h"
#include "url/origin.h"

namespace kestrune {

// What a factory reaches of its context: the listeners and the intercepted
// schemes. Owned by the context, so the factories' weak pointers end with it.
class InterceptionLink : public base::SupportsUserData::Data {
 public:
  // The address of kKey identifies the entry in the context's user data; its value is not read.
  // The first call for a context makes the link and hands it over, and later calls find the same
  // one.
  static InterceptionLink* From(content::BrowserContext* context) {
    static const char kKey = 0;
    auto* link = static_cast<InterceptionLink*>(context->GetUserData(&kKey));
    if (!link) {
      auto made = std::make_unique<InterceptionLink>(context);
      link = made.get();
      context->SetUserData(&kKey, std::move(made));
    }
    return link;
  }

  explicit InterceptionLink(content::BrowserContext* context)
      : context_(context) {}

  WebRequestHooks* hooks() const {
    return api::WebRequest::FromBrowserContext(context_);
  }
  const SchemeHandlerRegistry::Map& intercepted() const {
    return static_cast<KestruneBrowserContext*>(context_)
        ->GetSchemeHandlerRegistry()
        ->intercepted();
  }
  base::WeakPtr<InterceptionLink> GetWeakPtr() {
    return weak_factory_.GetWeakPtr();
  }

 private:
  content::BrowserContext* const context_;
  base::WeakPtrFactory<InterceptionLink> weak_factory_{this};
};

namespace {

using HeaderList = std::vector<network::mojom::HttpHeaderPtr>;

// Header pointers cannot be copied, so the copy is built field by field and each header is made
// anew. A field that is not listed here keeps its default in the copy, so one added to URLRequest
// has to be added here too before the network or a scheme handler can see it.
network::mojom::URLRequestPtr CloneRequest(
    const network::mojom::URLRequest& request) {
  auto copy = std::make_unique<network::mojom::URLRequest>();
  copy->url = request.url;
  copy->method = request.method;
  for (const auto& header : request.headers)
    copy->headers.push_back(network::MakeHttpHeader(header->name, header->value));
  copy->destination = request.destination;
  copy->body = request.body;
  copy->mode = request.mode;
  copy->credentials_mode = request.credentials_mode;
  copy->redirect_mode = request.redirect_mode;
  copy->referrer = request.referrer;
  copy->referrer_policy = request.referrer_policy;
  copy->request_initiator = request.request_initiator;
  copy->load_flags = request.load_flags;
  return copy;
}

network::mojom::URLResponseHeadPtr CloneHead(
    const network::mojom::URLResponseHead& head) {
  auto copy = std::make_unique<network::mojom::URLResponseHead>();
  copy->request_start = head.request_start;
  copy->response_start = head.response_start;
  if (head.headers) {
    copy->headers.emplace();
    for (const auto& header : *head.headers)
      copy->headers->push_back(
          network::MakeHttpHeader(header->name, header->value));
  }
  copy->content_length = head.content_length;
  copy->mime_type = head.mime_type;
  copy->charset = head.charset;
  copy->did_mime_sniff = head.did_mime_sniff;
  copy->http_status_code = head.http_status_code;
  copy->status_text = head.status_text;
  copy->url_list = head.url_list;
  copy->was_fetched_via_cache = head.was_fetched_via_cache;
  copy->http_version_major = head.http_version_major;
  copy->http_version_minor = head.http_version_minor;
  copy->remote_ip = head.remote_ip;
  return copy;
}

network::mojom::URLRedirectInfoPtr CloneRedirect(
    const network::mojom::URLRedirectInfo& info) {
  auto copy = std::make_unique<network::mojom::URLRedirectInfo>();
  copy->status_code = info.status_code;
  copy->new_method = info.new_method;
  copy->new_url = info.new_url;
  copy->new_referrer = info.new_referrer;
  return copy;
}

// SetHeader() replaces a header of the same name whatever its letter case, so a list with two
// "Accept" entries comes out with the last value.
net::HttpRequestHeaders ToRequestHeaders(const HeaderList& list) {
  net::HttpRequestHeaders headers;
  for (const auto& header : list)
    headers.SetHeader(header->name, header->value);
  return headers;
}

HeaderList FromRequestHeaders(const net::HttpRequestHeaders& headers) {
  HeaderList list;
  for (const auto& header : headers.GetHeaderVector())
    list.push_back(network::MakeHttpHeader(header.key, header.value));
  return list;
}

// The head's header set as listeners see it; null for a response that is
// not HTTP.
scoped_refptr<net::HttpResponseHeaders> HeadersOf(
    const network::mojom::URLResponseHead& head) {
  if (!head.headers && head.http_status_code == 0)
    return nullptr;
  // The block is rebuilt from its parts: status 404 with the text "Not Found" gives "HTTP/1.1 404
  // Not Found", and an empty text leaves no trailing space. The version is fixed at 1.1 whatever
  // the head's own version fields say.
  auto headers = base::MakeRefCounted<net::HttpResponseHeaders>(
      "HTTP/1.1 " + base::NumberToString(head.http_status_code) +
      (head.status_text.empty() ? "" : " " + head.status_text));
  if (head.headers) {
    // AddHeader() keeps repeated names apart, which several Set-Cookie lines need.
    for (const auto& header : *head.headers)
      headers->AddHeader(header->name, header->value);
  }
  return headers;
}

// The listener's replacement headers become the head's.
void ApplyHeaders(const net::HttpResponseHeaders& headers,
                  network::mojom::URLResponseHead* head) {
  // The old list is thrown away first, so a header the listener left out is gone from the head.
  head->headers.emplace();
  for (const auto& [name, value] : headers.lines())
    head->headers->push_back(network::MakeHttpHeader(name, value));
  head->http_status_code = headers.response_code();
  // The text is what follows the second space: in "HTTP/1.1 200 OK" the spaces are at 8 and 12,
  // which leaves "OK". Without a second space, as in "HTTP/1.1 204", the text is empty.
  const std::string& line = headers.GetStatusLine();
  const size_t code = line.find(' ');
  const size_t text = code == std::string::npos ? code : line.find(' ', code + 1);
  head->status_text = text == std::string::npos ? "" : line.substr(text + 1);
  // The last Content-Type counts. "Text/HTML; charset=UTF-8" gives the MIME type "text/html" and
  // the charset "UTF-8": the search runs on a lowered copy of the same length, so the offset fits
  // the original. Without a Content-Type both fields stay as they were.
  const std::vector<std::string> types = headers.GetHeaderValues("Content-Type");
  if (!types.empty()) {
    const std::string& type = types.back();
    head->mime_type = base::ToLowerASCII(std::string(base::TrimWhitespaceASCII(
        type.substr(0, type.find(';')), base::TRIM_ALL)));
    const size_t charset = base::ToLowerASCII(type).find("charset=");
    head->charset = charset == std::string::npos
                        ? ""
                        : std::string(base::TrimWhitespaceASCII(
                              type.substr(charset + 8), base::TRIM_ALL));
  }
}

// `location` read against `base`.
GURL ResolveLocation(const GURL& base, const std::string& location) {
  GURL absolute(location);
  if (absolute.is_valid())
    return absolute;
  // Against a base with the path /a/b, "/c" gives the path /c, and "c" gives /a/c because the
  // base's path is cut after its last slash. "//h/c" names another host and keeps just the base's
  // scheme, so it is tested before the single slash.
  const std::string origin = base.scheme() + "://" + base.host() +
                             (base.has_port() ? ":" + base.port() : "");
  if (base::StartsWith(location, "//"))
    return GURL(base.scheme() + ":" + location);
  if (base::StartsWith(location, "/"))
    return GURL(origin + location);
  const std::string path = base.path();
  return GURL(origin + path.substr(0, path.rfind('/') + 1) + location);
}

WebRequestResourceType ResourceTypeOf(const network::mojom::URLRequest& request,
                                      const ProxiedFactoryTarget& target) {
  using Destination = network::mojom::RequestDestination;
  // There is no default case, so a destination that is not listed would reach the process check
  // below, as kEmpty does.
  switch (request.destination) {
    case Destination::kDocument:
      return WebRequestResourceType::kMainFrame;
    case Destination::kIframe:
      return WebRequestResourceType::kSubFrame;
    case Destination::kScript:
      return WebRequestResourceType::kScript;
    case Destination::kStyle:
      return WebRequestResourceType::kStylesheet;
    case Destination::kImage:
      return WebRequestResourceType::kImage;
    case Destination::kFont:
      return WebRequestResourceType::kFont;
    case Destination::kEmpty:
      break;
  }
  // A page's fetch, XHR and event streams; the browser's own loads are
  // nothing of a page.
  return target.render_process_id > 0 ? WebRequestResourceType::kXhr
                                      : WebRequestResourceType::kOther;
}

}  // namespace

// --- InterceptedRequest -------------------------------------------------------

InterceptedRequest::InterceptedRequest(
    ProxyingURLLoaderFactory* factory,
    uint64_t request_id,
    int32_t network_request_id,
    uint32_t options,
    network::mojom::URLRequestPtr request,
    mojo::PendingReceiver<network::mojom::URLLoader> loader,
    mojo::PendingRemote<network::mojom::URLLoaderClient> client)
    : factory_(factory),
      request_(std::move(request)),
      initial_initiator_(request_->request_initiator),
      request_id_(request_id),
      network_request_id_(network_request_id),
      options_(options),
      extra_request_headers_(factory->has_header_client() && factory->hooks() &&
                             factory->hooks()->HasRequestHeadersListener()),
      extra_response_headers_(factory->has_header_client() && factory->hooks() &&
                              factory->hooks()->HasResponseHeadersListener()),
      target_client_(std::move(client)),
      current_response_(std::make_unique<network::mojom::URLResponseHead>()) {
  DropPageForbiddenHeaders(&request_->headers);
  if (loader.is_valid())
    proxied_loader_receiver_.Bind(std::move(loader));
  // The client's side has two pipes, its client end and its loader end, and losing either one
  // cancels the load. The handlers hold a weak pointer and do nothing once the request is gone.
  auto aborted = [](base::WeakPtr<InterceptedRequest> self) {
    if (self)
      self->OnRequestError(net::ERR_ABORTED);
  };
  target_client_.set_disconnect_handler(
      base::BindOnce(aborted, weak_factory_.GetWeakPtr()));
  proxied_loader_receiver_.set_disconnect_handler(
      base::BindOnce(aborted, weak_factory_.GetWeakPtr()));
}

// A request can be destroyed while listeners still hold a header question open, for instance when
// its client goes away. The factory must still be alive here, since hooks() goes through it;
// RemoveRequest() erases the request before it considers deleting the factory.
InterceptedRequest::~InterceptedRequest() {
  // The network's questions are answered: the request is gone.
  if (before_send_headers_reply_)
    std::move(before_send_headers_reply_).Run(net::ERR_ABORTED, std::nullopt);
  if (headers_received_reply_)
    std::move(headers_received_reply_).Run(net::ERR_ABORTED, false, 0, "", {});
  if (WebRequestHooks* web_request = hooks())
    web_request->OnRequestWillBeDestroyed(info_);
}

void InterceptedRequest::DropPageForbiddenHeaders(HeaderList* headers) const {
  // A frame's requests carry no header the web forbids pages; the browser's
  // own loads (net module, handlers' fetches) are trusted as they are.
  if (factory_->target().render_process_id <= 0)
    return;
  std::erase_if(*headers, [](const network::mojom::HttpHeaderPtr& header) {
    return network::IsForbiddenRequestHeader(header->name);
  });
}

WebRequestHooks* InterceptedRequest::hooks() const {
  return factory_->hooks();
}

void InterceptedRequest::Restart() {
  UpdateRequestInfo();
  RestartInternal();
}

// The id stays the same across redirects, so listeners can follow one load over several hops,
// while URL, method and type are read again from the request as it stands now.
void InterceptedRequest::UpdateRequestInfo() {
  const ProxiedFactoryTarget& target = factory_->target();
  info_.id = request_id_;
  info_.url = GURL(request_->url);
  info_.method = request_->method;
  info_.render_process_id = target.render_process_id;
  info_.frame_routing_id = target.frame_routing_id;
  info_.frame_tree_node_id = target.frame_tree_node_id;
  info_.resource_type = ResourceTypeOf(*request_, target);
}

void InterceptedRequest::RestartInternal() {
  // The hook writes its redirect target into this member, possibly long after returning
  // net::ERR_IO_PENDING, so a local would not do. It is cleared first because a target left from
  // an earlier hop would be taken for a new answer.
  redirect_url_ = GURL();
  WebRequestHooks* web_request = hooks();
  const int result =
      web_request
          ? web_request->OnBeforeRequest(
                info_, *request_,
                base::BindOnce(&InterceptedRequest::ContinueToBeforeSendHeaders,
                               weak_factory_.GetWeakPtr()),
                &redirect_url_)
          : net::OK;
  if (result == net::ERR_IO_PENDING)
    return;
  if (result == net::ERR_BLOCKED_BY_CLIENT) {
    OnRequestError(net::ERR_BLOCKED_BY_CLIENT);
    return;
  }
  ContinueToBeforeSendHeaders(net::OK);
}

void InterceptedRequest::ContinueToBeforeSendHeaders(int error) {
  if (error != net::OK) {
    OnRequestError(error);
    return;
  }
  // A listener's redirect is played back to the client as if a server had sent it, and the header
  // hooks are skipped for this URL.
  if (!redirect_url_.is_empty()) {
    HandleBeforeRequestRedirect();
    return;
  }
  if (extra_request_headers_) {
    // The network service asks for the headers as it is about to send
    // them: a redirect it holds is followed at once.
    if (pending_follow_redirect_ && target_loader_.is_bound()) {
      // The redirect is resumed on the loader that holds it, with the client's own header changes.
      // The header hook runs later, when the network's question reaches
      // OnNetworkBeforeSendHeaders().
      std::unique_ptr<PendingFollowRedirect> follow =
          std::move(pending_follow_redirect_);
      target_loader_->FollowRedirect(follow->removed_headers,
                                     std::move(follow->modified_headers));
      return;
    }
    // Without a bound loader, a pending redirect is left over from one that a listener has since
    // replaced; its changes are already merged into request_.
    pending_follow_redirect_.reset();
    ContinueToStartRequest();
    return;
  }
  // headers_ is the listeners' working copy; request_ keeps the old set so that
  // ContinueToSendHeaders() can tell what changed.
  headers_ = ToRequestHeaders(request_->headers);
  WebRequestHooks* web_request = hooks();
  const int result =
      web_request
          ? web_request->OnBeforeSendHeaders(
                info_, *request_,
                base::BindOnce(&InterceptedRequest::ContinueToSendHeaders,
                               weak_factory_.GetWeakPtr()),
                &headers_)
          : net::OK;
  if (result == net::ERR_IO_PENDING)
    return;
  if (result == net::ERR_BLOCKED_BY_CLIENT) {
    OnRequestError(net::ERR_BLOCKED_BY_CLIENT);
    return;
  }
  ContinueToSendHeaders({}, {}, net::OK);
}

// Takes the listeners' result from headers_, not from the two sets, which it does not read. For a
// held redirect it works out the difference: with A:1, B:2 before and A:1, C:3 after, B is added
// to the removed names and C:3 to the modified headers.
void InterceptedRequest::ContinueToSendHeaders(
    const std::set<std::string>& removed_headers,
    const std::set<std::string>& set_headers,
    int error) {
  if (error != net::OK) {
    OnRequestError(error);
    return;
  }
  // What the listeners changed, as the network loader has to be told when
  // it follows a redirect with the headers it already holds.
  const net::HttpRequestHeaders before = ToRequestHeaders(request_->headers);
  request_->headers = FromRequestHeaders(headers_);
  if (pending_follow_redirect_ && target_loader_.is_bound()) {
    std::unique_ptr<PendingFollowRedirect> follow =
        std::move(pending_follow_redirect_);
    for (const auto& header : before.GetHeaderVector()) {
      if (!headers_.HasHeader(header.key))
        follow->removed_headers.push_back(header.key);
    }
    for (const auto& header : headers_.GetHeaderVector()) {
      if (before.GetHeader(header.key) != header.value)
        follow->modified_headers.push_back(
            network::MakeHttpHeader(header.key, header.value));
    }
    target_loader_->FollowRedirect(follow->removed_headers,
                                   std::move(follow->modified_headers));
  }
  pending_follow_redirect_.reset();
  if (WebRequestHooks* web_request = hooks())
    web_request->OnSendHeaders(info_, *request_, headers_);
  ContinueToStartRequest();
}

void InterceptedRequest::ContinueToStartRequest() {
  // A bound loader means the network already has the request and was told to follow a redirect; a
  // second start would load it twice.
  if (target_loader_.is_bound())
    return;
  network::mojom::URLLoaderFactory* target = factory_->target_factory();
  // Without its network factory the request waits for its client to go.
  if (!target)
    return;
  // The page's own forbidden headers went before the listeners saw the
  // request: what is left of them is the listeners'.
  uint32_t options = options_ | network::kURLLoadOptionBrowserWrittenHeaders;
  // Both extra flags were settled when the request was made, so a listener added later does not
  // change which path the headers take.
  if (extra_request_headers_)
    options |= network::kURLLoadOptionUseHeaderClientForRequest;
  if (extra_response_headers_)
    options |= network::kURLLoadOptionUseHeaderClientForResponse;
  const bool extra = extra_request_headers_ || extra_response_headers_;
  // The header client's questions name a request by the id passed here. When they are wanted, the
  // id is derived from the factory's own request id, as ids picked by clients on different pipes
  // can clash; otherwise the client's id goes through. The network gets a copy of the request,
  // since request_ is still needed for the hooks and for later redirects.
  target->CreateLoaderAndStart(target_loader_.BindNewPipeAndPassReceiver(),
                               extra ? factory_->NetworkIdFor(request_id_)
                                     : network_request_id_,
                               options,
                               CloneRequest(*request_),
                               proxied_client_receiver_.BindNewPipeAndPassRemote());
  // The network's loader going away without a completion fails the request.
  proxied_client_receiver_.set_disconnect_handler(base::BindOnce(
      [](base::WeakPtr<InterceptedRequest> self) {
        // Gone after its completion (held for the listeners) is its end.
        if (self && !self->pending_complete_)
          self->OnRequestError(net::ERR_FAILED);
      },
      weak_factory_.GetWeakPtr()));
}

void InterceptedRequest::OnNetworkBeforeSendHeaders(
    std::vector<network::mojom::HttpHeaderPtr> headers,
    BeforeSendHeadersReply reply) {
  if (!extra_request_headers_) {
    std::move(reply).Run(net::OK, std::nullopt);
    return;
  }
  // The reply is stored before the hook is asked: if the request dies while a listener is
  // deciding, the destructor still answers the network.
  before_send_headers_reply_ = std::move(reply);
  headers_ = ToRequestHeaders(headers);
  WebRequestHooks* web_request = hooks();
  const int result =
      web_request
          ? web_request->OnBeforeSendHeaders(
                info_, *request_,
                base::BindOnce(&InterceptedRequest::ContinueToNetworkSendHeaders,
                               weak_factory_.GetWeakPtr()),
                &headers_)
          : net::OK;
  if (result == net::ERR_IO_PENDING)
    return;
  ContinueToNetworkSendHeaders({}, {}, result);
}

void InterceptedRequest::ContinueToNetworkSendHeaders(
    const std::set<std::string>&,
    const std::set<std::string>&,
    int error) {
  if (error != net::OK) {
    // The reply goes first. OnRequestError() destroys this request, and the destructor would
    // otherwise answer with net::ERR_ABORTED in place of the real error.
    std::move(before_send_headers_reply_).Run(error, std::nullopt);
    OnRequestError(error);
    return;
  }
  std::move(before_send_headers_reply_).Run(net::OK, FromRequestHeaders(headers_));
  if (WebRequestHooks* web_request = hooks())
    web_request->OnSendHeaders(info_, *request_, headers_);
}

void InterceptedRequest::OnNetworkHeadersReceived(
    int32_t status_code,
    const std::string& status_text,
    std::vector<network::mojom::HttpHeaderPtr> headers,
    const std::string& remote_ip,
    HeadersReceivedReply reply) {
  if (!extra_response_headers_) {
    std::move(reply).Run(net::OK, false, 0, "", {});
    return;
  }
  headers_received_reply_ = std::move(reply);
  auto head = std::make_unique<network::mojom::URLResponseHead>();
  head->http_status_code = status_code;
  head->status_text = status_text;
  head->headers = std::move(headers);
  head->remote_ip = remote_ip;
  // RecordResponse() reads current_response_, so the network's early view of the response is put
  // there for the listeners. The full head replaces it when OnReceiveResponse() or
  // OnReceiveRedirect() comes.
  current_response_ = std::move(head);
  override_headers_ = nullptr;
  redirect_url_ = GURL();
  RecordResponse();
  WebRequestHooks* web_request = hooks();
  const int result =
      web_request ? web_request->OnHeadersReceived(
                        info_, *request_,
                        base::BindOnce(&InterceptedRequest::ContinueToNetworkResponse,
                                       weak_factory_.GetWeakPtr()),
                        info_.response_headers.get(), &override_headers_,
                        &redirect_url_)
                  : net::OK;
  if (result == net::ERR_IO_PENDING)
    return;
  ContinueToNetworkResponse(result);
}

void InterceptedRequest::ContinueToNetworkResponse(int error) {
  if (error != net::OK) {
    std::move(headers_received_reply_).Run(error, false, 0, "", {});
    OnRequestError(error);
    return;
  }
  // Tells the next OnReceiveResponse() or OnReceiveRedirect() that the listeners have already had
  // this response's headers. Each of them clears it, so the hook is asked afresh for the hop after
  // a redirect.
  response_headers_seen_ = true;
  if (!override_headers_) {
    std::move(headers_received_reply_).Run(net::OK, false, 0, "", {});
    return;
  }
  // The network stack goes on with the listeners' headers: the cookies it
  // keeps and the redirect it follows are theirs.
  network::mojom::URLResponseHead replaced;
  ApplyHeaders(*override_headers_, &replaced);
  override_headers_ = nullptr;
  std::move(headers_received_reply_)
      .Run(net::OK, true, replaced.http_status_code, replaced.status_text,
           std::move(*replaced.headers));
}

void InterceptedRequest::HandleBeforeRequestRedirect() {
  // The network request, if any, is abandoned; a new one starts when the
  // client follows.
  proxied_client_receiver_.reset();
  // With the client pipe closed first, ending the loader cannot come back as a disconnect that
  // fails the request.
  target_loader_.reset();
  auto redirect = std::make_unique<network::mojom::URLRedirectInfo>();
  // 307 is the status that keeps method and body, so a POST stays a POST at the new URL.
  redirect->status_code = 307;
  redirect->new_method = request_->method;
  redirect->new_url = redirect_url_.spec();
  auto head = std::make_unique<network::mojom::URLResponseHead>();
  head->http_status_code = 307;
  head->status_text = "Internal Redirect";
  head->headers.emplace();
  head->headers->push_back(network::MakeHttpHeader("Location", redirect_url_.spec()));
  head->headers->push_back(
      network::MakeHttpHeader("Non-Authoritative-Reason", "WebRequest API"));
  head->url_list.push_back(request_->url);
  // For a page of origin A loading from B, a redirect to C turns the initiator into "null". It
  // stays as it is when the redirect keeps to B, or when the request was B's own.
  const GURL current(request_->url);
  const url::Origin current_origin = url::Origin::Create(current);
  // A cross-origin hop of another origin's request loses its initiator.
  if (request_->request_initiator &&
      !url::Origin::Create(redirect_url_).IsSameOriginWith(current_origin) &&
      *request_->request_initiator != current_origin.Serialize()) {
    request_->request_initiator = "null";
  }
  current_response_ = std::move(head);
  ContinueToBeforeRedirect(std::move(redirect), net::OK);
}

// Merges the client's header changes into request_, then runs the hooks again from
// OnBeforeRequest() for the new URL, which ContinueToBeforeRedirect() has already put there.
void InterceptedRequest::FollowRedirect(
    const std::vector<std::string>& removed_headers,
    std::vector<network::mojom::HttpHeaderPtr> modified_headers) {
  // Only a redirect the client was told of can be followed; a client that
  // says otherwise is ignored.
  if (!redirect_sent_to_client_)
    return;
  redirect_sent_to_client_ = false;
  for (const std::string& name : removed_headers) {
    std::erase_if(request_->headers, [&](const auto& header) {
      return base::EqualsCaseInsensitiveASCII(header->name, name);
    });
  }
  DropPageForbiddenHeaders(&modified_headers);
  for (const auto& header : modified_headers) {
    std::erase_if(request_->headers, [&](const auto& old) {
      return base::EqualsCaseInsensitiveASCII(old->name, header->name);
    });
    request_->headers.push_back(
        network::MakeHttpHeader(header->name, header->value));
  }
  UpdateRequestInfo();
  // The loader is still bound when the redirect came from the network, which waits to be told to
  // go on. After a listener's redirect it was reset, and ContinueToStartRequest() makes a new one
  // for the new URL.
  if (target_loader_.is_bound()) {
    pending_follow_redirect_ = std::make_unique<PendingFollowRedirect>();
    pending_follow_redirect_->removed_headers = removed_headers;
    pending_follow_redirect_->modified_headers = std::move(modified_headers);
  }
  RestartInternal();
}

void InterceptedRequest::SetPriority(int32_t priority) {
  if (target_loader_.is_bound())
    target_loader_->SetPriority(priority);
}

void InterceptedRequest::PauseReadingBodyFromNet() {
  if (target_loader_.is_bound())
    target_loader_->PauseReadingBodyFromNet();
}

void InterceptedRequest::ResumeReadingBodyFromNet() {
  if (target_loader_.is_bound())
    target_loader_->ResumeReadingBodyFromNet();
}

void InterceptedRequest::OnReceiveResponse(
    network::mojom::URLResponseHeadPtr head,
    mojo::ScopedDataPipeConsumerHandle body) {
  // Body and head are parked in members, because the listeners may take their time before
  // ContinueToResponseStarted() hands them to the client.
  current_body_ = std::move(body);
  current_response_ = std::move(head);
  if (response_headers_seen_) {
    // The listeners had these headers in the network, which applied what
    // they answered.
    response_headers_seen_ = false;
    override_headers_ = nullptr;
    ContinueToResponseStarted(net::OK);
    return;
  }
  HandleResponseOrRedirectHeaders(
      base::BindOnce(&InterceptedRequest::ContinueToResponseStarted,
                     weak_factory_.GetWeakPtr()));
}

void InterceptedRequest::OnReceiveRedirect(
    network::mojom::URLRedirectInfoPtr info,
    network::mojom::URLResponseHeadPtr head) {
  current_response_ = std::move(head);
  if (response_headers_seen_) {
    response_headers_seen_ = false;
    ContinueToBeforeRedirect(std::move(info), net::OK);
    return;
  }
  // The redirect's info travels bound into the callback and comes out as the first argument of
  // ContinueToBeforeRedirect(); the head waits in current_response_.
  HandleResponseOrRedirectHeaders(
      base::BindOnce(&InterceptedRequest::ContinueToBeforeRedirect,
                     weak_factory_.GetWeakPtr(), std::move(info)));
}

// The hooks are given info_, not the head, so it has to be refreshed when current_response_
// changes and before the next hook runs.
void InterceptedRequest::RecordResponse() {
  info_.response_headers = HeadersOf(*current_response_);
  info_.from_cache = current_response_->was_fetched_via_cache;
  info_.ip = current_response_->remote_ip;
}

void InterceptedRequest::HandleResponseOrRedirectHeaders(
    base::OnceCallback<void(int)> next) {
  override_headers_ = nullptr;
  redirect_url_ = GURL();
  RecordResponse();
  // The continuation is needed in two places, by the listener for a late answer and here for an
  // immediate one. A once callback cannot be copied, so it is split, and no more than one of the
  // halves may run.
  auto [listener_half, own_half] = base::SplitOnceCallback(std::move(next));
  WebRequestHooks* web_request = hooks();
  // Set before the hook is asked, so that a completion arriving during the wait is kept by
  // OnComplete(). The two continuations clear it.
  waiting_for_response_listeners_ = true;
  const int result =
      web_request ? web_request->OnHeadersReceived(
                        info_, *request_, std::move(listener_half),
                        info_.response_headers.get(), &override_headers_,
                        &redirect_url_)
                  : net::OK;
  if (result == net::ERR_IO_PENDING)
    return;
  if (result == net::ERR_BLOCKED_BY_CLIENT) {
    OnRequestError(net::ERR_BLOCKED_BY_CLIENT);
    return;
  }
  std::move(own_half).Run(net::OK);
}

void InterceptedRequest::ContinueToResponseStarted(int error) {
  waiting_for_response_listeners_ = false;
  if (error != net::OK) {
    OnRequestError(error);
    return;
  }
  if (override_headers_) {
    ApplyHeaders(*override_headers_, current_response_.get());
    const int status = override_headers_->response_code();
    const std::vector<std::string> location =
        override_headers_->GetHeaderValues("Location");
    // Both a 3xx status and a Location are needed: an override of 302 without a Location goes to
    // the client as a plain response.
    if (status >= 300 && status < 400 && !location.empty()) {
      // The listener made the response a redirect: the network's answer is
      // abandoned, and the client follows to the new URL.
      auto redirect = std::make_unique<network::mojom::URLRedirectInfo>();
      redirect->status_code = status;
      redirect->new_method = request_->method;
      // A relative Location is read against the request URL, as the
      // network reads one; taken as it stands it would be no URL at all.
      redirect->new_url =
          ResolveLocation(GURL(request_->url), location.front()).spec();
      proxied_client_receiver_.reset();
      target_loader_.reset();
      current_body_.reset();
      // A completion that was waiting belongs to the abandoned response. Left here, it would be
      // delivered by ContinueToBeforeRedirect(), and the load would end before the client could
      // follow.
      pending_complete_.reset();
      ContinueToBeforeRedirect(std::move(redirect), net::OK);
      return;
    }
  }
  RecordResponse();
  if (WebRequestHooks* web_request = hooks())
    web_request->OnResponseStarted(info_, *request_);
  // The client gets a copy of the head, and current_response_ stays in place, since
  // RecordResponse() reads it without a null check.
  target_client_->OnReceiveResponse(CloneHead(*current_response_),
                                    std::move(current_body_));
  // Has to come last: it can end in RemoveRequest(), which destroys this object.
  DeliverPendingComplete();
}

void InterceptedRequest::ContinueToBeforeRedirect(
    network::mojom::URLRedirectInfoPtr info,
    int error) {
  waiting_for_response_listeners_ = false;
  if (error != net::OK) {
    OnRequestError(error);
    return;
  }
  RecordResponse();
  const GURL new_url(info->new_url);
  // Listeners hear of the redirect with the old URL still in info_ and request_; the new one is
  // passed beside them. request_ moves on just below, info_ when FollowRedirect() updates it.
  if (WebRequestHooks* web_request = hooks())
    web_request->OnBeforeRedirect(info_, *request_, new_url);
  request_->url = info->new_url;
  request_->method = info->new_method;
  request_->referrer = info->new_referrer;
  // A POST that a 303 turned into a GET must not send its body to the new URL.
  if (request_->method == "GET")
    request_->body.reset();
  // Opens the way for one FollowRedirect() call; set before the client is told, so that its answer
  // finds it.
  redirect_sent_to_client_ = true;
  target_client_->OnReceiveRedirect(CloneRedirect(*info),
                                    CloneHead(*current_response_));
  DeliverPendingComplete();
}

void InterceptedRequest::DeliverPendingComplete() {
  if (pending_complete_)
    OnComplete(std::move(pending_complete_));
}

void InterceptedRequest::OnComplete(
    network::mojom::URLLoaderCompletionStatusPtr status) {
  // A completion overtaking the listeners of the response waits for them.
  if (waiting_for_response_listeners_) {
    // Sent on at once, it would reach the client ahead of the response itself. The continuation's
    // DeliverPendingComplete() passes it back in here with the flag cleared.
    pending_complete_ = std::move(status);
    return;
  }
  if (status->error_code != net::OK) {
    OnRequestError(status->error_code);
    return;
  }
  target_client_->OnComplete(std::move(status));
  if (WebRequestHooks* web_request = hooks())
    web_request->OnCompleted(info_, *request_, net::OK);
  // Destroys this request and perhaps the factory, so nothing may follow.
  factory_->RemoveRequest(request_id_);
}

// Ends the request for both sides: the client gets a completion with the error, the listeners get
// OnErrorOccurred(), and RemoveRequest() then destroys this object. Callers must return straight
// after it and touch no member.
void InterceptedRequest::OnRequestError(int error) {
  if (target_client_.is_bound()) {
    auto status = std::make_unique<network::mojom::URLLoaderCompletionStatus>();
    status->error_code = error;
    target_client_->OnComplete(std::move(status));
  }
  if (WebRequestHooks* web_request = hooks())
    web_request->OnErrorOccurred(info_, *request_, error);
  factory_->RemoveRequest(request_id_);
}

// --- InterceptedWebSocket -----------------------------------------------------

// One WebSocket opening handshake under the session's listeners:
// onBeforeRequest and onBeforeSendHeaders before the network is asked,
// onHeadersReceived when the server has answered and before the page hears
// of the connection. A cancel anywhere fails the page's socket. After the
// handshake it only relays what the network tells the page.
class ProxyingURLLoaderFactory::InterceptedWebSocket
    : public network::mojom::WebSocketClient {
 public:
  InterceptedWebSocket(
      ProxyingURLLoaderFactory* factory,
      uint64_t id,
      const std::string& url,
      const std::vector<std::string>& protocols,
      std::vector<network::mojom::HttpHeaderPtr> headers,
      mojo::PendingReceiver<network::mojom::WebSocket> socket,
      mojo::PendingRemote<network::mojom::WebSocketClient> client)
      : factory_(factory),
        protocols_(protocols),
        page_socket_(std::move(socket)),
        page_client_(std::move(client)) {
    request_.url = url;
    request_.method = "GET";
    request_.headers = std::move(headers);
    const ProxiedFactoryTarget& target = factory->target();
    info_.id = id;
    info_.url = GURL(url);
    info_.method = "GET";
    info_.render_process_id = target.render_process_id;
    info_.frame_routing_id = target.frame_routing_id;
    info_.frame_tree_node_id = target.frame_tree_node_id;
    info_.resource_type = WebRequestResourceType::kWebSocket;
    // base::Unretained() holds because page_client_ is a member: its disconnect handler goes when
    // this object does. When the handshake is already over, Fail() just removes the socket.
    page_client_.set_disconnect_handler(
        base::BindOnce(&InterceptedWebSocket::Fail, base::Unretained(this),
                       net::ERR_FAILED));
  }

  ~InterceptedWebSocket() override {
    if (WebRequestHooks* web_request = factory_->hooks())
      web_request->OnRequestWillBeDestroyed(info_);
  }

  void Start() {
    // Called once the factory has stored the socket, since a hook that blocks it at once leads to
    // Fail() and its erasure from that map.
    WebRequestHooks* web_request = factory_->hooks();
    // A redirect has no meaning for a socket: it connects where it was
    // opened to.
    const int result =
        web_request ? web_request->OnBeforeRequest(
                          info_, request_,
                          base::BindOnce(
                              &InterceptedWebSocket::ContinueToBeforeSendHeaders,
                              weak_factory_.GetWeakPtr()),
                          &ignored_redirect_url_)
                    : net::OK;
    if (result == net::ERR_IO_PENDING)
      return;
    if (result == net::ERR_BLOCKED_BY_CLIENT) {
      Fail(net::ERR_BLOCKED_BY_CLIENT);
      return;
    }
    ContinueToBeforeSendHeaders(net::OK);
  }

  // network::mojom::WebSocketClient:
  void OnHandshakeResponse(
      int32_t status_code,
      const std::string& status_text,
      std::vector<network::mojom::HttpHeaderPtr> headers,
      const std::string& remote_ip) override {
    // The answer is just stored here. OnConnected() shows it to the listeners, so the network has
    // to deliver this call first; without it they would get null headers.
    info_.ip = remote_ip;
    auto response = base::MakeRefCounted<net::HttpResponseHeaders>(
        "HTTP/1.1 " + base::NumberToString(status_code) +
        (status_text.empty() ? "" : " " + status_text));
    for (const auto& header : headers)
      response->AddHeader(header->name, header->value);
    info_.response_headers = std::move(response);
  }
  void OnConnected(const std::string& protocol,
                   const std::string& extensions) override {
    protocol_ = protocol;
    extensions_ = extensions;
    // From here until ContinueToConnected() ends the wait, Relay() queues what the network sends
    // and OnNetworkGone() puts off the removal.
    holding_ = true;
    WebRequestHooks* web_request = factory_->hooks();
    auto [listener_half, own_half] = base::SplitOnceCallback(base::BindOnce(
        &InterceptedWebSocket::ContinueToConnected, weak_factory_.GetWeakPtr()));
    const int result =
        web_request ? web_request->OnHeadersReceived(
                          info_, request_, std::move(listener_half),
                          info_.response_headers.get(), &override_headers_,
                          &ignored_redirect_url_)
                    : net::OK;
    if (result == net::ERR_IO_PENDING)
      return;
    if (result == net::ERR_BLOCKED_BY_CLIENT) {
      Fail(net::ERR_BLOCKED_BY_CLIENT);
      return;
    }
    std::move(own_half).Run(net::OK);
  }
  void OnMessage(bool binary, const std::vector<uint8_t>& data) override {
    // BindOnce() stores its own copy of data, which may have to outlast this call in held_. The
    // raw pointer holds because held_ is a member and its closures go with the object.
    Relay(base::BindOnce(
        [](InterceptedWebSocket* self, bool binary, std::vector<uint8_t> data) {
          self->page_client_->OnMessage(binary, data);
        },
        base::Unretained(this), binary, data));
  }
  void OnFailed(const std::string& message) override {
    // Before the handshake is settled a failure does not wait for the listeners: the page gets the
    // message now, and Fail() reports the error and removes the socket. Afterwards it is relayed
    // like other traffic.
    if (!finished_) {
      page_client_->OnFailed(message);
      Fail(net::ERR_FAILED);
      return;
    }
    Relay(base::BindOnce(
        [](InterceptedWebSocket* self, std::string message) {
          self->page_client_->OnFailed(message);
        },
        base::Unretained(this), message));
  }
  void OnClosed(bool was_clean, int32_t code,
                const std::string& reason) override {
    Relay(base::BindOnce(
        [](InterceptedWebSocket* self, bool was_clean, int32_t code,
           std::string reason) {
          self->page_client_->OnClosed(was_clean, code, reason);
        },
        base::Unretained(this), was_clean, code, reason));
  }

 private:
  void ContinueToBeforeSendHeaders(int error) {
    if (error != net::OK) {
      Fail(error);
      return;
    }
    headers_ = ToRequestHeaders(request_.headers);
    WebRequestHooks* web_request = factory_->hooks();
    const int result =
        web_request ? web_request->OnBeforeSendHeaders(
                          info_, request_,
                          base::BindOnce(&InterceptedWebSocket::ContinueToConnect,
                                         weak_factory_.GetWeakPtr()),
                          &headers_)
                    : net::OK;
    if (result == net::ERR_IO_PENDING)
      return;
    if (result == net::ERR_BLOCKED_BY_CLIENT) {
      Fail(net::ERR_BLOCKED_BY_CLIENT);
      return;
    }
    ContinueToConnect({}, {}, net::OK);
  }

  void ContinueToConnect(const std::set<std::string>&,
                         const std::set<std::string>&,
                         int error) {
    if (error != net::OK) {
      Fail(error);
      return;
    }
    request_.headers = FromRequestHeaders(headers_);
    if (WebRequestHooks* web_request = factory_->hooks())
      web_request->OnSendHeaders(info_, request_, headers_);
    network::mojom::URLLoaderFactory* target = factory_->target_factory();
    if (!target) {
      Fail(net::ERR_FAILED);
      return;
    }
    // page_socket_ goes straight to the network, so what the page sends does not pass through this
    // object; the network's calls to the page do, over network_client_. A second header list is
    // built because the first stays in request_.
    target->CreateWebSocket(request_.url, protocols_,
                            FromRequestHeaders(headers_),
                            std::move(page_socket_),
                            network_client_.BindNewPipeAndPassRemote());
    network_client_.set_disconnect_handler(base::BindOnce(
        &InterceptedWebSocket::OnNetworkGone, base::Unretained(this)));
  }

  void ContinueToConnected(int error) {
    if (error != net::OK) {
      Fail(error);
      return;
    }
    if (override_headers_)
      info_.response_headers = std::move(override_headers_);
    // Set before the events, so that a later Fail(), for instance when the page goes away, removes
    // the socket without reporting an error after the completion.
    finished_ = true;
    if (WebRequestHooks* web_request = factory_->hooks()) {
      // The handshake's end is reported as a completion with net::ERR_WS_UPGRADE, not net::OK,
      // although messages may follow for as long as the socket lives.
      web_request->OnResponseStarted(info_, request_);
      web_request->OnCompleted(info_, request_, net::ERR_WS_UPGRADE);
    }
    // The page has to hear of the connection before the queued calls, so holding_ stays set until
    // OnConnected() is sent. The queue is moved to a local first, so the loop does not walk a
    // vector that Relay() could grow.
    page_client_->OnConnected(protocol_, extensions_);
    holding_ = false;
    std::vector<base::OnceClosure> held = std::move(held_);
    for (base::OnceClosure& call : held)
      std::move(call).Run();
    // A disconnect that came during the wait is acted on now, after the queued calls have gone
    // out. It destroys this object.
    if (network_gone_)
      factory_->RemoveWebSocket(info_.id);
  }

  // What the network says after the handshake waits while the listeners
  // decide on it.
  void Relay(base::OnceClosure call) {
    if (holding_)
      held_.push_back(std::move(call));
    else
      std::move(call).Run();
  }

  void OnNetworkGone() {
    // Removing the socket now would lose the messages still queued for the page, so the removal is
    // left to ContinueToConnected().
    if (holding_) {
      network_gone_ = true;
      return;
    }
    if (!finished_) {
      Fail(net::ERR_FAILED);
      return;
    }
    factory_->RemoveWebSocket(info_.id);
  }

  // Ends the handshake: the listeners hear of it once, and the page's
  // socket closes as a failed connection.
  void Fail(int error) {
    if (!finished_) {
      finished_ = true;
      if (WebRequestHooks* web_request = factory_->hooks())
        web_request->OnErrorOccurred(info_, request_, error);
    }
    // Destroys this object, so callers must return at once. The page's client pipe closes with it,
    // which is how the page learns of a cancelled socket.
    factory_->RemoveWebSocket(info_.id);
  }

  // Outlives this object: the factory owns it in web_sockets_ and does not delete itself while
  // that map has entries.
  ProxyingURLLoaderFactory* const factory_;
  network::mojom::URLRequest request_;
  RequestInfo info_;
  const std::vector<std::string> protocols_;
  mojo::PendingReceiver<network::mojom::WebSocket> page_socket_;
  mojo::Remote<network::mojom::WebSocketClient> page_client_;
  mojo::Receiver<network::mojom::WebSocketClient> network_client_{this};
  net::HttpRequestHeaders headers_;
  scoped_refptr<net::HttpResponseHeaders> override_headers_;
  GURL ignored_redirect_url_;
  std::string protocol_;
  std::string extensions_;
  bool finished_ = false;
  bool holding_ = false;
  bool network_gone_ = false;
  std::vector<base::OnceClosure> held_;
  base::WeakPtrFactory<InterceptedWebSocket> weak_factory_{this};
};

// --- ProxyingURLLoaderFactory -------------------------------------------------

// static
base::WeakPtr<ProxyingURLLoaderFactory> ProxyingURLLoaderFactory::Install(
    content::BrowserContext* context,
    network::mojom::URLLoaderFactoryParams* params,
    uint64_t* request_id_generator,
    mojo::PendingReceiver<network::mojom::URLLoaderFactory>* receiver) {
  ProxiedFactoryTarget target;
  target.render_process_id = params->process_id;
  target.frame_routing_id = params->routing_id;
  target.frame_tree_node_id = params->frame_tree_node_id;
  mojo::PendingRemote<network::mojom::URLLoaderFactory> target_factory;
  // The caller's receiver, where the clients' calls arrive, is taken for the proxy, and a new one
  // is put in its place. Whoever binds *receiver after this call serves the proxy, not the
  // clients.
  mojo::PendingReceiver<network::mojom::URLLoaderFactory> proxied =
      std::move(*receiver);
  *receiver = target_factory.InitWithNewPipeAndPassReceiver();
  // No one else owns the proxy: it deletes itself in MaybeDeleteThis(), and the returned weak
  // pointer turns null then. request_id_generator is passed on as a plain pointer and has to
  // outlive it.
  auto* proxy = new ProxyingURLLoaderFactory(context, target, request_id_generator,
                                             std::move(proxied),
                                             std::move(target_factory));
  // A page's loads (its frames', its navigations') may show listeners the
  // headers the network stack adds; the browser's own (the net module's)
  // keep to the headers they were made with.
  if (target.render_process_id != 0 || target.frame_tree_node_id >= 0) {
    params->header_client =
        proxy->header_client_receiver_.BindNewPipeAndPassRemote();
  }
  return proxy->weak_factory_.GetWeakPtr();
}

ProxyingURLLoaderFactory::ProxyingURLLoaderFactory(
    content::BrowserContext* context,
    const ProxiedFactoryTarget& target,
    uint64_t* request_id_generator,
    mojo::PendingReceiver<network::mojom::URLLoaderFactory> receiver,
    mojo::PendingRemote<network::mojom::URLLoaderFactory> target_factory)
    : link_(InterceptionLink::From(context)->GetWeakPtr()),
      target_(target),
      request_id_generator_(request_id_generator),
      target_factory_(std::move(target_factory)) {
  // Both handlers use base::Unretained(), which holds because the pipes they belong to are
  // members. The receivers' handler is a repeating one, as proxy_receivers_ takes further pipes
  // through Clone() and each can drop.
  target_factory_.set_disconnect_handler(base::BindOnce(
      &ProxyingURLLoaderFactory::OnTargetFactoryError, base::Unretained(this)));
  proxy_receivers_.Add(this, std::move(receiver));
  proxy_receivers_.set_disconnect_handler(base::BindRepeating(
      &ProxyingURLLoaderFactory::OnProxyBindingError, base::Unretained(this)));
}

ProxyingURLLoaderFactory::~ProxyingURLLoaderFactory() = default;

// The link dies with the browser context. Requests that outlive it go on without listeners, which
// is why callers test the result for null.
WebRequestHooks* ProxyingURLLoaderFactory::hooks() const {
  return link_ ? link_->hooks() : nullptr;
}

void ProxyingURLLoaderFactory::CreateLoaderAndStart(
    mojo::PendingReceiver<network::mojom::URLLoader> loader,
    int32_t request_id,
    uint32_t options,
    network::mojom::URLRequestPtr request,
    mojo::PendingRemote<network::mojom::URLLoaderClient> client) {
  // Only listeners' headers may be the browser's, and only the browser's
  // requests ask its header client, never on a client's say (a forged one
  // would be answered with another request's headers, cookies included).
  options &= ~(network::kURLLoadOptionBrowserWrittenHeaders |
               network::kURLLoadOptionUseHeaderClientForRequest |
               network::kURLLoadOptionUseHeaderClientForResponse);
  const GURL url(request->url);
  // Schemes the application intercepts answer from its handler; the net
  // module's bypass bit skips them.
  if (link_ && !(options & kBypassCustomProtocolHandlers) && url.is_valid()) {
    const SchemeHandlerRegistry::Map& intercepted = link_->intercepted();
    auto it = intercepted.find(url.scheme());
    if (it != intercepted.end()) {
      mojo::PendingRemote<network::mojom::URLLoaderFactory> clone;
      // The handler's loader gets its own pipe to this factory. While that pipe is held,
      // proxy_receivers_ is not empty, so the factory does not go away for want of clients.
      Clone(clone.InitWithNewPipeAndPassReceiver());
      network::mojom::URLRequestPtr copy = CloneRequest(*request);
      it->second.handler.Run(
          *copy, base::BindOnce(&CustomSchemeURLLoaderFactory::StartLoading,
                                std::move(loader), std::move(copy),
                                std::move(client), std::move(clone),
                                it->second.type));
      return;
    }
  }
  WebRequestHooks* web_request = hooks();
  if (web_request && web_request->HasListener()) {
    const uint64_t id = NextRequestId();
    auto intercepted = std::make_unique<InterceptedRequest>(
        this, id, request_id, options, std::move(request), std::move(loader),
        std::move(client));
    InterceptedRequest* raw = intercepted.get();
    // Stored before Restart(), because a hook may block the request at once and RemoveRequest()
    // then has to find it in the map.
    requests_[id] = std::move(intercepted);
    // The header client's calls name a request by a 32-bit id; this entry leads from it back to
    // the 64-bit one that keys requests_.
    if (has_header_client())
      network_ids_[NetworkIdFor(id)] = id;
    raw->Restart();
    return;
  }
  if (!target_factory_.is_bound())
    return;
  target_factory_->CreateLoaderAndStart(std::move(loader), request_id, options,
                                        std::move(request), std::move(client));
}

// Lets a caller skip the proxy for a load that nothing here would touch; null means to go through
// CreateLoaderAndStart(). The answer holds for the moment: a new listener or scheme handler
// changes it, and the pointer dies when OnTargetFactoryError() resets the pipe. So it has to be
// asked again for each load.
network::mojom::URLLoaderFactory* ProxyingURLLoaderFactory::DirectFactoryFor(
    const GURL& url,
    uint32_t options) {
  // The same conditions as CreateLoaderAndStart()'s way straight on.
  if (!target_factory_.is_bound() ||
      (options & (network::kURLLoadOptionBrowserWrittenHeaders |
                  network::kURLLoadOptionUseHeaderClientForRequest |
                  network::kURLLoadOptionUseHeaderClientForResponse))) {
    return nullptr;
  }
  if (link_ && !(options & kBypassCustomProtocolHandlers) &&
      (!url.is_valid() || link_->intercepted().count(url.scheme()))) {
    return nullptr;
  }
  WebRequestHooks* web_request = hooks();
  if (web_request && web_request->HasListener())
    return nullptr;
  return target_factory_.get();
}

void ProxyingURLLoaderFactory::Clone(
    mojo::PendingReceiver<network::mojom::URLLoaderFactory> receiver) {
  proxy_receivers_.Add(this, std::move(receiver));
}

void ProxyingURLLoaderFactory::CreateWebSocket(
    const std::string& url,
    const std::vector<std::string>& protocols,
    std::vector<network::mojom::HttpHeaderPtr> headers,
    mojo::PendingReceiver<network::mojom::WebSocket> socket,
    mojo::PendingRemote<network::mojom::WebSocketClient> client) {
  if (!target_factory_.is_bound())
    return;
  WebRequestHooks* web_request = hooks();
  if (web_request && web_request->HasListener()) {
    const uint64_t id = NextRequestId();
    auto intercepted = std::make_unique<InterceptedWebSocket>(
        this, id, url, protocols, std::move(headers), std::move(socket),
        std::move(client));
    InterceptedWebSocket* raw = intercepted.get();
    web_sockets_[id] = std::move(intercepted);
    raw->Start();
    return;
  }
  target_factory_->CreateWebSocket(url, protocols, std::move(headers),
                                   std::move(socket), std::move(client));
}

// Called by the request itself when it is over, so the caller is destroyed before this returns.
// Erasing comes first because the request's destructor still uses the factory, which
// MaybeDeleteThis() may then delete.
void ProxyingURLLoaderFactory::RemoveRequest(uint64_t request_id) {
  network_ids_.erase(NetworkIdFor(request_id));
  requests_.erase(request_id);
  MaybeDeleteThis();
}

void ProxyingURLLoaderFactory::OnBeforeSendHeaders(
    int32_t request_id,
    std::vector<network::mojom::HttpHeaderPtr> headers,
    OnBeforeSendHeadersCallback callback) {
  // Two steps: network id to request id, then request id to request. A miss in the first is
  // carried on as requests_.end(), so one test covers both.
  auto id = network_ids_.find(request_id);
  auto request = id == network_ids_.end() ? requests_.end() : requests_.find(id->second);
  // A request this factory no longer has goes on as it is.
  if (request == requests_.end()) {
    std::move(callback).Run(net::OK, std::nullopt);
    return;
  }
  request->second->OnNetworkBeforeSendHeaders(std::move(headers), std::move(callback));
}

void ProxyingURLLoaderFactory::OnHeadersReceived(
    int32_t request_id,
    int32_t status_code,
    const std::string& status_text,
    std::vector<network::mojom::HttpHeaderPtr> headers,
    const std::string& remote_ip,
    OnHeadersReceivedCallback callback) {
  auto id = network_ids_.find(request_id);
  auto request = id == network_ids_.end() ? requests_.end() : requests_.find(id->second);
  if (request == requests_.end()) {
    std::move(callback).Run(net::OK, false, 0, "", {});
    return;
  }
  request->second->OnNetworkHeadersReceived(status_code, status_text,
                                            std::move(headers), remote_ip,
                                            std::move(callback));
}

void ProxyingURLLoaderFactory::RemoveWebSocket(uint64_t request_id) {
  web_sockets_.erase(request_id);
  MaybeDeleteThis();
}

void ProxyingURLLoaderFactory::OnTargetFactoryError() {
  // Requests already handed to the network have their own pipes and go on; the factory stays for
  // them and is deleted with the last.
  target_factory_.reset();
  // Holders of this factory's pipes learn that the network is gone and
  // make their factories again.
  proxy_receivers_.Clear();
  MaybeDeleteThis();
}

// Clients may drop the factory as soon as they started a load (a
// navigation does): the requests in flight keep the network factory, so that
// those still waiting for listeners can start.
void ProxyingURLLoaderFactory::OnProxyBindingError() {
  MaybeDeleteThis();
}

void ProxyingURLLoaderFactory::MaybeDeleteThis() {
  // An unfinished load or socket keeps the factory whatever the pipes do: if the clients leave
  // with two requests in flight, the second RemoveRequest() is what gets past this test.
  if (!requests_.empty() || !web_sockets_.empty())
    return;
  // With nothing in flight, the factory stays only while it has both a network pipe to pass loads
  // to and a client pipe to receive them from.
  if (target_factory_.is_bound() && !proxy_receivers_.empty())
    return;
  delete this;
}

}  // namespace kestrune
