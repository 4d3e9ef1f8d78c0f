/*
 * Runs a page's WebSocket from URL checks to the final close event. Create validates everything
 * before it builds the object, then Connect opens a channel through the frame's fetcher, ties the
 * socket to its window and keeps it alive for script. The channel reports back through the Did...
 * methods, each of which tests the state first, so that late reports are dropped. A connection
 * ends either through Finish, followed by events, or through CancelForWindow, which fires none.
 * Listeners may drop the last reference, so the methods that dispatch for the channel hold one of
 * their own.
 */
#include "blink/renderer/core/websockets/web_socket.h"

#include <cmath>
#include <set>
#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/single_thread_task_runner.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_per_isolate_data.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/fileapi/blob.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/url_resolver.h"
#include "blink/renderer/core/loader/frame_loader.h"
#include "blink/renderer/core/script/run_in_context.h"
#include "blink/renderer/platform/loader/fetch/resource_fetcher.h"
#include "url/origin.h"

namespace blink {

namespace {

// The WebSocket protocol reserves this code for reporting a connection that ended without a close
// frame; it is not sent on the wire. CheckClose refuses it from script.
constexpr uint16_t kAbnormalClosure = 1006;
// What a close frame leaves for the reason after its code.
constexpr size_t kMaxReasonBytes = 123;

// Accepts the token characters of HTTP. Separators are left out, so "chat.v1" passes but "chat/1"
// and "a,b" do not; a comma would read as two entries in the handshake header.
bool IsTokenChar(char c) {
  if (c >= '0' && c <= '9')
    return true;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
    return true;
  // Going through a string_view leaves out the literal's closing NUL, which a loop over the array
  // itself would accept.
  for (char allowed : std::string_view("!#$%&'*+-.^_`|~")) {
    if (c == allowed)
      return true;
  }
  return false;
}

}  // namespace

CloseEvent::CloseEvent(const std::string& type, const CloseEventInit& init)
    : Event(type, init),
      was_clean_(init.was_clean),
      code_(init.code),
      reason_(init.reason) {}

scoped_refptr<CloseEvent> CloseEvent::Create(const std::string& type,
                                             const CloseEventInit& init) {
  return scoped_refptr<CloseEvent>(new CloseEvent(type, init));
}

// On failure the result is an empty URL and `es` is set, so callers test `es` before using it.
GURL WebSocket::ParseURL(const GURL& base, const std::string& url, ExceptionState& es) {
  GURL parsed = ResolveURL(base, url);
  if (!parsed.is_valid()) {
    es.ThrowDOMException(DOMExceptionCode::kSyntaxError,
                         "The URL '" + url + "' is invalid.");
    return GURL();
  }
  if (parsed.SchemeIs("http") || parsed.SchemeIs("https")) {
    const std::string& spec = parsed.spec();
    parsed = GURL((parsed.SchemeIs("https") ? "wss" : "ws") +
                  spec.substr(parsed.scheme_piece().size()));
  }
  if (!parsed.SchemeIs("ws") && !parsed.SchemeIs("wss")) {
    es.ThrowDOMException(DOMExceptionCode::kSyntaxError,
                         "The URL's scheme must be either 'http', 'https', "
                         "'ws', or 'wss'. '" +
                             parsed.scheme() + "' is not allowed.");
    return GURL();
  }
  if (parsed.has_ref()) {
    es.ThrowDOMException(DOMExceptionCode::kSyntaxError,
                         "The URL contains a fragment identifier ('" +
                             parsed.ref() +
                             "'). Fragment identifiers are not allowed in "
                             "WebSocket URLs.");
    return GURL();
  }
  return parsed;
}

void WebSocket::CheckProtocols(const std::vector<std::string>& protocols,
                               ExceptionState& es) {
  std::set<std::string> seen;
  for (const std::string& protocol : protocols) {
    // Starting from non-empty makes "" fail, as the loop over its characters would not. An empty
    // list of protocols is accepted.
    bool token = !protocol.empty();
    for (char c : protocol)
      token = token && IsTokenChar(c);
    if (!token) {
      es.ThrowDOMException(DOMExceptionCode::kSyntaxError,
                           "The subprotocol '" + protocol + "' is invalid.");
      return;
    }
    // The insertion fails for a name already seen. The comparison is exact, so "chat" and "Chat"
    // may stand together.
    if (!seen.insert(protocol).second) {
      es.ThrowDOMException(DOMExceptionCode::kSyntaxError,
                           "The subprotocol '" + protocol + "' is duplicated.");
      return;
    }
  }
}

// An empty result means either that no code was given or that a check failed; only `es` tells them
// apart.
std::optional<uint16_t> WebSocket::CheckClose(std::optional<double> code,
                                              const std::optional<std::string>& reason,
                                              ExceptionState& es) {
  std::optional<uint16_t> clamped;
  if (code) {
    // The web's [Clamp] unsigned short: NaN is 0, halves go to even.
    double value = std::isnan(*code) ? 0 : std::nearbyint(std::clamp(*code, 0.0, 65535.0));
    // The value is whole and within range by now, so the cast loses nothing. Rounding comes before
    // the range test: 2999.5 becomes 3000 and passes, 4999.5 becomes 5000 and is refused.
    clamped = static_cast<uint16_t>(value);
    if (*clamped != 1000 && (*clamped < 3000 || *clamped > 4999)) {
      es.ThrowDOMException(DOMExceptionCode::kInvalidAccessError,
                           "The close code must be either 1000, or between "
                           "3000 and 4999. " +
                               std::to_string(*clamped) + " is neither.");
      return std::nullopt;
    }
  }
  // The limit counts bytes, not characters: 62 letters of two bytes each make 124 and are too
  // many. It applies even when no code is given.
  if (reason && reason->size() > kMaxReasonBytes) {
    es.ThrowDOMException(DOMExceptionCode::kSyntaxError,
                         "The close reason must not be greater than " +
                             std::to_string(kMaxReasonBytes) + " UTF-8 bytes.");
    return std::nullopt;
  }
  return clamped;
}

scoped_refptr<WebSocket> WebSocket::Create(scoped_refptr<LocalDOMWindow> window,
                                           int world_id,
                                           const std::string& url,
                                           const std::vector<std::string>& protocols,
                                           ExceptionState& es) {
  // The document supplies the base URL and the frame supplies the origin below, so both must
  // exist.
  if (!window || !window->document() || !window->frame()) {
    es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                         "The document is not fully active.");
    return nullptr;
  }
  GURL parsed = ParseURL(window->document()->BaseURL(), url, es);
  if (es.HadException())
    return nullptr;
  // Mixed content: a page that came over TLS does not talk in the clear.
  if (parsed.SchemeIs("ws") && window->frame()->origin().scheme() == "https") {
    es.ThrowDOMException(DOMExceptionCode::kSecurityError,
                         "An insecure WebSocket connection may not be "
                         "initiated from a page loaded over HTTPS.");
    return nullptr;
  }
  CheckProtocols(protocols, es);
  if (es.HadException())
    return nullptr;
  // Nothing has been opened or registered up to here, so the earlier returns need no cleanup. The
  // local reference holds the socket while Connect hands out its address.
  scoped_refptr<WebSocket> socket(new WebSocket(std::move(window), world_id, parsed));
  socket->Connect(protocols);
  return socket;
}

