// Document-model bindings written by hand.
#include "blink/bindings/v8_custom.h"
#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/custom/custom_element_bindings.h"
#include "blink/renderer/bindings/core/dom_wrapper_world.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/bindings/core/v8_per_isolate_data.h"
#include "blink/renderer/core/css/css_style_declaration.h"
#include "blink/renderer/core/dom/custom_element.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/dom_exception.h"
#include "blink/renderer/core/dom/mutation_observer.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

namespace {

using bindings::ArgContext;
using bindings::ExceptionContext;

// A MutationObserver's script callback, run in its own world.
class V8MutationCallback final : public MutationCallback {
 public:
  // The function is held through a ScriptValueRef tied to the given world. It stays alive by being
  // traced, so Trace() below has to visit it.
  V8MutationCallback(v8::Isolate* isolate, DOMWrapperWorld* world,
                     v8::Local<v8::Function> function)
      : isolate_(isolate), function_(isolate, world, function) {}

  // Delivers one batch of records to the script callback. It returns without calling anything when
  // the function has been collected or its context no longer has a ScriptState.
  void Call(const std::vector<scoped_refptr<MutationRecord>>& records,
            MutationObserver& observer) override {
    v8::HandleScope scope(isolate_);
    // Taken by the collector: nothing traced the callback.
    if (function_.IsEmpty())
      return;
    v8::Local<v8::Function> function =
        function_.Get(isolate_).As<v8::Function>();
    v8::Local<v8::Context> context;
    // The callback runs in the context its function was created in, whichever context happens to
    // be current when the records are delivered.
    if (!function->GetCreationContext().ToLocal(&context) ||
        !ScriptState::From(context))
      return;
    // The context is entered before the arguments are built, because the records are converted
    // with the isolate alone and V8 creates new arrays in the current context.
    v8::Context::Scope context_scope(context);
    // The observer's wrapper serves twice: as the receiver, so that this inside the callback is
    // the observer, and as the second argument.
    v8::Local<v8::Value> observer_wrapper =
        WrapperStore::ToV8(context, &observer);
    v8::Local<v8::Value> args[] = {bindings::ToV8(isolate_, records),
                                   observer_wrapper};
    // The 2 is the length of args and has to change together with it.
    bindings::InvokeAndReport(context, function, observer_wrapper, 2, args);
  }

  // Without this visit the function could be collected while its observer is still in use. Call()
  // would then find function_ empty and drop the records silently.
  void Trace(ScriptWrappableVisitor& visitor) const override {
    visitor.Trace(function_);
  }

