// Element's pointer capture methods.

#include "blink/bindings/v8_custom.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/events/pointer_event.h"

namespace blink {
namespace custom {

namespace {

// The element and the pointer id of a call; false when it threw.
bool ReadCall(const v8::FunctionCallbackInfo<v8::Value>& info,
              const bindings::ExceptionContext& ctx, Element** element,
              int32_t* id) {
  // Checks the receiver, then the argument count, then converts the id, so the first problem in
  // that order is the one reported. On false an exception is pending and the outputs must not be
  // used.
  v8::Isolate* isolate = info.GetIsolate();
  *element = bindings::ToImpl<Element>(info.Holder());
  if (!*element) {
    bindings::ThrowIllegalInvocation(isolate);
    return false;
  }
  if (info.Length() < 1) {
    bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
    return false;
  }
  // The 1 is the argument's position counted from one, for the conversion's error message.
  bindings::ArgContext ac{isolate, &ctx, 1};
  return bindings::ToInt32(ac, info[0], id);
}

}  // namespace

// ReadCall supplies the element and the id, and PointerCapture::Set does the work; its failure
// comes back in `es` and not as a script exception.
void Element_setPointerCapture_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const bindings::ExceptionContext ctx{
      bindings::ExceptionContext::Kind::kOperation, "Element", "setPointerCapture"};
  // Left uninitialised on purpose: both variables are valid only after ReadCall returned true.
  Element* element;
  int32_t id;
  if (!ReadCall(info, ctx, &element, &id))
    return;
  ExceptionState es;
  PointerCapture::Set(*element, id, es);
  // Hands an error recorded in `es` to script, with the interface and method names of `ctx`.
  bindings::ReportException(info.GetIsolate(), ctx, es);
}

// Follows the same steps as setPointerCapture, with its own context so that errors name this
// method.
void Element_releasePointerCapture_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const bindings::ExceptionContext ctx{
      bindings::ExceptionContext::Kind::kOperation, "Element",
      "releasePointerCapture"};
  Element* element;
  int32_t id;
  if (!ReadCall(info, ctx, &element, &id))
    return;
  ExceptionState es;
  PointerCapture::Release(*element, id, es);
  bindings::ReportException(info.GetIsolate(), ctx, es);
}

void Element_hasPointerCapture_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const bindings::ExceptionContext ctx{
      bindings::ExceptionContext::Kind::kOperation, "Element", "hasPointerCapture"};
  Element* element;
  int32_t id;
  if (!ReadCall(info, ctx, &element, &id))
    return;
  // Has takes no ExceptionState, so after ReadCall there is nothing left to report and the answer
  // is returned directly.
  info.GetReturnValue().Set(PointerCapture::Has(*element, id));
}

}  // namespace custom
}  // namespace blink
