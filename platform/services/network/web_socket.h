#ifndef SERVICES_NETWORK_WEB_SOCKET_H_
#define SERVICES_NETWORK_WEB_SOCKET_H_

#include <libsoup/soup.h>

#include <optional>
#include <string>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "services/network/public/mojom/url_loader.mojom.h"
#include "url/gurl.h"
#include "url/origin.h"

namespace network {

class NetworkContext;

// Why a WebSocket may not be opened to `url` from `origin` (null for the
// browser's own), or nothing when it may: only ws: and wss:, and no ws:
// from a secure page unless it allows insecure content.
std::optional<std::string> WebSocketUrlError(
    const GURL& url,
    const std::optional<url::Origin>& origin,
    bool allow_insecure_content);

// One connection on the context's session, so the partition's cookies go
// with the handshake and its TLS rules apply (a certificate the system does
// not trust fails it). Owned by its context, ended by the page's pipe
// closing or by the connection's end.
class WebSocket : public mojom::WebSocket {
 public:
  WebSocket(NetworkContext* context,
            mojo::PendingReceiver<mojom::WebSocket> receiver,
            mojo::PendingRemote<mojom::WebSocketClient> client);
  WebSocket(const WebSocket&) = delete;
  WebSocket& operator=(const WebSocket&) = delete;
  ~WebSocket() override;

  void Connect(const GURL& url,
               const std::optional<url::Origin>& origin,
               const std::vector<std::string>& protocols,
               std::vector<mojom::HttpHeaderPtr> headers = {});
  // Fails at once, before any connection.
  void Fail(const std::string& message);

  // mojom::WebSocket:
  void SendMessage(bool binary, const std::vector<uint8_t>& data) override;
  void Close(int32_t code, const std::string& reason) override;

 private:
  void OnConnected(GObject* source, GAsyncResult* result);
  // Tells the client what the server answered, when it answered.
  void ReportHandshakeResponse();
  static void OnMessage(SoupWebsocketConnection* connection,
                        gint type,
                        GBytes* message,
                        gpointer data);
  static void OnError(SoupWebsocketConnection* connection,
                      GError* error,
                      gpointer data);
  static void OnClosed(SoupWebsocketConnection* connection, gpointer data);
  // Tells the context to drop this socket, later.
  void Finish();

  NetworkContext* const context_;
  mojo::Receiver<mojom::WebSocket> receiver_;
  mojo::Remote<mojom::WebSocketClient> client_;
  SoupMessage* message_ = nullptr;
  SoupWebsocketConnection* connection_ = nullptr;
  std::string error_;
  bool done_ = false;
  base::WeakPtrFactory<WebSocket> weak_factory_{this};
};

}  // namespace network

#endif  // SERVICES_NETWORK_WEB_SOCKET_H_
