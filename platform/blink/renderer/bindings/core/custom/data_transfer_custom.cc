// DataTransferItem.getAsString (its callback hears the string once the
// current task is done) and HTMLElement.draggable (its default depends on
// the element).

#include "blink/bindings/v8_custom.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/core/clipboard/data_transfer.h"
#include "blink/renderer/core/dom/custom_element.h"
#include "blink/renderer/core/html/html_element.h"

namespace blink {
namespace custom {

void DataTransferItem_getAsString_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  DataTransferItem* item = bindings::ToImpl<DataTransferItem>(info.Holder());
  if (!item) {
    bindings::ThrowIllegalInvocation(isolate);
    return;
  }
  // A null callback (or none) is allowed and does nothing.
  if (info.Length() < 1 || !info[0]->IsFunction()) return;
  std::optional<std::string> text = item->StringForCallback();
  // With no text for this item the method returns quietly and the callback is not called.
  if (!text) return;
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Promise::Resolver> resolver;
  if (!v8::Promise::Resolver::New(context).ToLocal(&resolver)) return;
  // The promise is already fulfilled when the callback is attached, but Then() still runs its
  // reaction as a microtask. That is what keeps the callback from running inside this call.
  if (resolver->Resolve(context, bindings::V8String(isolate, *text)).IsNothing())
    return;
  v8::Local<v8::Promise> settled;
  if (!resolver->GetPromise()->Then(context, info[0].As<v8::Function>())
           .ToLocal(&settled))
    return;
}

void HTMLElement_draggable_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  HTMLElement* element = bindings::ToImpl<HTMLElement>(info.Holder());
  if (!element) {
    bindings::ThrowIllegalInvocation(info.GetIsolate());
    return;
  }
  // The answer is computed for the element and is not the raw attribute text that the setter
  // writes.
  bindings::SetReturn(info, IsDraggable(*element));
}

void HTMLElement_draggable_Setter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  HTMLElement* element = bindings::ToImpl<HTMLElement>(info.Holder());
  if (!element) {
    bindings::ThrowIllegalInvocation(info.GetIsolate());
    return;
  }
  CustomElement::ReactionsScope reactions;
  // The attribute is written in both cases and never removed here, so assigning false leaves an
  // explicit draggable="false". JavaScript truthiness decides: 0 and the empty string write
  // "false", while the string "false" is truthy and writes "true".
  element->SetAttributeInternal(
      "draggable", info[0]->BooleanValue(info.GetIsolate()) ? "true" : "false");
}

}  // namespace custom
}  // namespace blink