WebSocket::WebSocket(scoped_refptr<LocalDOMWindow> window, int world_id, const GURL& url)
    : window_(std::move(window)),
      world_id_(world_id),
      url_(url),
      isolate_(v8::Isolate::GetCurrent()) {}

// The hold's callback captures this object, so it must be detached before the memory goes.
WebSocket::~WebSocket() {
  if (window_hold_)
    window_hold_->Detach();
  SetKeptAlive(false);
}

void WebSocket::Connect(const std::vector<std::string>& protocols) {
  LocalFrame* frame = window_->frame();
  ResourceFetcher* fetcher = frame ? frame->Loader().Fetcher() : nullptr;
  if (fetcher)
    channel_ = fetcher->ConnectWebSocket(url_, protocols, this);
  // The callback clears the pointer first, so that the destructor does not call Detach on a hold
  // that has already fired.
  window_hold_ = WindowHold::Add(*window_, [this] {
    window_hold_ = nullptr;
    CancelForWindow();
  });
  SetKeptAlive(true);
  if (!channel_) {
    // Nothing to connect through: the connection fails, later, as any.
    base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE, base::BindOnce(
                       [](base::WeakPtr<WebSocket> socket) {
                         // By the time this runs the socket may be destroyed or cancelled. One
                         // that script has closed meanwhile is in kClosing and still gets its
                         // error and close events from here, as no channel exists to report them.
                         if (socket && socket->state_ != kClosed)
                           socket->DidFail("The page cannot open WebSockets.");
                       },
                       weak_factory_.GetWeakPtr()));
  }
}

