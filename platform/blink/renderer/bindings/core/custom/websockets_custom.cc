// The parts of WebSocket that take unions: the constructor's protocols and
// send()'s data.
#include <string>
#include <vector>

#include "blink/bindings/v8_custom.h"
#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/dom_wrapper_world.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/wrapper_store.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/fileapi/blob.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/websockets/web_socket.h"

namespace blink {
namespace custom {

using bindings::ArgContext;
using bindings::ExceptionContext;

// Arguments are converted in order, url before protocols, and the window is looked up only
// afterwards. A bad argument is therefore reported even when there is no window, and no socket is
// created until both conversions have succeeded.
void WebSocket_Constructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (!bindings::CheckConstructCall(info, "WebSocket"))
    return;
  static const ExceptionContext ctx{ExceptionContext::Kind::kConstructor,
                                    "WebSocket", nullptr};
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  std::string url;
  ArgContext url_ac{isolate, &ctx, 1};
  if (!bindings::ToDOMString(url_ac, info[0], &url))
    return;
  // (DOMString or sequence<DOMString>): an object is a sequence, anything
  // else one protocol.
  std::vector<std::string> protocols;
  // Positions in ArgContext count from one: 2 here stands for info[1], as 1 above stands for
  // info[0].
  ArgContext protocols_ac{isolate, &ctx, 2};
  // Omitted and undefined both leave the list empty. A null passes this test but is not an object,
  // so it is converted as a single protocol.
  if (info.Length() > 1 && !info[1]->IsUndefined()) {
    // "chat" gives a list of one entry, while ["chat", "superchat"] gives two in the same order.
    if (info[1]->IsObject()) {
      if (!bindings::ForEachInSequence(protocols_ac, info[1],
                                       [&](v8::Local<v8::Value> item) {
                                         std::string protocol;
                                         // Returning false from the callback ends the constructor
                                         // as well, so a partly filled list never reaches Create.
                                         if (!bindings::ToDOMString(protocols_ac, item, &protocol))
                                           return false;
                                         protocols.push_back(std::move(protocol));
                                         return true;
                                       }))
        return;
    } else {
      std::string protocol;
      if (!bindings::ToDOMString(protocols_ac, info[1], &protocol))
        return;
      protocols.push_back(std::move(protocol));
    }
  }
  ScriptState* state = ScriptState::Current(isolate);
  // There may be no current script state, or a state without a window; both end up as null and are
  // refused together below.
  LocalDOMWindow* window = state ? state->window() : nullptr;
  if (!window) {
    bindings::ThrowTypeError(isolate, "Failed to construct 'WebSocket': No window.");
    return;
  }
  ExceptionState es;
  scoped_refptr<WebSocket> socket =
      WebSocket::Create(scoped_refptr<LocalDOMWindow>(window), state->world()->id(),
                        url, protocols, es);
  // This has to come before the association, so that a failed creation leaves nothing bound to the
  // new object.
  if (bindings::ReportException(isolate, ctx, es))
    return;
  // The local scoped_refptr gives up its reference on return, so the socket lives on only through
  // references taken elsewhere.
  bindings::AssociateWithThis(info, socket.get(), &kWebSocketWrapperTypeInfo);
}

// The type of the argument decides the kind of message. Buffers, views and Blobs go out as binary
// with their bytes unchanged, and any other value is turned into a string and sent as text.
void WebSocket_send_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "WebSocket", "send"};
  v8::Isolate* isolate = info.GetIsolate();
  auto* socket = bindings::ToImpl<WebSocket>(info.Holder());
  if (!socket)
    return bindings::ThrowIllegalInvocation(isolate);
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  v8::Local<v8::Value> data = info[0];
  std::string bytes;
  // Only the string branch clears this, so a new binary type needs no change to the flag.
  bool binary = true;
  // A view contributes just its own window: a Uint8Array of length 4 at offset 8 in a 16-byte
  // buffer sends 4 bytes.
  if (data->IsArrayBufferView()) {
    auto view = data.As<v8::ArrayBufferView>();
    bytes.resize(view->ByteLength());
    if (!bytes.empty())
      view->CopyContents(bytes.data(), bytes.size());
  } else if (data->IsArrayBuffer()) {
    auto buffer = data.As<v8::ArrayBuffer>();
    bytes.assign(static_cast<const char*>(buffer->Data()), buffer->ByteLength());
  } else if (auto* blob = static_cast<Blob*>(
                 WrapperStore::ToScriptWrappable(data, &kBlobWrapperTypeInfo))) {
    // The bytes are copied because Send takes its string by move, while the Blob must keep its
    // contents.
    bytes = std::string(blob->bytes());
  } else {
    binary = false;
    ArgContext ac{isolate, &ctx, 1};
    if (!bindings::ToDOMString(ac, data, &bytes))
      return;
  }
  ExceptionState es;
  // All branches meet here with their own copy of the data, and empty data is still sent as a
  // message of length zero.
  socket->Send(binary, std::move(bytes), es);
  bindings::ReportException(isolate, ctx, es);
}

}  // namespace custom
}  // namespace blink
