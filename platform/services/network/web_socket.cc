#include "services/network/web_socket.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/sequenced_task_runner.h"
#include "services/network/network_context.h"
#include "services/network/public/cpp/http_header.h"

namespace network {

namespace {

// The largest message a page is handed.
constexpr guint64 kMaxMessageBytes = 64u << 20;

}  // namespace

std::optional<std::string> WebSocketUrlError(
    const GURL& url,
    const std::optional<url::Origin>& origin,
    bool allow_insecure_content) {
  if (!url.is_valid())
    return "The URL is not valid.";
  if (!url.SchemeIs("ws") && !url.SchemeIs("wss"))
    return "The URL's scheme must be 'ws' or 'wss'.";
  if (url.has_ref())
    return "The URL contains a fragment identifier.";
  if (url.SchemeIs("ws") && origin && origin->scheme() == "https" &&
      !allow_insecure_content) {
    return "An insecure WebSocket connection may not be made from a page "
           "loaded over HTTPS.";
  }
  return std::nullopt;
}

WebSocket::WebSocket(NetworkContext* context,
                     mojo::PendingReceiver<mojom::WebSocket> receiver,
                     mojo::PendingRemote<mojom::WebSocketClient> client)
    : context_(context),
      receiver_(this, std::move(receiver)),
      client_(std::move(client)) {
  // Either end going away ends the connection.
  receiver_.set_disconnect_handler(
      base::BindOnce(&WebSocket::Finish, base::Unretained(this)));
  client_.set_disconnect_handler(
      base::BindOnce(&WebSocket::Finish, base::Unretained(this)));
}

WebSocket::~WebSocket() {
  // A handshake under way is not cancelled (libsoup leaves the server's
  // end open when one is cancelled after the server answered): it finishes
  // into the callback, which closes what it made.
  if (connection_) {
    g_signal_handlers_disconnect_by_data(connection_, this);
    if (soup_websocket_connection_get_state(connection_) ==
        SOUP_WEBSOCKET_STATE_OPEN) {
      soup_websocket_connection_close(connection_,
                                      SOUP_WEBSOCKET_CLOSE_GOING_AWAY, nullptr);
    }
    g_object_unref(connection_);
  }
  if (message_) {
    // The handshake may outlive this object.
    g_signal_handlers_disconnect_by_data(message_, this);
    g_object_unref(message_);
  }
}

void WebSocket::Connect(const GURL& url,
                        const std::optional<url::Origin>& origin,
                        const std::vector<std::string>& protocols,
                        std::vector<mojom::HttpHeaderPtr> headers) {
  // libsoup takes http(s) URLs for the handshake.
  // "ws..." becomes "http..." and "wss..." "https...".
  const std::string http_url = "http" + url.spec().substr(2);
  message_ = soup_message_new("GET", http_url.c_str());
  if (!message_) {
    Fail("The URL is not valid.");
    return;
  }
  // A certificate the application accepted for the host (through its
  // page's loads) is good for the host's sockets too; any other failing
  // one fails the handshake.
  g_signal_connect(
      message_, "accept-certificate",
      G_CALLBACK(+[](SoupMessage* message, GTlsCertificate* certificate,
                     GTlsCertificateFlags errors, gpointer data) -> gboolean {
        auto* socket = static_cast<WebSocket*>(data);
        GByteArray* der = nullptr;
        g_object_get(certificate, "certificate", &der, nullptr);
        std::vector<uint8_t> bytes;
        if (der) {
          bytes.assign(der->data, der->data + der->len);
          g_byte_array_unref(der);
        }
        GUri* uri = soup_message_get_uri(message);
        const char* host = uri ? g_uri_get_host(uri) : nullptr;
        return host && socket->context_->IsCertificateAccepted(host, bytes);
      }),
      this);
  SoupMessageHeaders* request_headers = soup_message_get_request_headers(message_);
  for (const mojom::HttpHeaderPtr& header : headers) {
    soup_message_headers_replace(request_headers, header->name.c_str(),
                                 header->value.c_str());
  }
  std::vector<char*> protocol_list;
  for (const std::string& protocol : protocols)
    protocol_list.push_back(const_cast<char*>(protocol.c_str()));
  protocol_list.push_back(nullptr);
  const std::string origin_string =
      origin && !origin->opaque() ? origin->Serialize() : "null";
  soup_session_websocket_connect_async(
      context_->session(), message_, origin ? origin_string.c_str() : nullptr,
      protocols.empty() ? nullptr : protocol_list.data(), G_PRIORITY_DEFAULT,
      nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* weak = static_cast<base::WeakPtr<WebSocket>*>(data);
        if (*weak)
          (*weak)->OnConnected(source, result);
        else {
          GError* error = nullptr;
          SoupWebsocketConnection* connection =
              soup_session_websocket_connect_finish(SOUP_SESSION(source),
                                                    result, &error);
          if (connection) {
            // Made after the page gave up on it: the server is told at once
            // instead of keeping a connection nobody reads. The connection
            // lives until its closing handshake is over.
            if (soup_websocket_connection_get_state(connection) ==
                SOUP_WEBSOCKET_STATE_OPEN) {
              g_signal_connect(connection, "closed",
                               G_CALLBACK(+[](SoupWebsocketConnection* closed,
                                              gpointer) {
                                 g_object_unref(closed);
                               }),
                               nullptr);
              soup_websocket_connection_close(
                  connection, SOUP_WEBSOCKET_CLOSE_GOING_AWAY, nullptr);
            } else {
              g_object_unref(connection);
            }
          }
          if (error)
            g_error_free(error);
        }
        delete weak;
      },
      new base::WeakPtr<WebSocket>(weak_factory_.GetWeakPtr()));
}

