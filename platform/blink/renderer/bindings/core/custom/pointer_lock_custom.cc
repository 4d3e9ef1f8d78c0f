// requestPointerLock(), exitPointerLock() and pointerLockElement
// (core/pointer_lock).

#include <string>
#include <utility>

#include "base/functional/bind.h"
#include "blink/bindings/v8_custom.h"
#include "blink/renderer/bindings/core/custom/pending_promise.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/pointer_lock/pointer_lock.h"
#include "blink/renderer/core/script/run_in_context.h"

namespace blink {
namespace custom {

// A wrong receiver throws at once; after that, the outcome reaches script through the promise,
// which Begin has already returned when the request starts.
void Element_requestPointerLock_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  Element* element = bindings::ToImpl<Element>(info.Holder());
  if (!element) {
    bindings::ThrowIllegalInvocation(info.GetIsolate());
    return;
  }
  std::unique_ptr<PendingPromise> pending = PendingPromise::Begin(info);
  if (!pending) return;
  // The bound callback owns the pending promise, since the unique_ptr moves into it. The resolver
  // and context handles thus last exactly as long as the callback, and no cleanup is needed here.
  PointerLock::Request(
      *element,
      base::BindOnce(
          [](std::unique_ptr<PendingPromise> pending, DOMExceptionCode code,
             const std::string& message) {
            v8::Isolate* isolate = pending->isolate;
            // The callback may run outside any call from script, where no handle scope is open, so
            // it opens one before making Locals.
            v8::HandleScope scope(isolate);
            v8::Local<v8::Context> context = pending->context.Get(isolate);
            // Does by hand what PendingPromise::Settle does, because Settle can reject only with a
            // TypeError and a failed lock needs a DOMException with its own code.
            RunInContext(context, [&] {
              v8::Local<v8::Promise::Resolver> resolver =
                  pending->resolver.Get(isolate);
              // kNone stands for success and resolves with undefined; any other code rejects, with
              // `message` as the text.
              if (code == DOMExceptionCode::kNone)
                resolver->Resolve(context, v8::Undefined(isolate)).Check();
              else
                resolver
                    ->Reject(context,
                             bindings::CreateDOMException(isolate, code, message))
                    .Check();
            });
          },
          std::move(pending)));
}

// Reports nothing to script: Exit's outcome is not read, and the method returns undefined.
void Document_exitPointerLock_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  Document* document = bindings::ToImpl<Document>(info.Holder());
  if (!document) {
    bindings::ThrowIllegalInvocation(info.GetIsolate());
    return;
  }
  PointerLock::Exit(*document);
}

// Asks PointerLock at each read and keeps no copy, so the result follows the current state of the
// lock for this document.
void Document_pointerLockElement_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  Document* document = bindings::ToImpl<Document>(info.Holder());
  if (!document) {
    bindings::ThrowIllegalInvocation(info.GetIsolate());
    return;
  }
  // No element is null.
  info.GetReturnValue().Set(bindings::ToV8(info.GetIsolate(), PointerLock::ElementFor(*document)));
}

}  // namespace custom
}  // namespace blink