// The setting is read when a message is delivered, so a change also applies to messages already on
// their way.
void WebSocket::setBinaryType(const std::string& type) {
  if (type == "blob")
    binary_as_blob_ = true;
  else if (type == "arraybuffer")
    binary_as_blob_ = false;
}

// Throws only while connecting. Once closing has begun the data is dropped without an error, and
// only the byte count grows.
void WebSocket::Send(bool binary, std::string data, ExceptionState& es) {
  if (state_ == kConnecting) {
    es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                         "Still in CONNECTING state.");
    return;
  }
  // What is sent after the closing began counts as buffered for good.
  buffered_ += data.size();
  if (state_ != kOpen || !channel_)
    return;
  const uint64_t size = data.size();
  channel_->Send(binary, data);
  // Handed to the network once this task is over.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](base::WeakPtr<WebSocket> socket, uint64_t size) {
                       // If closing began before this task ran, the bytes stay counted. The
                       // std::min keeps the unsigned count from wrapping below zero. Sends of 10
                       // and 5 bytes in one task show 15 until it ends, then fall to 0.
                       if (socket && socket->state_ == kOpen)
                         socket->buffered_ -= std::min(size, socket->buffered_);
                     },
                     weak_factory_.GetWeakPtr(), size));
}

void WebSocket::close(std::optional<double> code,
                      const std::optional<std::string>& reason,
                      ExceptionState& es) {
  // Arguments are checked before the state, so a bad code throws even on a socket that is already
  // closed.
  std::optional<uint16_t> checked = CheckClose(code, reason, es);
  if (es.HadException())
    return;
  if (state_ == kClosing || state_ == kClosed)
    return;
  if (state_ == kConnecting)
    closed_while_connecting_ = true;
  // No event is fired here; script hears of the end when the channel reports it or, without a
  // channel, from the task Connect posted.
  state_ = kClosing;
  // Without a code the channel gets 0 and an empty reason. A real code cannot be 0, as CheckClose
  // refuses it.
  if (channel_)
    channel_->Close(checked.value_or(0), checked ? reason.value_or("") : "");
}

// If close() came first the state is already kClosing, so a handshake that still succeeds fires no
// "open".
void WebSocket::DidConnect(const std::string& protocol, const std::string& extensions) {
  if (state_ != kConnecting)
    return;
  // Set before the event is dispatched, so that an "open" listener can send at once.
  state_ = kOpen;
  protocol_ = protocol;
  extensions_ = extensions;
  scoped_refptr<WebSocket> protect(this);
  scoped_refptr<Event> event = Event::Create("open", false, false);
  event->SetTrusted(true);
  DispatchEvent(*event);
}

