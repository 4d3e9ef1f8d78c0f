// The CSS object model's hand-written glue: the sheet lists of documents
// and shadow roots, their adopted sheets, and CSSStyleSheet.replace().

#include <string>
#include <vector>

#include "blink/bindings/v8_custom.h"
#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/core/css/cssom/css_style_sheet.h"
#include "blink/renderer/core/css/style_engine.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/document_fragment.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/loader/document_loader.h"

namespace blink {
namespace custom {

namespace {

// Connects script access to style sheets with the engine's objects: the sheet lists and adopted
// sheets of a document or shadow root, the sheet owned by a style or link element, and the
// replacement of a sheet's rules. The exported callbacks for the properties are thin; shared
// helpers do the work and receive either the scope type or the interface name. Each helper first
// unwraps the receiver and throws if that fails. Adopted sheets are converted as a whole before
// the scope is changed, and a failed replacement is delivered through a promise.
template <typename Scope>
void SheetListGetter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* scope = bindings::ToImpl<Scope>(info.Holder());
  if (!scope)
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  bindings::SetReturn(info, base::MakeRefCounted<StyleSheetList>(*scope));
}

// The receiver is unwrapped as a Node, the common base, so the same helper serves both Document
// and ShadowRoot.
void AdoptedGetter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* scope = bindings::ToImpl<Node>(info.Holder());
  if (!scope)
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  bindings::SetReturn(info, AdoptedStyleSheets::Get(*scope));
}

void AdoptedSetter(const v8::FunctionCallbackInfo<v8::Value>& info,
                   const char* interface_name) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* scope = bindings::ToImpl<Node>(info.Holder());
  if (!scope)
    return bindings::ThrowIllegalInvocation(isolate);
  // This context cannot be static as the one in replace() is, because the interface name differs
  // by caller. A static would keep the name from the first call and put "Document" in errors
  // raised for a ShadowRoot, or the reverse.
  const bindings::ExceptionContext ctx{bindings::ExceptionContext::Kind::kSetter,
                                       interface_name, "adoptedStyleSheets"};
  bindings::ArgContext ac{isolate, &ctx, 0};
  // The new list is built apart from the scope and handed over only when the whole sequence has
  // converted. Assigning [sheet, 5] fails at the second item and leaves the adopted sheets as they
  // were. The list holds references because walking the sequence can run script, which might drop
  // the last other reference to a sheet.
  std::vector<scoped_refptr<CSSStyleSheet>> sheets;
  if (!bindings::ForEachInSequence(ac, info[0], [&](v8::Local<v8::Value> item) {
        CSSStyleSheet* sheet = nullptr;
        if (!bindings::ToInterface(ac, item, &kCSSStyleSheetWrapperTypeInfo,
                                   false, &sheet))
          return false;
        sheets.push_back(sheet);
        return true;
      }))
    return;
  ExceptionState es;
  // Conversion has succeeded by now, but Set can still refuse the list. It reports that through
  // es, which is turned into a script exception on the next line.
  AdoptedStyleSheets::Set(*scope, std::move(sheets), es);
  bindings::ReportException(isolate, ctx, es);
}

void OwnerSheetGetter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* owner = bindings::ToImpl<Element>(info.Holder());
  if (!owner)
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  // The sheet is looked up in the style engine of the document's loader. It is null when the
  // document has no loader or the element is not connected, so removing a style element from the
  // tree also makes its sheet property stop giving a sheet.
  DocumentLoader* loader = DocumentLoader::From(owner->GetDocument());
  CSSStyleSheet* sheet =
      loader && owner->isConnected() ? loader->GetStyleEngine().SheetFor(*owner)
                                     : nullptr;
  bindings::SetReturn(info, sheet);
}

}  // namespace

void HTMLStyleElement_sheet_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  OwnerSheetGetter(info);
}

void HTMLLinkElement_sheet_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  OwnerSheetGetter(info);
}

void Document_styleSheets_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  SheetListGetter<Document>(info);
}

void ShadowRoot_styleSheets_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  SheetListGetter<ShadowRoot>(info);
}

void Document_adoptedStyleSheets_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  AdoptedGetter(info);
}

void Document_adoptedStyleSheets_Setter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  AdoptedSetter(info, "Document");
}

void ShadowRoot_adoptedStyleSheets_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  AdoptedGetter(info);
}

void ShadowRoot_adoptedStyleSheets_Setter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  AdoptedSetter(info, "ShadowRoot");
}

void CSSStyleSheet_replace_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const bindings::ExceptionContext ctx{
      bindings::ExceptionContext::Kind::kOperation, "CSSStyleSheet", "replace"};
  v8::Isolate* isolate = info.GetIsolate();
  auto* sheet = bindings::ToImpl<CSSStyleSheet>(info.Holder());
  if (!sheet)
    return bindings::ThrowIllegalInvocation(isolate);
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  bindings::ArgContext ac{isolate, &ctx, 1};
  std::string text;
  if (!bindings::ToDOMString(ac, info[0], &text))
    return;
  ExceptionState es;
  // The sheet takes no @import, so there is nothing to wait for: the
  // promise settles with the rules already in place.
  sheet->replaceSync(text, es);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // A failed replacement is handed back as a rejected promise. The error is taken out of es by
  // hand instead of through ReportException, which would raise it as a script exception. The
  // rejection carries the same code, with the usual method prefix before the message.
  if (es.HadException()) {
    v8::Local<v8::Promise::Resolver> resolver;
    if (!v8::Promise::Resolver::New(context).ToLocal(&resolver))
      return;
    resolver
        ->Reject(context, bindings::CreateDOMException(
                              isolate, es.code(),
                              bindings::ErrorPrefix(ctx) + es.message()))
        .Check();
    info.GetReturnValue().Set(resolver->GetPromise());
    return;
  }
  // The promise is fulfilled with the sheet itself, the same object replace() was called on.
  v8::Local<v8::Promise> promise =
      bindings::ResolvedPromise(isolate, bindings::ToV8(isolate, sheet));
  if (!promise.IsEmpty())
    info.GetReturnValue().Set(promise);
}

}  // namespace custom
}  // namespace blink
