#ifndef BLINK_RENDERER_CORE_EVENTSOURCE_EVENT_SOURCE_PARSER_H_
#define BLINK_RENDERER_CORE_EVENTSOURCE_EVENT_SOURCE_PARSER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/functional/callback.h"

namespace blink {

// Reads a text/event-stream as it arrives, in chunks cut anywhere (inside a
// line ending or a character too): lines end with CRLF, LF or CR; a
// leading byte order mark goes; "field: value" lines fill the event, blank
// lines dispatch it. Text stays UTF-8 bytes; the page decodes it.
class EventSourceParser {
 public:
  struct Event {
    std::string type;  // "message" when the stream named none
    std::string data;
    std::string last_event_id;
  };
  using EventCallback = base::RepeatingCallback<void(const Event&)>;
  using RetryCallback = base::RepeatingCallback<void(uint64_t milliseconds)>;

  // A server cannot make the renderer hold what it likes.
  static constexpr size_t kMaxPendingBytes = 64u << 20;

  // `last_event_id` is the id a reconnection starts with.
  EventSourceParser(std::string last_event_id,
                    EventCallback on_event,
                    RetryCallback on_retry,
                    size_t max_pending_bytes = kMaxPendingBytes);
  EventSourceParser(const EventSourceParser&) = delete;
  EventSourceParser& operator=(const EventSourceParser&) = delete;

  // Callbacks run from inside; the parser must outlive them.
  void Append(std::string_view bytes);

  // The line or event not yet ended grew past the bound: the stream
  // should end. Nothing more is read.
  bool overflowed() const { return overflowed_; }

  // The id of the last dispatch (a blank line), what a reconnection sends.
  const std::string& last_event_id() const { return last_event_id_; }

 private:
  void ProcessLine(std::string_view line);
  void Dispatch();

  const size_t max_pending_bytes_;
  bool overflowed_ = false;
  EventCallback on_event_;
  RetryCallback on_retry_;
  std::string line_;
  bool checked_bom_ = false;
  // The previous chunk ended with CR: an LF starting this one belongs to it.
  bool skip_lf_ = false;
  std::string event_type_;
  std::string data_;
  std::string id_buffer_;
  std::string last_event_id_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_EVENTSOURCE_EVENT_SOURCE_PARSER_H_
