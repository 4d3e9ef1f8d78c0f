// window.open, window.opener and the proxies of windows in other renderers.
#include <string>
#include <vector>

#include "base/strings/string_util.h"
#include "blink/bindings/v8_custom.h"
#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/serialized_value.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/remote_window.h"
#include "url/origin.h"

namespace blink {

namespace {

using bindings::ArgContext;
using bindings::ExceptionContext;

bool IsFeatureSeparator(char c) {
  return base::IsAsciiWhitespace(c) || c == '=' || c == ',';
}

// What window.open's features string says of the opener relation and of
// the kind of window, tokenized as the HTML standard does.
struct OpenFeatures {
  // Set separately from noreferrer, but Window_open_Method treats either one as a request to
  // withhold the opener.
  bool noopener = false;
  bool noreferrer = false;
  // A size, a position or "popup": a popup rather than a tab.
  bool popup = false;
};

// A feature given without a value counts as switched on: "noopener" is true, "noopener=0" is false
// and "noopener=1" is true. Other words, such as "no", convert to 0 and are false.
bool ParseBooleanFeature(const std::string& value) {
  if (value.empty() || base::EqualsCaseInsensitiveASCII(value, "yes") ||
      base::EqualsCaseInsensitiveASCII(value, "true"))
    return true;
  return std::atoi(value.c_str()) != 0;
}

// Traced for "noopener, width=400": the first key ends at the comma with an empty value, so
// noopener is true. The comma and the space are skipped, and the key "width" with the value "400"
// sets popup. Each pass consumes at least one character, so the loop ends on any input.
OpenFeatures ParseOpenFeatures(const std::string& features) {
  OpenFeatures result;
  size_t i = 0;
  const size_t n = features.size();
  while (i < n) {
    while (i < n && IsFeatureSeparator(features[i])) ++i;
    size_t start = i;
    while (i < n && !IsFeatureSeparator(features[i])) ++i;
    // Keys are compared in lower case, so "NoOpener" matches. The value keeps its case, as
    // ParseBooleanFeature ignores it anyway.
    const std::string key =
        base::ToLowerASCII(std::string_view(features).substr(start, i - start));
    while (i < n && base::IsAsciiWhitespace(features[i])) ++i;
    std::string value;
    // Spaces around "=" are allowed, as in "width = 400". Without a "=" the value stays empty and
    // the next token is read as a key of its own.
    if (i < n && features[i] == '=') {
      ++i;
      while (i < n && base::IsAsciiWhitespace(features[i])) ++i;
      start = i;
      while (i < n && !IsFeatureSeparator(features[i])) ++i;
      value = features.substr(start, i - start);
    }
    // Happens when only separators were left, for example after a trailing comma.
    if (key.empty()) continue;
    if (key == "noopener") result.noopener = ParseBooleanFeature(value);
    else if (key == "noreferrer") result.noreferrer = ParseBooleanFeature(value);
    else if (key == "popup") result.popup = ParseBooleanFeature(value);
    else if (key == "width" || key == "height" || key == "left" ||
             key == "top" || key == "innerwidth" || key == "innerheight" ||
             key == "screenx" || key == "screeny")
      result.popup = true;
  }
  return result;
}

// The `index` argument as a string; `fallback` when undefined (or absent).
bool StringArgument(const v8::FunctionCallbackInfo<v8::Value>& info, int index,
                    const ExceptionContext& ctx, const std::string& fallback,
                    std::string* out) {
  // Lets callers tell an omitted argument from an empty one: only the former gets the fallback.
  if (info.Length() <= index || info[index]->IsUndefined()) {
    *out = fallback;
    return true;
  }
  ArgContext ac{info.GetIsolate(), &ctx, index + 1};
  return bindings::ToDOMString(ac, info[index], out);
}

// A window of another renderer has no document, globals or other members
// to read here: asking for one is refused as for a window of another
// origin. Only names its interface has (and `then`, which promises ask
// every value for) go through.
void ThrowRemoteWindowAccess(v8::Isolate* isolate) {
  LocalDOMWindow* window = bindings::CurrentWindow(isolate);
  bindings::ThrowDOMException(
      isolate, DOMExceptionCode::kSecurityError,
      "Blocked a frame with origin \"" +
          (window ? window->origin() : std::string("null")) +
          "\" from accessing a cross-origin frame.");
}

void RemoteWindowNamedGetter(v8::Local<v8::Name> name,
                             const v8::PropertyCallbackInfo<v8::Value>& info) {
  // Returning without a value lets V8 go on with its normal lookup, so well-known symbols do not
  // throw.
  if (!name->IsString()) return;
  v8::Isolate* isolate = info.GetIsolate();
  // Awaiting a remote window, or resolving a promise with it, reads `then`. Throwing here would
  // turn that into a rejection.
  if (bindings::ToStdString(isolate, name) == "then") return;
  ThrowRemoteWindowAccess(isolate);
}

void RemoteWindowNamedSetter(v8::Local<v8::Name> name,
                             v8::Local<v8::Value> value,
                             const v8::PropertyCallbackInfo<v8::Value>& info) {
  // Assigning a string name that the interface lacks throws; a symbol falls through to the
  // ordinary store.
  if (name->IsString()) ThrowRemoteWindowAccess(info.GetIsolate());
}

}  // namespace

namespace custom {

void RemoteWindow_Install(v8::Isolate* isolate,
                          v8::Local<v8::FunctionTemplate> templ) {
  // Non-masking: the interface's own members (on the prototype) answer
  // first; only names it lacks reach these.
  templ->InstanceTemplate()->SetHandler(v8::NamedPropertyHandlerConfiguration(
      RemoteWindowNamedGetter, RemoteWindowNamedSetter, nullptr, nullptr,
      nullptr, v8::Local<v8::Value>(),
      v8::PropertyHandlerFlags::kNonMasking));
}

void Window_opener_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* window = bindings::ToImpl<LocalDOMWindow>(info.Holder());
  if (!window) return bindings::ThrowIllegalInvocation(info.GetIsolate());
  // A window that has lost its frame has no opener to report and ends in the null branch.
  LocalFrame* frame = window->frame();
  // An opener in this renderer is its window itself.
  if (LocalFrame* local = frame ? frame->LocalOpener() : nullptr;
      local && local->DomWindow()) {
    bindings::SetReturn(info, local->DomWindow());
    return;
  }
  // Reached when no local opener with a window exists; the opener may then live in another
  // renderer and is represented by its proxy.
  RemoteWindow* opener = frame ? frame->Opener() : nullptr;
  if (!opener) {
    info.GetReturnValue().SetNull();
    return;
  }
  bindings::SetReturn(info, opener);
}

// Converts the arguments, resolves the URL, then either reuses a frame with the given name or asks
// the frame to open a new window. Errors in the arguments or the URL are thrown before anything is
// navigated or opened.
void Window_open_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "Window", "open"};
  v8::Isolate* isolate = info.GetIsolate();
  auto* window = bindings::ToImpl<LocalDOMWindow>(info.Holder());
  if (!window) return bindings::ThrowIllegalInvocation(isolate);
  std::string url, target, features;
  if (!StringArgument(info, 0, ctx, "", &url) ||
      !StringArgument(info, 1, ctx, "_blank", &target) ||
      !StringArgument(info, 2, ctx, "", &features))
    return;
  // Null is the answer for each early return from here on; the success paths overwrite it.
  info.GetReturnValue().SetNull();
  LocalFrame* frame = window->frame();
  Document* document = window->document();
  if (!frame || frame->IsDetached() || !document) return;
  // An explicit empty string gets past the fallback in StringArgument, so it is mapped to the
  // default here.
  if (target.empty()) target = "_blank";
  // Resolving an empty string would give the document's own URL, so that case is replaced by a
  // blank page.
  GURL target_url = url.empty() ? GURL("about:blank") : document->CompleteURL(url);
  if (!target_url.is_valid()) {
    return bindings::ThrowDOMException(
        isolate, DOMExceptionCode::kSyntaxError,
        "Failed to execute 'open' on 'Window': Unable to open a window with "
        "invalid URL '" + url + "'.");
  }
  // Script URLs would run in another window's document.
  if (target_url.SchemeIs("javascript")) return;
  const OpenFeatures parsed = ParseOpenFeatures(features);
  const bool opener_suppressed = parsed.noopener || parsed.noreferrer;

  // A frame of this page by that name loads the URL itself.
  if (LocalFrame* existing = frame->FindFrameForTarget(target)) {
    // open("", name) only looks up an existing frame, so the page in it must not be replaced by
    // the blank URL chosen above.
    if (!url.empty()) existing->NavigationRequested(target_url, false);
    if (!opener_suppressed && existing->DomWindow())
      bindings::SetReturn(info, existing->DomWindow());
    return;
  }
  WindowOpenRequest request;
  request.url = target_url;
  // "_blank" is a keyword and not a name, in whatever case it is written, so the new window is
  // left unnamed.
  if (!base::EqualsCaseInsensitiveASCII(target, "_blank"))
    request.frame_name = target;
  request.features = features;
  request.disposition = parsed.popup ? 5 : 3;
  // Activation is used up only when a new window is requested; the paths that returned earlier
  // leave it to the page.
  request.user_gesture = frame->ConsumeUserActivation();
  request.opener_suppressed = opener_suppressed;
  request.no_referrer = parsed.noreferrer;
  const LocalFrame::OpenedWindow opened = frame->OpenWindow(request);
  // The window has been opened all the same; the script just gets null, so it holds no reference
  // to it.
  if (opener_suppressed) return;
  // A window in this renderer is returned directly, one elsewhere through its proxy. If neither
  // was created, the null set earlier stands.
  if (opened.local)
    bindings::SetReturn(info, opened.local);
  else if (opened.remote)
    bindings::SetReturn(info, opened.remote);
}

