// new Image() and new Option(): one function per context, made on first
// use, constructing the element in the context's document.
#include "blink/bindings/v8_custom.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/html/forms/html_form_controls.h"
#include "blink/renderer/core/html/html_element.h"

namespace blink {

namespace {

using bindings::ArgContext;
using bindings::ExceptionContext;

// Turns up to two arguments into the width and height attributes of a fresh img element: new
// Image(20) sets width to "20" and leaves height absent.
void ImageConstructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (!bindings::CheckConstructCall(info, "Image"))
    return;
  // Static because it holds only constants; each ArgContext points to it rather than carrying its
  // own names.
  static const ExceptionContext ctx{ExceptionContext::Kind::kConstructor,
                                    "Image", nullptr};
  v8::Isolate* isolate = info.GetIsolate();
  Document* document = bindings::CurrentDocument(info);
  if (!document)
    return bindings::ThrowTypeError(isolate, "The context has no document.");
  scoped_refptr<Element> image = document->CreateHTMLElement("img");
  const char* const kSizes[] = {"width", "height"};
  // Stops at the shorter of two and the argument count, so further arguments are ignored.
  for (int i = 0; i < 2 && i < info.Length(); ++i) {
    // Skipping rather than stopping lets new Image(undefined, 5) still set the height.
    if (info[i]->IsUndefined())
      continue;
    uint32_t value = 0;
    // Arguments are numbered from 1 here, while the loop index starts at 0.
    ArgContext ac{isolate, &ctx, i + 1};
    if (!bindings::ToUInt32(ac, info[i], &value))
      return;
    image->SetAttributeInternal(kSizes[i], std::to_string(value));
  }
  info.GetReturnValue().Set(bindings::ToV8(isolate, image.get()));
}

// Converts all the arguments first and only then builds the option element, so a conversion that
// throws leaves before any element is made.
void OptionConstructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (!bindings::CheckConstructCall(info, "Option"))
    return;
  static const ExceptionContext ctx{ExceptionContext::Kind::kConstructor,
                                    "Option", nullptr};
  v8::Isolate* isolate = info.GetIsolate();
  Document* document = bindings::CurrentDocument(info);
  if (!document)
    return bindings::ThrowTypeError(isolate, "The context has no document.");
  std::string text;
  // Optional, to tell a missing argument from an empty one: new Option("a") sets no value
  // attribute, new Option("a", "") sets an empty one.
  std::optional<std::string> value;
  bool default_selected = false, selected = false;
  ArgContext ac1{isolate, &ctx, 1};
  if (info.Length() > 0 && !info[0]->IsUndefined() &&
      !bindings::ToDOMString(ac1, info[0], &text))
    return;
  if (info.Length() > 1 && !info[1]->IsUndefined()) {
    std::string v;
    ArgContext ac2{isolate, &ctx, 2};
    if (!bindings::ToDOMString(ac2, info[1], &v))
      return;
    value = std::move(v);
  }
  ArgContext ac3{isolate, &ctx, 3};
  // The result isn't checked because converting to a boolean cannot throw in JavaScript.
  if (info.Length() > 2)
    bindings::ToBoolean(ac3, info[2], &default_selected);
  ArgContext ac4{isolate, &ctx, 4};
  if (info.Length() > 3)
    bindings::ToBoolean(ac4, info[3], &selected);
  scoped_refptr<Element> element = document->CreateHTMLElement("option");
  IgnoreException es;
  // Missing and empty text are treated alike: the option gets no text child at all.
  if (!text.empty())
    element->appendChild(document->createTextNode(text).get(), es);
  if (value)
    element->SetAttributeInternal("value", *value);
  if (default_selected)
    element->SetAttributeInternal("selected", "");
  // The third argument sets only the attribute, the fourth the current state. This call comes
  // after the attribute is set, so with (text, value, true, false) the state is still given as
  // false.
  static_cast<HTMLOptionElement&>(*element).setSelected(selected);
  info.GetReturnValue().Set(bindings::ToV8(isolate, element.get()));
}

// The context's function `name`, made once with the prototype of the
// element interface `interface_name`.
void ReturnFactory(const v8::FunctionCallbackInfo<v8::Value>& info,
                   const char* name, const char* interface_name,
                   v8::FunctionCallback callback) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Object> global = context->Global();
  // A private symbol isn't visible to page script. ForApi() returns the same symbol for the same
  // name, here for example "factory:Image", so later reads find what an earlier one stored on this
  // context's global.
  v8::Local<v8::Private> key = v8::Private::ForApi(
      isolate, bindings::V8AtomicString(isolate, std::string("factory:") + name));
  v8::Local<v8::Value> cached;
  // Returning the stored function keeps its identity stable: window.Image === window.Image holds
  // within one context.
  if (global->GetPrivate(context, key).ToLocal(&cached) && cached->IsFunction()) {
    info.GetReturnValue().Set(cached);
    return;
  }
  // The empty signature puts no demand on the receiver, and the final 0 is the function's length
  // property.
  v8::Local<v8::FunctionTemplate> templ = v8::FunctionTemplate::New(
      isolate, callback, v8::Local<v8::Value>(), v8::Local<v8::Signature>(), 0);
  templ->SetClassName(bindings::V8AtomicString(isolate, name));
  v8::Local<v8::Function> function;
  v8::Local<v8::Value> element_interface, prototype;
  // The interface is looked up by name on the global, where script may have replaced it. Hence the
  // object check before the cast, and the return without a function if a step fails.
  if (!templ->GetFunction(context).ToLocal(&function) ||
      !global->Get(context, bindings::V8AtomicString(isolate, interface_name))
           .ToLocal(&element_interface) ||
      !element_interface->IsObject() ||
      !element_interface.As<v8::Object>()
           ->Get(context, bindings::V8AtomicString(isolate, "prototype"))
           .ToLocal(&prototype)) {
    return;
  }
  // Sharing the interface's prototype lets instanceof work: an object that inherits from
  // HTMLImageElement.prototype also counts as an instance of Image.
  if (function->Set(context, bindings::V8AtomicString(isolate, "prototype"),
                    prototype).IsNothing())
    return;
  // Stored only when the prototype is in place, so a failure above leaves nothing cached and the
  // next read tries again.
  global->SetPrivate(context, key, function).Check();
  info.GetReturnValue().Set(function);
}

}  // namespace

namespace custom {

void Window_Image_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ReturnFactory(info, "Image", "HTMLImageElement", ImageConstructor);
}

void Window_Option_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ReturnFactory(info, "Option", "HTMLOptionElement", OptionConstructor);
}

}  // namespace custom
}  // namespace blink
