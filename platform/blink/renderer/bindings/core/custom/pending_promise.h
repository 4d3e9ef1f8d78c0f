#ifndef BLINK_RENDERER_BINDINGS_CORE_CUSTOM_PENDING_PROMISE_H_
#define BLINK_RENDERER_BINDINGS_CORE_CUSTOM_PENDING_PROMISE_H_

#include <memory>

#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/core/script/run_in_context.h"
#include "v8.h"

namespace blink {

// A promise returned to script and settled later, when an answer from the
// browser arrives (in a task of its own). Kept by the callback that
// settles it.
struct PendingPromise {
  v8::Isolate* isolate;
  v8::Global<v8::Context> context;
  v8::Global<v8::Promise::Resolver> resolver;

  // A new promise of the calling context, returned by the call `info`.
  static std::unique_ptr<PendingPromise> Begin(
      const v8::FunctionCallbackInfo<v8::Value>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Promise::Resolver> resolver;
    if (!v8::Promise::Resolver::New(context).ToLocal(&resolver)) return nullptr;
    info.GetReturnValue().Set(resolver->GetPromise());
    auto pending = std::make_unique<PendingPromise>();
    pending->isolate = isolate;
    pending->context.Reset(isolate, context);
    pending->resolver.Reset(isolate, resolver);
    return pending;
  }

  // Settles with what `make` gives in the promise's context (an empty
  // value rejects with a TypeError of `error`).
  template <typename Make>
  void Settle(Make make, const char* error) {
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> local = context.Get(isolate);
    RunInContext(local, [&] {
      v8::Local<v8::Promise::Resolver> r = resolver.Get(isolate);
      v8::Local<v8::Value> value = make();
      if (value.IsEmpty())
        r->Reject(local, v8::Exception::TypeError(
                             bindings::V8String(isolate, error)))
            .Check();
      else
        r->Resolve(local, value).Check();
    });
  }
  // Rejects now with a TypeError of `error`.
  void RejectNow(const char* error) {
    v8::Local<v8::Context> local = context.Get(isolate);
    resolver.Get(isolate)
        ->Reject(local, v8::Exception::TypeError(bindings::V8String(isolate, error)))
        .Check();
  }
};

}  // namespace blink

#endif  // BLINK_RENDERER_BINDINGS_CORE_CUSTOM_PENDING_PROMISE_H_
