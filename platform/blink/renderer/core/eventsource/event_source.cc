/*
 * Keeps a server-sent event connection going for script. Create() checks the window and URL and
 * calls Connect(); the fetcher then reports the response, the data and the end, and the parser
 * turns the data into messages for listeners. The end of a stream leads to Reconnect(), which
 * waits and connects again with the last event id, while a hopeless answer leads to Fail().
 * `state_` is checked on entry to the callbacks and after events, because a listener may close the
 * source at any event.
 */
#include "blink/renderer/core/eventsource/event_source.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/single_thread_task_runner.h"
#include "base/time/time.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_per_isolate_data.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/url_resolver.h"
#include "blink/renderer/core/loader/frame_loader.h"
#include "blink/renderer/core/script/run_in_context.h"
#include "net/base/net_errors.h"
#include "url/origin.h"

namespace blink {

scoped_refptr<EventSource> EventSource::Create(scoped_refptr<LocalDOMWindow> window,
                                               int world_id,
                                               const std::string& url,
                                               const EventSourceInit& init,
                                               ExceptionState& es) {
  if (!window || !window->document() || !window->frame()) {
    es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                         "The document is not fully active.");
    return nullptr;
  }
  GURL parsed = ResolveURL(window->document()->BaseURL(), url);
  if (!parsed.is_valid()) {
    es.ThrowDOMException(DOMExceptionCode::kSyntaxError,
                         "Cannot open an EventSource to '" + url +
                             "'. The URL is invalid.");
    return nullptr;
  }
  scoped_refptr<EventSource> source(
      new EventSource(std::move(window), world_id, parsed, init.with_credentials));
  // The callback captures a raw pointer, since a counted one would let the hold keep the source
  // alive; the destructor detaches the hold in return.
  EventSource* raw = source.get();
  source->window_hold_ = WindowHold::Add(*source->window_, [raw] {
    raw->window_hold_ = nullptr;
    raw->CancelForWindow();
  });
  // Rooted before connecting, so the source survives even if script drops its reference at once.
  source->SetKeptAlive(true);
  source->Connect();
  return source;
}

EventSource::EventSource(scoped_refptr<LocalDOMWindow> window,
                         int world_id,
                         const GURL& url,
                         bool with_credentials)
    : window_(std::move(window)),
      world_id_(world_id),
      url_(url),
      with_credentials_(with_credentials),
      isolate_(v8::Isolate::GetCurrent()) {}

EventSource::~EventSource() {
  if (window_hold_)
    window_hold_->Detach();
  SetKeptAlive(false);
}

void EventSource::Connect() {
  LocalFrame* frame = window_->frame();
  ResourceFetcher* fetcher = frame ? frame->Loader().Fetcher() : nullptr;
  if (!fetcher) {
    // Failing through a task lets Create() return first, so script can still add its error
    // listener.
    base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE, base::BindOnce(
                       [](base::WeakPtr<EventSource> source) {
                         // Finish() does not invalidate `weak_factory_`, so a close() made in the
                         // meantime has to be noticed here.
                         if (source && source->state_ != kClosed)
                           source->Fail();
                       },
                       weak_factory_.GetWeakPtr()));
    return;
  }
  ResourceRequest request;
  request.url = url_;
  request.initiator = frame->origin();
  request.mode = RequestMode::kCors;
  request.credentials =
      with_credentials_ ? CredentialsMode::kInclude : CredentialsMode::kSameOrigin;
  request.headers.emplace_back("Accept", "text/event-stream");
  if (!last_event_id_.empty())
    request.headers.emplace_back("Last-Event-ID", last_event_id_);
  request.stream_body = true;
  // Both belong to a single connection; left over, they would make a failed retry look like a
  // stream that had opened.
  event_stream_ = false;
  parser_.reset();
  handle_ = fetcher->Fetch(request, this);
}

void EventSource::close() {
  if (state_ == kClosed)
    return;
  Finish();
}

void EventSource::DidReceiveResponse(const ResourceResponse& response) {
  if (state_ == kClosed)
    return;
  if (response.http_status_code != 200 || response.mime_type != "text/event-stream") {
    // Not an event stream: trying again would give the same.
    handle_.reset();
    Fail();
    return;
  }
  event_stream_ = true;
  // After redirects the last URL counts, so messages carry the origin that actually answered.
  const GURL& final_url = response.url_list.empty() ? response.url : response.url_list.back();
  origin_ = url::Origin::Create(final_url).Serialize();
  // The parser starts from the saved id, so messages without an id of their own still carry the
  // earlier one. Unretained is sound because this source owns the parser.
  parser_ = std::make_unique<EventSourceParser>(
      last_event_id_,
      base::BindRepeating(&EventSource::DispatchMessage, base::Unretained(this)),
      base::BindRepeating([](EventSource* source, uint64_t ms) { source->retry_ms_ = ms; },
                          base::Unretained(this)));
  state_ = kOpen;
  // An open listener may call close(), which gives up the root, so a local reference keeps the
  // object until the method returns.
  scoped_refptr<EventSource> protect(this);
  FireSimple("open");
}