void WebSocket::Fail(const std::string& message) {
  if (done_)
    return;
  client_->OnFailed(message);
  Finish();
}

void WebSocket::OnConnected(GObject* source, GAsyncResult* result) {
  GError* error = nullptr;
  connection_ = soup_session_websocket_connect_finish(SOUP_SESSION(source),
                                                      result, &error);
  if (!connection_) {
    std::string text = error ? error->message : "The handshake failed.";
    if (error)
      g_error_free(error);
    ReportHandshakeResponse();
    Fail(text);
    return;
  }
  ReportHandshakeResponse();
  // libsoup's own limit (128 KiB) would end connections over messages a
  // page may well receive; the bound left keeps a server from making the
  // renderer hold what it likes.
  soup_websocket_connection_set_max_incoming_payload_size(connection_,
                                                          kMaxMessageBytes);
  g_signal_connect(connection_, "message", G_CALLBACK(&WebSocket::OnMessage),
                   this);
  g_signal_connect(connection_, "error", G_CALLBACK(&WebSocket::OnError), this);
  g_signal_connect(connection_, "closed", G_CALLBACK(&WebSocket::OnClosed),
                   this);
  const char* protocol = soup_websocket_connection_get_protocol(connection_);
  const char* extensions = soup_message_headers_get_one(
      soup_message_get_response_headers(message_), "Sec-WebSocket-Extensions");
  client_->OnConnected(protocol ? protocol : "", extensions ? extensions : "");
}

void WebSocket::ReportHandshakeResponse() {
  const guint status = soup_message_get_status(message_);
  if (!status || done_)
    return;
  std::vector<mojom::HttpHeaderPtr> headers;
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter,
                                 soup_message_get_response_headers(message_));
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value)) {
    headers.push_back(MakeHttpHeader(name, value));
  }
  const char* reason = soup_message_get_reason_phrase(message_);
  std::string remote_ip;
  GSocketAddress* remote = soup_message_get_remote_address(message_);
  if (remote && G_IS_INET_SOCKET_ADDRESS(remote)) {
    gchar* text = g_inet_address_to_string(
        g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(remote)));
    if (text) remote_ip = text;
    g_free(text);
  }
  client_->OnHandshakeResponse(static_cast<int32_t>(status),
                               reason ? reason : "", std::move(headers),
                               remote_ip);
}

void WebSocket::SendMessage(bool binary, const std::vector<uint8_t>& data) {
  if (!connection_ || soup_websocket_connection_get_state(connection_) !=
                          SOUP_WEBSOCKET_STATE_OPEN) {
    return;
  }
  GBytes* bytes = g_bytes_new(data.data(), data.size());
  soup_websocket_connection_send_message(
      connection_,
      binary ? SOUP_WEBSOCKET_DATA_BINARY : SOUP_WEBSOCKET_DATA_TEXT, bytes);
  g_bytes_unref(bytes);
}

void WebSocket::Close(int32_t code, const std::string& reason) {
  if (!connection_) {
    // Closing before the handshake ends gives up on the connection.
    Fail("The WebSocket was closed before the connection was established.");
    return;
  }
  if (soup_websocket_connection_get_state(connection_) !=
      SOUP_WEBSOCKET_STATE_OPEN) {
    return;
  }
  // A page's code is 1000 or 3000-4999; anything else (none, or a forged
  // message) becomes no code at all rather than a protocol violation on the
  // wire. libsoup sends a close frame without a body only for "no status";
  // a code of 0 would go out as the invalid code 0.
  const bool valid = code == 1000 || (code >= 3000 && code <= 4999);
  soup_websocket_connection_close(
      connection_,
      static_cast<gushort>(valid ? code : SOUP_WEBSOCKET_CLOSE_NO_STATUS),
      valid && !reason.empty() && reason.size() <= 123 ? reason.c_str()
                                                       : nullptr);
}

// static
void WebSocket::OnMessage(SoupWebsocketConnection* connection,
                          gint type,
                          GBytes* message,
                          gpointer data) {
  auto* self = static_cast<WebSocket*>(data);
  gsize size = 0;
  const auto* bytes =
      static_cast<const uint8_t*>(g_bytes_get_data(message, &size));
  self->client_->OnMessage(type == SOUP_WEBSOCKET_DATA_BINARY,
                           std::vector<uint8_t>(bytes, bytes + size));
}

// static
void WebSocket::OnError(SoupWebsocketConnection* connection,
                        GError* error,
                        gpointer data) {
  auto* self = static_cast<WebSocket*>(data);
  if (self->error_.empty())
    self->error_ = error && error->message ? error->message : "Network error.";
}

// static
void WebSocket::OnClosed(SoupWebsocketConnection* connection, gpointer data) {
  auto* self = static_cast<WebSocket*>(data);
  if (self->done_)
    return;
  const int code = soup_websocket_connection_get_close_code(connection);
  const char* reason = soup_websocket_connection_get_close_data(connection);
  // No close frame from the server (code 0) or a broken connection is not
  // a clean close.
  const bool clean = self->error_.empty() && code != 0 &&
                     code != SOUP_WEBSOCKET_CLOSE_ABNORMAL;
  if (!self->error_.empty() && code == 0) {
    self->Fail(self->error_);
    return;
  }
  self->client_->OnClosed(clean, code ? code : SOUP_WEBSOCKET_CLOSE_ABNORMAL,
                          reason ? reason : "");
  self->Finish();
}

void WebSocket::Finish() {
  if (done_)
    return;
  done_ = true;
  // Later, not from inside a signal or the pipe's own dispatch.
  base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](base::WeakPtr<WebSocket> self) {
                       if (self)
                         self->context_->RemoveWebSocket(self.get());
                     },
                     weak_factory_.GetWeakPtr()));
}

}  // namespace network