 private:
  v8::Isolate* isolate_;
  ScriptValueRef function_;
};

// CSS properties scripts reach as style.camelCase (and style['dashed']).
const char* const kCSSProperties[] = {
    "align-content", "align-items", "align-self", "animation",
    "animation-delay", "animation-direction", "animation-duration",
    "animation-fill-mode", "animation-iteration-count", "animation-name",
    "animation-play-state", "animation-timing-function", "appearance",
    "aspect-ratio", "backface-visibility", "background", "background-attachment",
    "background-clip", "background-color", "background-image",
    "background-origin", "background-position", "background-repeat",
    "background-size", "border", "border-bottom", "border-bottom-color",
    "border-bottom-left-radius", "border-bottom-right-radius",
    "border-bottom-style", "border-bottom-width", "border-collapse",
    "border-color", "border-image", "border-left", "border-left-color",
    "border-left-style", "border-left-width", "border-radius", "border-right",
    "border-right-color", "border-right-style", "border-right-width",
    "border-spacing", "border-style", "border-top", "border-top-color",
    "border-top-left-radius", "border-top-right-radius", "border-top-style",
    "border-top-width", "border-width", "bottom", "box-shadow", "box-sizing",
    "caption-side", "caret-color", "clear", "clip", "clip-path", "color",
    "column-gap", "columns", "content", "counter-increment", "counter-reset",
    "cursor", "direction", "display", "empty-cells", "fill", "filter", "flex",
    "flex-basis", "flex-direction", "flex-flow", "flex-grow", "flex-shrink",
    "flex-wrap", "float", "font", "font-family", "font-feature-settings",
    "font-size", "font-stretch", "font-style", "font-variant", "font-weight",
    "gap", "grid", "grid-area", "grid-auto-columns", "grid-auto-flow",
    "grid-auto-rows", "grid-column", "grid-column-end", "grid-column-start",
    "grid-row", "grid-row-end", "grid-row-start", "grid-template",
    "grid-template-areas", "grid-template-columns", "grid-template-rows",
    "height", "inset", "justify-content", "justify-items", "justify-self",
    "left", "letter-spacing", "line-height", "list-style", "list-style-image",
    "list-style-position", "list-style-type", "margin", "margin-bottom",
    "margin-left", "margin-right", "margin-top", "mask", "max-height",
    "max-width", "min-height", "min-width", "mix-blend-mode", "object-fit",
    "object-position", "opacity", "order", "outline", "outline-color",
    "outline-offset", "outline-style", "outline-width", "overflow",
    "overflow-wrap", "overflow-x", "overflow-y", "padding", "padding-bottom",
    "padding-left", "padding-right", "padding-top", "perspective",
    "place-content", "place-items", "pointer-events", "position", "quotes",
    "resize", "right", "row-gap", "scroll-behavior", "stroke", "stroke-width",
    "tab-size", "table-layout", "text-align", "text-decoration",
    "text-decoration-color", "text-decoration-line", "text-indent",
    "text-overflow", "text-shadow", "text-transform", "top", "transform",
    "transform-origin", "transition", "transition-delay",
    "transition-duration", "transition-property",
    "transition-timing-function", "unicode-bidi", "user-select",
    "vertical-align", "visibility", "white-space", "width", "will-change",
    "word-break", "word-spacing", "word-wrap", "writing-mode", "z-index",
    "zoom"};

// Drops each dash and uppercases the character after it: "border-top-width" becomes
// "borderTopWidth", and "zoom" comes out unchanged. "float" is the one special case, since CSSOM
// exposes it to scripts as cssFloat.
std::string CamelCase(const char* dashed) {
  std::string out;
  bool upper = false;
  for (const char* p = dashed; *p; ++p) {
    if (*p == '-') {
      upper = true;
    } else {
      out.push_back(upper ? static_cast<char>(toupper(*p)) : *p);
      upper = false;
    }
  }
  return out == "float" ? "cssFloat" : out;
}

// One native getter serves all the CSS properties. Which one is meant arrives in info.Data(),
// where CSSStyleDeclaration_Install stored the dashed name, so style.marginTop and
// style['margin-top'] both look up "margin-top".
void StylePropertyGetter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  CSSStyleDeclaration* impl =
      bindings::ToImpl<CSSStyleDeclaration>(info.Holder());
  if (!impl)
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  std::string name = bindings::ToStdString(info.GetIsolate(), info.Data());
  info.GetReturnValue().Set(
      bindings::V8String(info.GetIsolate(), impl->getPropertyValue(name)));
}

void StylePropertySetter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  // The context carries no property name because this one static object is shared by the setters
  // of all the properties.
  static const ExceptionContext ctx{ExceptionContext::Kind::kSetter,
                                    "CSSStyleDeclaration", nullptr};
  v8::Isolate* isolate = info.GetIsolate();
  CSSStyleDeclaration* impl =
      bindings::ToImpl<CSSStyleDeclaration>(info.Holder());
  if (!impl)
    return bindings::ThrowIllegalInvocation(isolate);
  std::string value;
  ArgContext ac{isolate, &ctx, 0};
  // Null skips the conversion, so value stays the empty string and does not become the text
  // "null". In CSSOM, setting an empty value removes the property.
  if (!info[0]->IsNull() && !bindings::ToDOMString(ac, info[0], &value))
    return;
  std::string name = bindings::ToStdString(isolate, info.Data());
  // Opened only after the value is converted, since converting an object can run its toString() in
  // script. The scope is meant to cover just the style change.
  CustomElement::ReactionsScope reactions;
  ExceptionState es;
  // The third argument is the priority. It is always empty here, so these accessors do not set a
  // declaration as important.
  impl->setProperty(name, value, "", es);
}