void EventSource::DidReceiveData(std::string_view data) {
  if (state_ == kClosed || !parser_)
    return;
  scoped_refptr<EventSource> protect(this);
  // A listener may close the source meanwhile; the parser stays until the
  // next connection.
  parser_->Append(data);
  // Too much buffered data ends the source for good, with no new attempt.
  if (parser_ && parser_->overflowed() && state_ != kClosed)
    Fail();
}

void EventSource::DidFinishLoading(int net_error) {
  // Must be empty before Reconnect(), whose delayed task connects only when no handle is present.
  handle_.reset();
  if (state_ == kClosed)
    return;
  // Saved now because Connect() discards the parser before the next response.
  if (parser_)
    last_event_id_ = parser_->last_event_id();
  // A request the page may not make or read (CORS), one nothing serves or
  // an aborted one fails for good; a stream that ended or a network that
  // failed is tried again.
  static constexpr int kFutile[] = {net::ERR_FAILED, net::ERR_ABORTED,
                                    net::ERR_ACCESS_DENIED, net::ERR_NOT_IMPLEMENTED,
                                    net::ERR_UNKNOWN_URL_SCHEME, net::ERR_INVALID_URL};
  // The list matters only when no stream was accepted: ERR_ABORTED before the response ends the
  // source, but the same error after a good response leads to a retry.
  if (!event_stream_ && std::find(std::begin(kFutile), std::end(kFutile), net_error) !=
                            std::end(kFutile)) {
    Fail();
    return;
  }
  Reconnect();
}

void EventSource::Reconnect() {
  scoped_refptr<EventSource> protect(this);
  state_ = kConnecting;
  FireSimple("error");
  // The error listener may have closed the source, and then no retry is queued.
  if (state_ != kConnecting)
    return;
  // The stream can set the wait, so it is capped at INT32_MAX: the default 3000 gives three
  // seconds, while 5000000000 becomes 2147483647 ms, about 24.8 days.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostDelayedTask(
      FROM_HERE,
      base::BindOnce(
          [](base::WeakPtr<EventSource> source) {
            if (source && source->state_ == kConnecting && !source->handle_)
              source->Connect();
          },
          reconnect_factory_.GetWeakPtr()),
      base::Milliseconds(static_cast<int64_t>(std::min<uint64_t>(retry_ms_, INT32_MAX))));
}

void EventSource::Fail() {
  // Finish() gives up the root, so this reference is what keeps the source alive while its error
  // event is dispatched. Listeners already see it closed.
  scoped_refptr<EventSource> protect(this);
  Finish();
  FireSimple("error");
}

void EventSource::Finish() {
  state_ = kClosed;
  handle_.reset();
  // Drops a reconnect still waiting in the task queue.
  reconnect_factory_.InvalidateWeakPtrs();
  WindowHold::Release(*window_, window_hold_);
  SetKeptAlive(false);
}

// Does the work of Finish() except for releasing the window hold, which the callback set in
// Create() has already cleared.
void EventSource::CancelForWindow() {
  state_ = kClosed;
  handle_.reset();
  reconnect_factory_.InvalidateWeakPtrs();
  SetKeptAlive(false);
}

void EventSource::DispatchMessage(const EventSourceParser::Event& parsed) {
  // One chunk of data can hold several messages; once a listener closes the source, the rest are
  // dropped here.
  if (state_ == kClosed)
    return;
  LocalFrame* frame = window_->frame();
  ScriptState* script_state = frame ? frame->GetScriptState(world_id_) : nullptr;
  if (!script_state || !script_state->ContextIsValid())
    return;
  v8::Isolate* isolate = script_state->isolate();
  v8::HandleScope handle_scope(isolate);
  // The message's data is a V8 string, so it is made and stored with the context of the world that
  // created the source entered.
  RunInContext(script_state->context(), [&] {
    MessageEventInit init;
    init.origin = origin_;
    init.last_event_id = parsed.last_event_id;
    scoped_refptr<MessageEvent> event = MessageEvent::Create(parsed.type, std::move(init));
    event->data().Set(isolate, script_state->world(), bindings::V8String(isolate, parsed.data));
    event->SetTrusted(true);
    DispatchEvent(*event);
  });
}

void EventSource::FireSimple(const char* type) {
  scoped_refptr<Event> event = Event::Create(type, false, false);
  event->SetTrusted(true);
  DispatchEvent(*event);
}

// False can arrive more than once, from Finish() and later from the destructor.
void EventSource::SetKeptAlive(bool kept) {
  if (V8PerIsolateData* data = isolate_ ? V8PerIsolateData::From(isolate_) : nullptr)
    data->SetRoot(this, kept, &kept_alive_);
}

}  // namespace blink
