#ifndef BLINK_RENDERER_CORE_EVENTSOURCE_EVENT_SOURCE_H_
#define BLINK_RENDERER_CORE_EVENTSOURCE_EVENT_SOURCE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "blink/renderer/core/events/event_target.h"
#include "blink/renderer/core/eventsource/event_source_parser.h"
#include "blink/renderer/platform/loader/fetch/resource_fetcher.h"
#include "url/gurl.h"
#include "v8.h"

namespace blink {

class ExceptionState;
class LocalDOMWindow;
class WindowHold;

struct EventSourceInit {
  bool with_credentials = false;
};

// Server-sent events over the frame's fetcher: a CORS request that takes
// cookies only with withCredentials, read as it arrives; the connection is
// made again after the stream ends or breaks (with the last id), but not
// after a response that is no event stream. While it is not closed it
// stays alive for script without a reference; the window's frame going
// ends it silently.
class EventSource final : public EventTarget, public FetchClient {
 public:
  enum State : uint16_t { kConnecting = 0, kOpen = 1, kClosed = 2 };
  // The wait before connecting again when the stream names none.
  static constexpr uint64_t kDefaultRetryMs = 3000;

  static scoped_refptr<EventSource> Create(scoped_refptr<LocalDOMWindow> window,
                                           int world_id,
                                           const std::string& url,
                                           const EventSourceInit& init,
                                           ExceptionState& es);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  std::string url() const { return url_.spec(); }
  bool withCredentials() const { return with_credentials_; }
  uint16_t readyState() const { return state_; }
  void close();

  // FetchClient
  void DidReceiveResponse(const ResourceResponse& response) override;
  void DidReceiveData(std::string_view data) override;
  void DidFinishLoading(int net_error) override;

  // The window's frame went: the stream ends without events.
  void CancelForWindow();

 private:

  EventSource(scoped_refptr<LocalDOMWindow> window, int world_id, const GURL& url,
              bool with_credentials);
  ~EventSource() override;
  void Connect();
  void Reconnect();
  // Ends for good, with an error event.
  void Fail();
  void Finish();
  void DispatchMessage(const EventSourceParser::Event& event);
  void FireSimple(const char* type);
  void SetKeptAlive(bool kept);

  scoped_refptr<LocalDOMWindow> window_;
  const int world_id_;
  const GURL url_;
  const bool with_credentials_;
  State state_ = kConnecting;
  uint64_t retry_ms_ = kDefaultRetryMs;
  std::string last_event_id_;
  // Of the response being read (after its redirects).
  std::string origin_;
  bool event_stream_ = false;
  std::unique_ptr<EventSourceParser> parser_;
  std::unique_ptr<FetchHandle> handle_;
  WindowHold* window_hold_ = nullptr;
  v8::Isolate* const isolate_;
  bool kept_alive_ = false;
  base::WeakPtrFactory<EventSource> reconnect_factory_{this};
  base::WeakPtrFactory<EventSource> weak_factory_{this};
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_EVENTSOURCE_EVENT_SOURCE_H_
