// The page's application badge (navigator.setAppBadge, clearAppBadge).
#include <cmath>
#include <optional>

#include "blink/bindings/v8_custom.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/navigator.h"

namespace blink {

namespace {

// A promise already fulfilled with undefined, which both badge methods return without waiting for
// the client. The checked calls end the process if V8 can't make or resolve it.
v8::Local<v8::Promise> Resolved(v8::Isolate* isolate) {
  v8::Local<v8::Promise::Resolver> resolver =
      v8::Promise::Resolver::New(isolate->GetCurrentContext()).ToLocalChecked();
  resolver->Resolve(isolate->GetCurrentContext(), v8::Undefined(isolate)).Check();
  return resolver->GetPromise();
}

// Follows navigator, window and frame to the client, and gives null as soon as one link is
// missing. The callers then skip the badge but still return a fulfilled promise.
FrameClient* ClientOf(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* navigator = bindings::ToImpl<Navigator>(info.Holder());
  LocalDOMWindow* window = navigator ? navigator->window() : nullptr;
  LocalFrame* frame = window ? window->frame() : nullptr;
  return frame ? frame->client() : nullptr;
}

}  // namespace

namespace custom {

void Navigator_setAppBadge_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  static const bindings::ExceptionContext ctx{
      bindings::ExceptionContext::Kind::kOperation,
                                    "Navigator", "setAppBadge"};
  // Empty means a badge without a number: setAppBadge() passes no value, setAppBadge(5) passes 5.
  std::optional<uint64_t> value;
  if (info.Length() > 0 && !info[0]->IsUndefined()) {
    uint64_t number = 0;
    // [EnforceRange] unsigned long long: a negative, fractional-out-of-range
    // or non-finite value is a TypeError.
    double d = info[0]->NumberValue(isolate->GetCurrentContext()).FromMaybe(-1);
    // The upper bound is 2^53 - 1, the largest integer up to which doubles are exact. A conversion
    // that failed counts as -1, so it is turned down here too, as are NaN and infinity.
    if (!std::isfinite(d) || d < 0 || d > 9007199254740991.0) {
      bindings::ThrowTypeError(
          isolate, "Failed to execute 'setAppBadge' on 'Navigator': Value is "
                   "outside the 'unsigned long long' value range.");
      return;
    }
    if (!bindings::ToUInt64({isolate, &ctx, 1}, info[0], &number)) return;
    value = number;
  }
  if (FrameClient* client = ClientOf(info)) {
    // Zero clears the badge, so setAppBadge(0) has the same effect as clearAppBadge(). The first
    // test matters, since an empty value must not be dereferenced.
    if (value && *value == 0)
      client->ClearAppBadge();
    else
      client->SetAppBadge(value);
  }
  info.GetReturnValue().Set(Resolved(isolate));
}

void Navigator_clearAppBadge_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (FrameClient* client = ClientOf(info)) client->ClearAppBadge();
  info.GetReturnValue().Set(Resolved(info.GetIsolate()));
}

}  // namespace custom
}  // namespace blink