// Creates an element the way createElement does: defined autonomous
// custom elements are constructed at once.
void CreateElementImpl(const v8::FunctionCallbackInfo<v8::Value>& info,
                       bool with_namespace) {
  // There is one context per entry point, so that an error message names the method script really
  // called.
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "Document", "createElement"};
  static const ExceptionContext ctx_ns{ExceptionContext::Kind::kOperation,
                                       "Document", "createElementNS"};
  const ExceptionContext& c = with_namespace ? ctx_ns : ctx;
  v8::Isolate* isolate = info.GetIsolate();
  Document* document = bindings::ToImpl<Document>(info.Holder());
  if (!document)
    return bindings::ThrowIllegalInvocation(isolate);
  int required = with_namespace ? 2 : 1;
  if (info.Length() < required)
    return bindings::ThrowNotEnoughArguments(isolate, c, required, info.Length());
  std::optional<std::string> ns;
  std::string name;
  // i is the index of the name argument: 0 for createElement, 1 for createElementNS. Positions in
  // ArgContext count from 1, hence i + 1 for the name and i + 2 for the options. With a namespace,
  // the name is info[1], reported as argument 2, and the options are info[2], reported as argument
  // 3.
  int i = 0;
  if (with_namespace) {
    ArgContext ac{isolate, &c, 1};
    if (!bindings::ToNullableDOMString(ac, info[0], &ns))
      return;
    i = 1;
  }
  ArgContext ac{isolate, &c, i + 1};
  if (!bindings::ToDOMString(ac, info[i], &name))
    return;
  std::string is;
  // The handle stays empty when the argument was not passed, so both branches below test IsEmpty()
  // before they touch it.
  v8::Local<v8::Value> options = info.Length() > i + 1 ? info[i + 1] : v8::Local<v8::Value>();
  // The options may be an object with an is member or a plain string, which is taken as the is
  // name itself. Other kinds of value are ignored and leave is empty, the same as passing no
  // options.
  if (!options.IsEmpty() && options->IsObject()) {
    v8::Local<v8::Value> v;
    ArgContext oc{isolate, &c, i + 2, "is", "ElementCreationOptions"};
    if (!bindings::DictionaryGet(oc, options, "is", &v))
      return;
    // An undefined member counts as absent. Without this test it would be converted to the text
    // "undefined".
    if (!v->IsUndefined() && !bindings::ToDOMString(oc, v, &is))
      return;
  } else if (!options.IsEmpty() && options->IsString()) {
    is = bindings::ToStdString(isolate, options);
  }
  // All arguments are converted by now. Reading the is member or calling toString() can run
  // script, and that has to happen before the scope opens and the element is created.
  CustomElement::ReactionsScope reactions;
  ExceptionState es;
  scoped_refptr<Element> element;
  // The two paths treat is differently. createElementNS creates the element first and records a
  // non-empty is on it afterwards, while createElement passes is into the creation itself.
  if (with_namespace) {
    element = document->createElementNS(ns, name, es);
    if (element && !is.empty())
      element->SetIsValue(is);
  } else {
    element = CreateElementForBindings(isolate, *document, name, is, es);
  }
  // This comes before the return value is set, so a failed creation leaves only the exception and
  // element is not used.
  if (bindings::ReportException(isolate, c, es))
    return;
  bindings::SetReturn(info, element);
}

// An alignment of scrollIntoView's options: `member` of the dictionary,
// `fallback` when absent.
bool ReadAlignment(const ArgContext& ac, v8::Local<v8::Value> dict,
                   const char* member, ScrollAlignment fallback,
                   ScrollAlignment* out) {
  // Works on a copy, so the caller can pass the same ArgContext for the next member without this
  // member's name left in it.
  ArgContext c = ac;
  c.dictionary = "ScrollIntoViewOptions";
  c.member = member;
  v8::Local<v8::Value> v;
  // False means the read failed and the caller has to return at once. The caller's value in out is
  // untouched at that point.
  if (!bindings::DictionaryGet(c, dict, member, &v))
    return false;
  *out = fallback;
  // The fallback is already stored, so an absent member counts as success.
  if (v->IsUndefined())
    return true;
  std::string value;
  // ToEnum turns down strings outside the list, so only these four reach the mapping below and its
  // last branch can stand for "nearest".
  if (!bindings::ToEnum(c, v, {"start", "center", "end", "nearest"},
                        "ScrollLogicalPosition", &value))
    return false;
  *out = value == "start"    ? ScrollAlignment::kStart
         : value == "center" ? ScrollAlignment::kCenter
         : value == "end"    ? ScrollAlignment::kEnd
                             : ScrollAlignment::kNearest;
  return true;
}

}  // namespace

