// requestFullscreen(), exitFullscreen() and the document's full-screen
// state (core/fullscreen).

#include <string>
#include <utility>

#include "base/functional/bind.h"
#include "blink/bindings/v8_custom.h"
#include "blink/renderer/bindings/core/custom/pending_promise.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/fullscreen/fullscreen.h"

namespace blink {
namespace custom {

namespace {

// Builds the callback both methods below hand to Fullscreen. It takes over the pending promise,
// and as a once-callback it can settle it only one time. The error string decides the outcome: an
// empty one makes undefined the value, any other is passed to Settle() as the message.
Fullscreen::Done SettleWith(std::unique_ptr<PendingPromise> pending) {
  return base::BindOnce(
      [](std::unique_ptr<PendingPromise> pending, const std::string& error) {
        if (!pending) return;
        // Read out first because the value lambda below captures this local by reference.
        v8::Isolate* isolate = pending->isolate;
        pending->Settle(
            [&]() -> v8::Local<v8::Value> {
              // With an error there is no value to make, so an empty handle is returned and the
              // text given after the lambda carries the failure.
              if (!error.empty()) return v8::Local<v8::Value>();
              return v8::Undefined(isolate);
            },
            error.c_str());
      },
      std::move(pending));
}

}  // namespace

void Element_requestFullscreen_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  Element* element = bindings::ToImpl<Element>(info.Holder());
  if (!element) {
    bindings::ThrowIllegalInvocation(info.GetIsolate());
    return;
  }
  // Begun only after the receiver check, so a wrong receiver throws at once and no promise is
  // started for it.
  std::unique_ptr<PendingPromise> pending = PendingPromise::Begin(info);
  if (!pending) return;
  Fullscreen::RequestFullscreen(*element, SettleWith(std::move(pending)));
}

void Document_exitFullscreen_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  Document* document = bindings::ToImpl<Document>(info.Holder());
  if (!document) {
    bindings::ThrowIllegalInvocation(info.GetIsolate());
    return;
  }
  std::unique_ptr<PendingPromise> pending = PendingPromise::Begin(info);
  if (!pending) return;
  // Ownership of the promise moves into the callback, so this function must not touch it
  // afterwards.
  Fullscreen::ExitFullscreen(*document, SettleWith(std::move(pending)));
}

void Document_fullscreenElement_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  Document* document = bindings::ToImpl<Document>(info.Holder());
  if (!document) {
    bindings::ThrowIllegalInvocation(info.GetIsolate());
    return;
  }
  // No element is null.
  info.GetReturnValue().Set(bindings::ToV8(info.GetIsolate(), Fullscreen::FullscreenElement(*document)));
}

void Document_fullscreenEnabled_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  Document* document = bindings::ToImpl<Document>(info.Holder());
  if (!document) {
    bindings::ThrowIllegalInvocation(info.GetIsolate());
    return;
  }
  info.GetReturnValue().Set(Fullscreen::FullscreenEnabled(*document));
}

void Document_fullscreen_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  Document* document = bindings::ToImpl<Document>(info.Holder());
  if (!document) {
    bindings::ThrowIllegalInvocation(info.GetIsolate());
    return;
  }
  // Derived from the same call as the fullscreenElement getter, so the two agree: a null element
  // there is false here.
  info.GetReturnValue().Set(Fullscreen::FullscreenElement(*document) !=
                            nullptr);
}

}  // namespace custom
}  // namespace blink