void RemoteWindow_opener_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  // The relations of a window in another renderer are not visible here.
  info.GetReturnValue().SetNull();
}

// Counterpart of PostMessageImpl for a target in another renderer. The origin is worked out here,
// because what is sent on is a finished origin string or "*".
void RemoteWindow_postMessage_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "Window", "postMessage"};
  v8::Isolate* isolate = info.GetIsolate();
  auto* target = bindings::ToImpl<RemoteWindow>(info.Holder());
  if (!target) return bindings::ThrowIllegalInvocation(isolate);
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  std::string target_origin = "/";
  if (info.Length() > 1) {
    if (info[1]->IsObject()) {
      v8::Local<v8::Value> v;
      ArgContext oc{isolate, &ctx, 2, "targetOrigin", "WindowPostMessageOptions"};
      if (!bindings::DictionaryGet(oc, info[1], "targetOrigin", &v)) return;
      if (!v->IsUndefined() && !bindings::ToDOMString(oc, v, &target_origin))
        return;
    } else {
      ArgContext ac{isolate, &ctx, 2};
      if (!bindings::ToDOMString(ac, info[1], &target_origin)) return;
    }
  }
  LocalDOMWindow* source = bindings::CurrentWindow(isolate);
  // "/" is relative to the sender, so it is replaced by the sender's origin before it leaves this
  // renderer. Without a source window it becomes "null".
  if (target_origin == "/") {
    target_origin = source ? source->origin() : "null";
  } else if (target_origin != "*") {
    const GURL url(target_origin);
    // Checked before the message is serialized, so a bad origin throws without running any getters
    // on the message object.
    if (!url.is_valid()) {
      return bindings::ThrowDOMException(
          isolate, DOMExceptionCode::kSyntaxError,
          "Failed to execute 'postMessage' on 'Window': Invalid target "
          "origin '" + target_origin + "' in a call to 'postMessage'.");
    }
    // Reduces the URL to its scheme, host and port. A path in the argument is dropped and does not
    // stop the message from matching.
    target_origin = url::Origin::Create(url).Serialize();
  }
  std::vector<uint8_t> bytes;
  if (!bindings::SerializeValue(isolate, info[0], ctx, &bytes)) return;
  target->PostMessage(std::move(bytes), target_origin);
}

}  // namespace custom
}  // namespace blink