namespace custom {

// scrollIntoView(alignToTop) and scrollIntoView({block, inline}).
void Element_scrollIntoView_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "Element", "scrollIntoView"};
  v8::Isolate* isolate = info.GetIsolate();
  Element* impl = bindings::ToImpl<Element>(info.Holder());
  if (!impl)
    return bindings::ThrowIllegalInvocation(isolate);
  // These defaults hold for a call without arguments, with undefined or with true: start on the
  // block axis, nearest on the inline axis, behavior "auto".
  ScrollAlignment block = ScrollAlignment::kStart;
  ScrollAlignment inline_axis = ScrollAlignment::kNearest;
  std::string behavior = "auto";
  v8::Local<v8::Value> arg =
      info.Length() > 0 ? info[0] : v8::Undefined(isolate).As<v8::Value>();
  if (arg->IsObject()) {
    ArgContext ac{isolate, &ctx, 1};
    ArgContext behavior_ac = ac;
    behavior_ac.dictionary = "ScrollIntoViewOptions";
    behavior_ac.member = "behavior";
    v8::Local<v8::Value> behavior_value;
    // The members are read in the order behavior, block, inline. Script can observe this through
    // getters on the object, so keep the order. An undefined behavior leaves "auto" in place, and
    // a failure in any member returns before anything scrolls.
    if (!bindings::DictionaryGet(behavior_ac, arg, "behavior", &behavior_value) ||
        (!behavior_value->IsUndefined() &&
         !bindings::ToEnum(behavior_ac, behavior_value, {"auto", "instant", "smooth"},
                           "ScrollBehavior", &behavior)))
      return;
    if (!ReadAlignment(ac, arg, "block", ScrollAlignment::kStart, &block) ||
        !ReadAlignment(ac, arg, "inline", ScrollAlignment::kNearest,
                       &inline_axis))
      return;
  } else if (!arg->IsUndefined() && !arg->BooleanValue(isolate)) {
    block = ScrollAlignment::kEnd;
  }
  impl->ScrollIntoView(block, inline_axis, behavior);
}

void DOMException_Constructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (!bindings::CheckConstructCall(info, "DOMException"))
    return;
  static const ExceptionContext ctx{ExceptionContext::Kind::kConstructor,
                                    "DOMException", nullptr};
  v8::Isolate* isolate = info.GetIsolate();
  // An undefined argument counts as missing, so new DOMException(undefined, "AbortError") has an
  // empty message and the name "AbortError", and a call without arguments gets the name "Error".
  std::string message, name = "Error";
  ArgContext ac1{isolate, &ctx, 1}, ac2{isolate, &ctx, 2};
  if (info.Length() > 0 && !info[0]->IsUndefined() &&
      !bindings::ToDOMString(ac1, info[0], &message))
    return;
  if (info.Length() > 1 && !info[1]->IsUndefined() &&
      !bindings::ToDOMString(ac2, info[1], &name))
    return;
  scoped_refptr<DOMException> exception = DOMException::Create(message, name);
  // Ties the new exception to the object that the construct call already created as this, so no
  // second wrapper is returned.
  bindings::AssociateWithThis(info, exception.get(),
                              &kDOMExceptionWrapperTypeInfo);
}

void Document_createElement_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  CreateElementImpl(info, false);
}

void Document_createElementNS_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  CreateElementImpl(info, true);
}

void Document_defaultView_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  Document* document = bindings::ToImpl<Document>(info.Holder());
  if (!document)
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  bindings::SetReturn(info, document->domWindow());
}

void Node_baseURI_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  Node* node = bindings::ToImpl<Node>(info.Holder());
  if (!node)
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  GURL base = node->GetDocument().BaseURL();
  // When the base URL is not valid the document's own URL is returned in its place, so script gets
  // a string either way.
  bindings::SetReturn(info, base.is_valid() ? base.spec() : node->GetDocument().URL());
}

