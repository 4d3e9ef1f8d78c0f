/*
 * Routes URL loads and WebSocket connections to one of several mojo factories, chosen by the
 * scheme of the URL. CreateSchemeURLLoaderFactory moves the given remotes into a self-deleting
 * object and returns the pipe that leads to it. A load is then handed on whole to its scheme's
 * factory, or ended with the error that NetErrorForUnservedURL picks. WebSockets look in the same
 * map under http or https, and fall back to a factory made on demand.
 */
#include "content/browser/loader/scheme_url_loader_factory.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "content/public/browser/file_url_loader.h"
#include "content/public/browser/self_deleting_url_loader_factory.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "net/base/net_errors.h"
#include "url/gurl.h"

namespace content {

namespace {

class SchemeURLLoaderFactory : public SelfDeletingURLLoaderFactory {
 public:
  SchemeURLLoaderFactory(
      ContentBrowserClient::NonNetworkURLLoaderFactoryMap factories,
      WebSocketFactoryMaker make_web_socket_factory)
      : make_web_socket_factory_(std::move(make_web_socket_factory)) {
    for (auto& [scheme, factory] : factories) {
      // The test comes before factories_[scheme], which would create an entry: a scheme given with
      // an empty remote counts as not served.
      if (factory.is_valid())
        factories_[scheme].Bind(std::move(factory));
    }
  }

  void CreateLoaderAndStart(
      mojo::PendingReceiver<network::mojom::URLLoader> loader,
      int32_t request_id,
      uint32_t options,
      network::mojom::URLRequestPtr request,
      mojo::PendingRemote<network::mojom::URLLoaderClient> client) override {
    const GURL url(request->url);
    auto it = url.is_valid() ? factories_.find(url.scheme()) : factories_.end();
    if (it == factories_.end()) {
      // Only the client hears of the error; `loader` is not passed on, so its pipe closes on
      // return.
      CompleteWithError(std::move(client), NetErrorForUnservedURL(url));
      return;
    }
    // Both pipes move to the chosen factory, so the response reaches the client without passing
    // through here again.
    it->second->CreateLoaderAndStart(std::move(loader), request_id, options,
                                     std::move(request), std::move(client));
  }

  // A WebSocket goes where loads of its scheme's HTTP twin go (ws: with
  // http:, wss: with https:), the network's factory of the frame; without
  // one both pipes close, which the page sees as a failed connection.
  void CreateWebSocket(
      const std::string& url,
      const std::vector<std::string>& protocols,
      std::vector<network::mojom::HttpHeaderPtr> headers,
      mojo::PendingReceiver<network::mojom::WebSocket> socket,
      mojo::PendingRemote<network::mojom::WebSocketClient> client) override {
    const GURL parsed(url);
    const char* twin = parsed.SchemeIs("wss")  ? "https"
                       : parsed.SchemeIs("ws") ? "http"
                                               : nullptr;
    if (!twin)
      return;
    auto it = factories_.find(twin);
    network::mojom::URLLoaderFactory* factory =
        it != factories_.end() ? it->second.get() : nullptr;
    if (!factory && make_web_socket_factory_) {
      // Made again after the service it led to ended.
      if (!web_socket_factory_.is_bound() ||
          !web_socket_factory_.is_connected()) {
        // A Remote must be unbound before Bind is called again. If the maker returns nothing
        // valid, it stays unbound and the next WebSocket tries anew.
        web_socket_factory_.reset();
        mojo::PendingRemote<network::mojom::URLLoaderFactory> made =
            make_web_socket_factory_.Run();
        if (made.is_valid())
          web_socket_factory_.Bind(std::move(made));
      }
      if (web_socket_factory_.is_bound())
        factory = web_socket_factory_.get();
    }
    if (!factory)
      return;
    // Passes on the original ws: or wss: URL; the twin served only to choose the factory.
    factory->CreateWebSocket(url, protocols, std::move(headers),
                             std::move(socket), std::move(client));
  }

 private:
  // May be null, so it is tested before it is run.
  WebSocketFactoryMaker make_web_socket_factory_;
  // Made on the first WebSocket of a document without an HTTP factory.
  mojo::Remote<network::mojom::URLLoaderFactory> web_socket_factory_;
  // Filled by the constructor alone; later calls only look entries up.
  std::map<std::string, mojo::Remote<network::mojom::URLLoaderFactory>>
      factories_;
};

}  // namespace

mojo::PendingRemote<network::mojom::URLLoaderFactory>
CreateSchemeURLLoaderFactory(
    ContentBrowserClient::NonNetworkURLLoaderFactoryMap factories,
    WebSocketFactoryMaker make_web_socket_factory) {
  return SelfDeletingURLLoaderFactory::Create<SchemeURLLoaderFactory>(
      std::move(factories), std::move(make_web_socket_factory));
}

// Validity comes first, since the scheme of an invalid URL means nothing.
int NetErrorForUnservedURL(const GURL& url) {
  if (!url.is_valid())
    return net::ERR_INVALID_URL;
  if (url.SchemeIsHTTPOrHTTPS() || url.SchemeIs("ws") || url.SchemeIs("wss"))
    return net::ERR_NOT_IMPLEMENTED;
  return net::ERR_UNKNOWN_URL_SCHEME;
}

}  // namespace content
