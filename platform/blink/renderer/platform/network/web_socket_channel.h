#ifndef BLINK_RENDERER_PLATFORM_NETWORK_WEB_SOCKET_CHANNEL_H_
#define BLINK_RENDERER_PLATFORM_NETWORK_WEB_SOCKET_CHANNEL_H_

// A page's WebSocket connection as the engine's host carries it (a
// renderer over the frame's URL loader factory; tests with fakes).

#include <cstdint>
#include <string>
#include <string_view>

namespace blink {

// Hears one connection. The calls come from tasks of their own, never from
// inside ResourceFetcher::ConnectWebSocket or a channel's methods: at most
// one DidConnect, then messages, then exactly one of DidFail or DidClose,
// last. A client may destroy its channel from inside any of them.
class WebSocketChannelClient {
 public:
  virtual ~WebSocketChannelClient() = default;
  virtual void DidConnect(const std::string& protocol,
                          const std::string& extensions) = 0;
  virtual void DidReceiveMessage(bool binary, std::string data) = 0;
  // The connection could not be made or broke.
  virtual void DidFail(const std::string& message) = 0;
  // `code` 1005 when the close frame had none, 1006 when there was none.
  virtual void DidClose(bool was_clean,
                        uint16_t code,
                        const std::string& reason) = 0;
};

// One connection; destroying it drops the connection without a word to its
// client.
class WebSocketChannel {
 public:
  virtual ~WebSocketChannel() = default;
  virtual void Send(bool binary, std::string_view data) = 0;
  // `code` 0 closes without a code (and so without a reason). Before the
  // connection is made, gives up on it (DidFail follows).
  virtual void Close(uint16_t code, const std::string& reason) = 0;
};

}  // namespace blink

#endif  // BLINK_RENDERER_PLATFORM_NETWORK_WEB_SOCKET_CHANNEL_H_