// Messages that arrive after close() was called are dropped, as the state is then no longer kOpen.
void WebSocket::DidReceiveMessage(bool binary, std::string data) {
  if (state_ != kOpen)
    return;
  // The script state is looked up for each message, because the frame or its context may have gone
  // since the socket was opened.
  LocalFrame* frame = window_->frame();
  ScriptState* script_state = frame ? frame->GetScriptState(world_id_) : nullptr;
  if (!script_state || !script_state->ContextIsValid())
    return;
  scoped_refptr<WebSocket> protect(this);
  v8::Isolate* isolate = script_state->isolate();
  v8::HandleScope handle_scope(isolate);
  RunInContext(script_state->context(), [&] {
    MessageEventInit init;
    init.origin = url::Origin::Create(url_).Serialize();
    scoped_refptr<MessageEvent> event = MessageEvent::Create("message", std::move(init));
    v8::Local<v8::Value> value;
    if (!binary) {
      value = bindings::V8String(isolate, data);
    } else if (binary_as_blob_) {
      value = bindings::ToV8(isolate, Blob::Create(std::move(data), ""));
    } else {
      v8::Local<v8::ArrayBuffer> buffer = v8::ArrayBuffer::New(isolate, data.size());
      // An empty message may leave either pointer null, which memcpy does not allow even for zero
      // bytes.
      if (!data.empty())
        memcpy(buffer->Data(), data.data(), data.size());
      value = buffer;
    }
    event->data().Set(isolate, script_state->world(), value);
    event->SetTrusted(true);
    DispatchEvent(*event);
  });
}

// Script sees an "error" event and then a "close" event with 1006 and an empty reason. Finish runs
// first, so both listeners read readyState 3 and DidFail or DidClose called again does nothing.
void WebSocket::DidFail(const std::string& message) {
  if (state_ == kClosed)
    return;
  scoped_refptr<WebSocket> protect(this);
  Finish();
  scoped_refptr<Event> error = Event::Create("error", false, false);
  error->SetTrusted(true);
  DispatchEvent(*error);
  FireClose(false, kAbnormalClosure, "");
}

void WebSocket::DidClose(bool was_clean, uint16_t code, const std::string& reason) {
  if (state_ == kClosed)
    return;
  // Even a clean close with code 1000 is turned into a failure here, so script gets "error"
  // followed by 1006.
  if (closed_while_connecting_) {
    DidFail("The WebSocket was closed before the connection was established.");
    return;
  }
  scoped_refptr<WebSocket> protect(this);
  Finish();
  FireClose(was_clean, code, reason);
}

// With the state at kClosed, later channel reports and tasks already posted return without firing
// anything.
void WebSocket::CancelForWindow() {
  state_ = kClosed;
  channel_.reset();
  SetKeptAlive(false);
}

void WebSocket::Finish() {
  state_ = kClosed;
  // The channel may be what is calling: it goes after this task.
  if (channel_) {
    // The move leaves channel_ null at once, so a send() or close() made from a listener does not
    // reach the old channel.
    base::SingleThreadTaskRunner::GetCurrentDefault()->DeleteSoon(
        FROM_HERE, std::move(channel_));
  }
  WindowHold::Release(*window_, window_hold_);
  SetKeptAlive(false);
}

// Callers run Finish first and hold a reference, since a listener may let go of the socket.
void WebSocket::FireClose(bool was_clean, uint16_t code, const std::string& reason) {
  CloseEventInit init;
  init.was_clean = was_clean;
  init.code = code;
  init.reason = reason;
  scoped_refptr<CloseEvent> event = CloseEvent::Create("close", init);
  event->SetTrusted(true);
  DispatchEvent(*event);
}

// Does nothing without an isolate or its data. The destructor passes false again after Finish or
// CancelForWindow has done so; kept_alive_ is handed over by address along with each request.
void WebSocket::SetKeptAlive(bool kept) {
  if (V8PerIsolateData* data = isolate_ ? V8PerIsolateData::From(isolate_) : nullptr)
    data->SetRoot(this, kept, &kept_alive_);
}

}  // namespace blink
