// Bindings of the loader written by hand: the document's visibility,
// image decode() and the document.write family, which is not supported.
#include "blink/bindings/v8_custom.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/loader/document_loader.h"
#include "blink/renderer/core/loader/image_loader.h"

namespace blink {

namespace {

bool IsHidden(const Document& document) {
  DocumentLoader* loader = DocumentLoader::From(document);
  // Documents no frame shows are hidden.
  return !loader || loader->IsHidden();
}

void ThrowUnsupported(const v8::FunctionCallbackInfo<v8::Value>& info,
                      const char* method) {
  if (!bindings::ToImpl<Document>(info.Holder()))
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  bindings::ThrowDOMException(
      info.GetIsolate(), DOMExceptionCode::kNotSupportedError,
      std::string("Failed to execute '") + method +
          "' on 'Document': document." + method + "() is not supported.");
}

}  // namespace

namespace custom {

void Document_visibilityState_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  Document* document = bindings::ToImpl<Document>(info.Holder());
  if (!document)
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  info.GetReturnValue().Set(bindings::V8AtomicString(
      info.GetIsolate(), IsHidden(*document) ? "hidden" : "visible"));
}

void Document_hidden_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  Document* document = bindings::ToImpl<Document>(info.Holder());
  if (!document)
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  info.GetReturnValue().Set(IsHidden(*document));
}

void Document_open_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ThrowUnsupported(info, "open");
}

void Document_close_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ThrowUnsupported(info, "close");
}

void Document_write_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ThrowUnsupported(info, "write");
}

void Document_writeln_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ThrowUnsupported(info, "writeln");
}

void HTMLImageElement_decode_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* image = bindings::ToImpl<HTMLImageElement>(info.Holder());
  if (!image)
    return bindings::ThrowIllegalInvocation(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Promise::Resolver> resolver;
  if (!v8::Promise::Resolver::New(context).ToLocal(&resolver))
    return;
  info.GetReturnValue().Set(resolver->GetPromise());
  ScriptState* state = ScriptState::From(context);
  DocumentLoader* loader = DocumentLoader::From(image->GetDocument());
  if (state && loader && !loader->IsStopped()) {
    loader->GetImageLoader().Decode(*image, state, resolver);
    return;
  }
  // Without a loader nothing ever decodes.
  resolver
      ->Reject(context, bindings::CreateDOMException(
                            isolate, DOMExceptionCode::kEncodingError,
                            "The source image cannot be decoded."))
      .Check();
}

}  // namespace custom
}  // namespace blink
