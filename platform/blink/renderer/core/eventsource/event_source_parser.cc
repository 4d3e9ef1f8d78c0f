/*
 * Turns the bytes of an event stream into callbacks. Append cuts its input into lines and keeps an
 * unfinished tail in line_ for the next call; ProcessLine files each line into the pending event,
 * and a blank line makes Dispatch send it. Retry times go out at once, without waiting for a blank
 * line. Once overflowed_ is set, Append returns without reading its input.
 */
#include "blink/renderer/core/eventsource/event_source_parser.h"

#include <utility>

namespace blink {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

}  // namespace

// The class declares id_buffer_ before last_event_id_, so the copy is made before the move empties
// the argument.
EventSourceParser::EventSourceParser(std::string last_event_id,
                                     EventCallback on_event,
                                     RetryCallback on_retry,
                                     size_t max_pending_bytes)
    : max_pending_bytes_(max_pending_bytes),
      on_event_(std::move(on_event)),
      on_retry_(std::move(on_retry)),
      id_buffer_(last_event_id),
      last_event_id_(std::move(last_event_id)) {}

void EventSourceParser::Append(std::string_view bytes) {
  if (overflowed_)
    return;
  if (!checked_bom_) {
    // The mark may itself come cut in pieces.
    line_.append(bytes);
    if (line_.size() < kBom.size() && kBom.substr(0, line_.size()) == line_)
      return;
    checked_bom_ = true;
    // The held bytes go through Append again as fresh input, from a local string because that call
    // writes to line_.
    std::string start;
    start.swap(line_);
    std::string_view rest(start);
    if (rest.substr(0, kBom.size()) == kBom)
      rest.remove_prefix(kBom.size());
    Append(rest);
    return;
  }
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (skip_lf_) {
      skip_lf_ = false;
      if (c == '\n') {
        start = i + 1;
        continue;
      }
    }
    if (c != '\n' && c != '\r')
      continue;
    line_.append(bytes.substr(start, i - start));
    start = i + 1;
    // In "a\r\nb" the CR ends the line and the LF after it is dropped; otherwise it would count as
    // a blank line and dispatch too early.
    skip_lf_ = c == '\r';
    std::string line;
    line.swap(line_);
    ProcessLine(line);
    if (data_.size() > max_pending_bytes_) {
      overflowed_ = true;
      return;
    }
  }
  line_.append(bytes.substr(start));
  if (line_.size() + data_.size() > max_pending_bytes_)
    overflowed_ = true;
}

void EventSourceParser::ProcessLine(std::string_view line) {
  if (line.empty()) {
    Dispatch();
    return;
  }
  if (line[0] == ':')
    return;
  std::string_view field = line;
  std::string_view value;
  const size_t colon = line.find(':');
  if (colon != std::string_view::npos) {
    field = line.substr(0, colon);
    value = line.substr(colon + 1);
    if (!value.empty() && value[0] == ' ')
      value.remove_prefix(1);
  }
  if (field == "event") {
    event_type_ = std::string(value);
  } else if (field == "data") {
    // A bare "data" line still adds its newline, so data_ is not empty and an event with empty
    // data goes out.
    data_.append(value);
    data_.push_back('\n');
  } else if (field == "id") {
    if (value.find('\0') == std::string_view::npos)
      id_buffer_ = std::string(value);
  } else if (field == "retry") {
    bool digits = !value.empty();
    uint64_t milliseconds = 0;
    // "250" builds up as 2, 25, 250. One bad character clears digits for the rest of the value,
    // and the whole line is then ignored.
    for (char c : value) {
      digits = digits && c >= '0' && c <= '9';
      // A number too large for a wait is no wait worth keeping.
      if (digits && milliseconds > (UINT64_MAX - 9) / 10)
        digits = false;
      if (digits)
        milliseconds = milliseconds * 10 + static_cast<uint64_t>(c - '0');
    }
    if (digits)
      on_retry_.Run(milliseconds);
  }
}

void EventSourceParser::Dispatch() {
  // Comes before the empty check, so an id without data still takes effect. id_buffer_ is not
  // cleared, which carries the id to later events.
  last_event_id_ = id_buffer_;
  if (data_.empty()) {
    event_type_.clear();
    return;
  }
  // Each data line added a newline; the last one goes, so "a\nb\n" is sent as "a\nb".
  data_.pop_back();
  Event event;
  event.type = event_type_.empty() ? "message" : event_type_;
  event.data = std::move(data_);
  event.last_event_id = last_event_id_;
  data_.clear();
  event_type_.clear();
  on_event_.Run(event);
}

}  // namespace blink
