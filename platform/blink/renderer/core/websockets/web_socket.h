#ifndef BLINK_RENDERER_CORE_WEBSOCKETS_WEB_SOCKET_H_
#define BLINK_RENDERER_CORE_WEBSOCKETS_WEB_SOCKET_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/events/event_target.h"
#include "blink/renderer/platform/network/web_socket_channel.h"
#include "url/gurl.h"
#include "v8.h"

namespace blink {

class ExceptionState;
class LocalDOMWindow;
class WindowHold;

struct CloseEventInit : EventInit {
  bool was_clean = false;
  uint16_t code = 0;
  std::string reason;
};

class CloseEvent final : public Event {
 public:
  static scoped_refptr<CloseEvent> Create(const std::string& type,
                                          const CloseEventInit& init);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  bool wasClean() const { return was_clean_; }
  uint16_t code() const { return code_; }
  const std::string& reason() const { return reason_; }

 private:
  CloseEvent(const std::string& type, const CloseEventInit& init);
  bool was_clean_;
  uint16_t code_;
  std::string reason_;
};

// A page's WebSocket over its frame's fetcher. While it is not closed it
// stays alive for script (its listeners keep hearing) without a
// reference; the window's frame going drops the connection silently.
class WebSocket final : public EventTarget, public WebSocketChannelClient {
 public:
  enum State : uint16_t { kConnecting = 0, kOpen = 1, kClosing = 2, kClosed = 3 };

  // `url` is resolved against the document's base URL; http: and https:
  // become ws: and wss:. Messages go to script in the world `world_id`.
  static scoped_refptr<WebSocket> Create(scoped_refptr<LocalDOMWindow> window,
                                         int world_id,
                                         const std::string& url,
                                         const std::vector<std::string>& protocols,
                                         ExceptionState& es);
  // The URL a WebSocket for `url` on a document at `base` connects to, or
  // an invalid one with `es` set (SyntaxError).
  static GURL ParseURL(const GURL& base, const std::string& url, ExceptionState& es);
  // Throws SyntaxError for a subprotocol list a handshake cannot carry.
  static void CheckProtocols(const std::vector<std::string>& protocols,
                             ExceptionState& es);
  // The close code and reason close() sends, checked; `code` as script
  // gave it (clamped to 0..65535 here), nothing for none.
  static std::optional<uint16_t> CheckClose(std::optional<double> code,
                                            const std::optional<std::string>& reason,
                                            ExceptionState& es);

  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  std::string url() const { return url_.spec(); }
  uint16_t readyState() const { return state_; }
  uint64_t bufferedAmount() const { return buffered_; }
  const std::string& extensions() const { return extensions_; }
  const std::string& protocol() const { return protocol_; }
  std::string binaryType() const { return binary_as_blob_ ? "blob" : "arraybuffer"; }
  // Other values are ignored, as for every enumeration attribute.
  void setBinaryType(const std::string& type);
  bool BinaryAsBlob() const { return binary_as_blob_; }

  // send(): `data` as bytes (a string already UTF-8).
  void Send(bool binary, std::string data, ExceptionState& es);
  void close(std::optional<double> code, const std::optional<std::string>& reason,
             ExceptionState& es);

  // WebSocketChannelClient
  void DidConnect(const std::string& protocol, const std::string& extensions) override;
  void DidReceiveMessage(bool binary, std::string data) override;
  void DidFail(const std::string& message) override;
  void DidClose(bool was_clean, uint16_t code, const std::string& reason) override;

  // The window's frame went: the connection ends without events.
  void CancelForWindow();

 private:
  WebSocket(scoped_refptr<LocalDOMWindow> window, int world_id, const GURL& url);
  ~WebSocket() override;
  void Connect(const std::vector<std::string>& protocols);
  // Closed: the connection and the holds on this object go.
  void Finish();
  void FireClose(bool was_clean, uint16_t code, const std::string& reason);
  void SetKeptAlive(bool kept);

  scoped_refptr<LocalDOMWindow> window_;
  const int world_id_;
  const GURL url_;
  State state_ = kConnecting;
  uint64_t buffered_ = 0;
  std::string protocol_;
  std::string extensions_;
  bool binary_as_blob_ = true;
  // close() before the connection was made: whatever the service says
  // next, the page sees a failed connection.
  bool closed_while_connecting_ = false;
  // Where the object is a root for script while it is kept alive.
  v8::Isolate* const isolate_;
  bool kept_alive_ = false;
  std::unique_ptr<WebSocketChannel> channel_;
  WindowHold* window_hold_ = nullptr;
  base::WeakPtrFactory<WebSocket> weak_factory_{this};
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_WEBSOCKETS_WEB_SOCKET_H_