void MutationObserver_Constructor(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (!bindings::CheckConstructCall(info, "MutationObserver"))
    return;
  static const ExceptionContext ctx{ExceptionContext::Kind::kConstructor,
                                    "MutationObserver", nullptr};
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  v8::Local<v8::Function> callback;
  ArgContext ac{isolate, &ctx, 1};
  // A value that cannot be called is turned down here, before any observer exists, so
  // V8MutationCallback can rely on holding a function.
  if (!info[0]->IsFunction()) {
    bindings::ThrowArgumentTypeError(ac, "MutationCallback");
    return;
  }
  callback = info[0].As<v8::Function>();
  // The callback is bound to the world of the context that is current at construction. The
  // observer takes it over through the unique_ptr, and Call() later runs it on the observer's
  // behalf.
  scoped_refptr<MutationObserver> observer =
      MutationObserver::Create(std::make_unique<V8MutationCallback>(
          isolate, ScriptState::WorldOf(isolate->GetCurrentContext()),
          callback));
  bindings::AssociateWithThis(info, observer.get(),
                              &kMutationObserverWrapperTypeInfo);
}

// Builds a getter and setter pair for each entry of kCSSProperties. This loop is what fills
// info.Data() for StylePropertyGetter and StylePropertySetter, and both depend on it being the
// dashed name.
void CSSStyleDeclaration_Install(v8::Isolate* isolate,
                                 v8::Local<v8::FunctionTemplate> templ) {
  // With this signature V8 checks that the receiver was made from templ before it enters the
  // native accessors, and throws a TypeError for other objects.
  v8::Local<v8::Signature> sig = v8::Signature::New(isolate, templ);
  for (const char* property : kCSSProperties) {
    v8::Local<v8::String> data = bindings::V8AtomicString(isolate, property);
    // The 0 here and the 1 for the setter are the length values script sees on the functions.
    // kThrow makes calling either of them with new fail.
    auto getter = v8::FunctionTemplate::New(isolate, StylePropertyGetter, data,
                                            sig, 0, v8::ConstructorBehavior::kThrow);
    auto setter = v8::FunctionTemplate::New(isolate, StylePropertySetter, data,
                                            sig, 1, v8::ConstructorBehavior::kThrow);
    std::string camel = CamelCase(property);
    // The accessors go on the prototype template, so all style objects share them and they are not
    // own properties of each object.
    templ->PrototypeTemplate()->SetAccessorProperty(
        bindings::V8AtomicString(isolate, camel), getter, setter);
    // "margin-top" is registered a second time under its dashed name, with the same pair of
    // functions. "color" is the same in both forms and is registered once, while "float" gets both
    // cssFloat and float.
    if (camel != property) {
      templ->PrototypeTemplate()->SetAccessorProperty(
          bindings::V8AtomicString(isolate, property), getter, setter);
    }
  }
}

void HTMLIFrameElement_contentWindow_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* iframe = bindings::ToImpl<HTMLIFrameElement>(info.Holder());
  if (!iframe)
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  LocalFrame* frame = iframe->content_frame();
  // As in HTML, the window is handed out whatever the frame's origin. An iframe that has no frame
  // gives null.
  bindings::SetReturn(info, frame ? frame->DomWindow() : nullptr);
}

void HTMLIFrameElement_contentDocument_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* iframe = bindings::ToImpl<HTMLIFrameElement>(info.Holder());
  if (!iframe)
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  LocalFrame* frame = iframe->content_frame();
  // Only a document the embedder's frame may access is reachable.
  LocalDOMWindow* embedder = iframe->GetDocument().domWindow();
  // The order matters: each pointer is tested before the next step uses it, and CanAccess() comes
  // last because it needs both frames. Each failure ends in null and not in an exception, so
  // script cannot tell a missing frame from one it may not access.
  if (!frame || !embedder || !embedder->frame() ||
      !embedder->frame()->CanAccess(*frame)) {
    info.GetReturnValue().SetNull();
    return;
  }
  bindings::SetReturn(info, frame->GetDocument());
}

}  // namespace custom
}  // namespace blink
