/*
 * Carries one page WebSocket over two mojo pipes: socket_ takes the page's messages and close
 * request to the network service, and receiver_ brings the service's events back to the client.
 * Connect comes first and binds both. Every way to end sets ended_ and is barred once it is set,
 * so the client hears at most one DidFail or DidClose.
 */
#include "content/renderer/web_socket_channel_impl.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/memory/weak_ptr.h"
#include "base/task/sequenced_task_runner.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"

namespace content {

namespace {

// The close code of a connection that ended without a close frame.
constexpr uint16_t kAbnormalClosure = 1006;

class WebSocketChannelImpl : public blink::WebSocketChannel,
                             public network::mojom::WebSocketClient {
 public:
  explicit WebSocketChannelImpl(blink::WebSocketChannelClient* client)
      : client_(client) {}
  WebSocketChannelImpl(const WebSocketChannelImpl&) = delete;
  WebSocketChannelImpl& operator=(const WebSocketChannelImpl&) = delete;
  ~WebSocketChannelImpl() override = default;

  void Connect(network::mojom::URLLoaderFactory* factory,
               const GURL& url,
               const std::vector<std::string>& protocols) {
    if (!factory) {
      FailSoon("The page has no network connection.");
      return;
    }
    // The handler below may hold an unretained pointer because receiver_ is a member: destroying
    // or resetting it drops the handler too.
    mojo::PendingRemote<network::mojom::WebSocketClient> client =
        receiver_.BindNewPipeAndPassRemote();
    // A service (or a factory without WebSockets) that drops the pipes
    // without a word broke the connection.
    receiver_.set_disconnect_handler(base::BindOnce(
        &WebSocketChannelImpl::OnFailed, base::Unretained(this),
        std::string("The connection was lost.")));
    factory->CreateWebSocket(url.spec(), protocols, {},
                             socket_.BindNewPipeAndPassReceiver(),
                             std::move(client));
  }

  // blink::WebSocketChannel:
  void Send(bool binary, std::string_view data) override {
    // Data sent after the end is dropped without a word to the client.
    if (!socket_.is_bound() || ended_)
      return;
    socket_->SendMessage(binary, std::vector<uint8_t>(data.begin(), data.end()));
  }

  void Close(uint16_t code, const std::string& reason) override {
    if (ended_)
      return;
    if (!socket_.is_bound()) {
      FailSoon("The WebSocket was closed before the connection was established.");
      return;
    }
    socket_->Close(code, reason);
  }

  // network::mojom::WebSocketClient:
  void OnConnected(const std::string& protocol,
                   const std::string& extensions) override {
    // A repeated report is ignored, so DidConnect runs at most once.
    if (ended_ || connected_)
      return;
    connected_ = true;
    client_->DidConnect(protocol, extensions);
  }

  // What the server answered is the browser's business, not the page's.
  void OnHandshakeResponse(
      int32_t status_code,
      const std::string& status_text,
      std::vector<network::mojom::HttpHeaderPtr> headers,
      const std::string& remote_ip) override {}

  void OnMessage(bool binary, const std::vector<uint8_t>& data) override {
    // Nothing comes before the connection nor after its end, whatever the
    // service says.
    if (ended_ || !connected_)
      return;
    client_->DidReceiveMessage(binary, std::string(data.begin(), data.end()));
  }

  void OnFailed(const std::string& message) override {
    if (ended_)
      return;
    // End comes before the client is told, so a client that calls Send or Close from inside
    // DidFail finds the channel already over.
    End();
    client_->DidFail(message);
  }

  // A clean close with code 1000 reaches the page as (true, 1000). Code 70000 becomes 1006 and is
  // never clean, even if was_clean is set. The range is checked on the 32-bit value because 70000
  // cut to 16 bits would be 4464, which looks like a valid code.
  void OnClosed(bool was_clean, int32_t code, const std::string& reason) override {
    if (ended_)
      return;
    End();
    // A code outside what a close frame carries is no code the page knows.
    const uint16_t page_code = code >= 1000 && code <= 4999
                                   ? static_cast<uint16_t>(code)
                                   : kAbnormalClosure;
    client_->DidClose(was_clean && page_code != kAbnormalClosure, page_code,
                      reason);
  }

 private:
  // Resetting receiver_ stops further events and the disconnect handler, and resetting socket_
  // closes the sending side. The flag stays set for good.
  void End() {
    ended_ = true;
    receiver_.reset();
    socket_.reset();
  }

  // Ends the channel at once but tells the client from a later task, because Connect runs before
  // CreateWebSocketChannel has returned the channel to its caller. The weak pointer cancels the
  // report if the channel is destroyed first.
  void FailSoon(const std::string& message) {
    if (ended_)
      return;
    End();
    base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE, base::BindOnce(
                       [](base::WeakPtr<WebSocketChannelImpl> self,
                          const std::string& message) {
                         if (self)
                           self->client_->DidFail(message);
                       },
                       weak_factory_.GetWeakPtr(), message));
  }

  // Not owned; it must outlive the channel, which calls it without a check.
  blink::WebSocketChannelClient* const client_;
  mojo::Remote<network::mojom::WebSocket> socket_;
  mojo::Receiver<network::mojom::WebSocketClient> receiver_{this};
  bool connected_ = false;
  bool ended_ = false;
  // Kept last so that it is destroyed first, which invalidates the weak pointers before other
  // members go.
  base::WeakPtrFactory<WebSocketChannelImpl> weak_factory_{this};
};

}  // namespace

std::unique_ptr<blink::WebSocketChannel> CreateWebSocketChannel(
    network::mojom::URLLoaderFactory* factory,
    const GURL& url,
    const std::vector<std::string>& protocols,
    blink::WebSocketChannelClient* client) {
  auto channel = std::make_unique<WebSocketChannelImpl>(client);
  channel->Connect(factory, url, protocols);
  return channel;
}

}  // namespace content
