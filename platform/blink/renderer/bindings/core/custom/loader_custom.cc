// Bindings of the loader written by hand: the document's visibility,
// image decode() and the document.write family.
#include "blink/bindings/v8_custom.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/loader/document_loader.h"
#include "blink/renderer/core/loader/image_loader.h"

namespace blink {

namespace {

// Both visibility getters go through here, so document.hidden is true exactly when visibilityState
// is "hidden".
bool IsHidden(const Document& document) {
  DocumentLoader* loader = DocumentLoader::From(document);
  // Documents no frame shows are hidden.
  return !loader || loader->IsHidden();
}

// write()'s arguments joined (each converted to a string); false when a
// conversion threw.
bool JoinedText(const v8::FunctionCallbackInfo<v8::Value>& info,
                std::string* out) {
  v8::Local<v8::Context> context = info.GetIsolate()->GetCurrentContext();
  for (int i = 0; i < info.Length(); ++i) {
    v8::Local<v8::String> piece;
    // Converting an object can run its own toString() in the page, and a symbol throws. On failure
    // the pieces joined so far stay in the output, so a caller must use it only after true.
    if (!info[i]->ToString(context).ToLocal(&piece))
      return false;
    *out += bindings::ToStdString(info.GetIsolate(), piece);
  }
  return true;
}

// Common body of write() and writeln(). All arguments are converted before the loader sees any
// text, so if the second one throws, the first isn't written either.
void Write(const v8::FunctionCallbackInfo<v8::Value>& info, bool line) {
  Document* document = bindings::ToImpl<Document>(info.Holder());
  if (!document)
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  std::string text;
  if (!JoinedText(info, &text))
    return;
  // One newline ends the whole call rather than each argument: writeln("a", "b") passes "ab" and a
  // newline, and writeln() passes the newline alone.
  if (line)
    text.push_back('\n');
  // Documents no frame shows take no writes.
  if (DocumentLoader* loader = DocumentLoader::From(*document))
    loader->DocumentWrite(text);
}

}  // namespace

namespace custom {

void Document_visibilityState_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  Document* document = bindings::ToImpl<Document>(info.Holder());
  if (!document)
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  // Both results are fixed words, so an atomic string suits them: V8 keeps one copy of each and
  // reuses it.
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
  Document* document = bindings::ToImpl<Document>(info.Holder());
  if (!document)
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  // Opening is skipped when there is no loader, but the document is still returned, so a caller
  // can go on using the result.
  if (DocumentLoader* loader = DocumentLoader::From(*document))
    loader->DocumentOpen();
  bindings::SetReturn(info, document);
}

void Document_close_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  Document* document = bindings::ToImpl<Document>(info.Holder());
  if (!document)
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  // Without a loader the call does nothing and returns undefined.
  if (DocumentLoader* loader = DocumentLoader::From(*document))
    loader->DocumentClose();
}

void Document_write_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  Write(info, false);
}

void Document_writeln_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  Write(info, true);
}

// Returns a promise that either the image loader settles later or this function rejects on the
// spot.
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
  // Set before the outcome is known, so the page gets the same promise whichever branch follows.
  info.GetReturnValue().Set(resolver->GetPromise());
  ScriptState* state = ScriptState::From(context);
  DocumentLoader* loader = DocumentLoader::From(image->GetDocument());
  // Decoding needs a script state to report to and a loader that hasn't stopped; if one is
  // lacking, control falls through to the rejection below.
  if (state && loader && !loader->IsStopped()) {
    // From here the promise is in the image loader's hands. The return that follows keeps the
    // rejection below from settling it as well.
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
