// The Notification constructor's options and its static members.
#include <memory>
#include <string>

#include "blink/bindings/v8_custom.h"
#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/custom/pending_promise.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/notifications/notification.h"

namespace blink {

using bindings::CurrentWindow;
using bindings::ErrorPrefix;
using bindings::ExceptionContext;
using bindings::InvokeAndReport;
using bindings::ToStdString;

namespace {

// Reads `key` of `options` as a string (absent: untouched); false when a
// getter or a conversion threw.
bool ReadString(v8::Isolate* isolate, v8::Local<v8::Object> options,
                const char* key, std::string* out) {
  // False means an exception is already pending, so callers must return without throwing another
  // or touching V8 further.
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Value> value;
  if (!options->Get(context, bindings::V8String(isolate, key)).ToLocal(&value))
    return false;
  // Undefined counts as absent and keeps the caller's default in `out`, but null does not: it is
  // converted like any other value, so a lang of null becomes the text "null".
  if (value->IsUndefined())
    return true;
  v8::Local<v8::String> text;
  // Conversion can run the page's toString() and throws for a Symbol, so it needs its own check
  // after the getter's.
  if (!value->ToString(context).ToLocal(&text))
    return false;
  *out = ToStdString(isolate, text);
  return true;
}

// Works like ReadString, but false can only come from the getter, since BooleanValue cannot throw.
// Truthiness decides: 0, null and an empty string give false, while the string "false" gives true.
bool ReadBoolean(v8::Isolate* isolate, v8::Local<v8::Object> options,
                 const char* key, bool* out) {
  v8::Local<v8::Value> value;
  if (!options->Get(isolate->GetCurrentContext(), bindings::V8String(isolate, key))
           .ToLocal(&value))
    return false;
  // An explicit undefined leaves `*out` at the default it had on entry.
  if (!value->IsUndefined())
    *out = value->BooleanValue(isolate);
  return true;
}

}  // namespace

namespace custom {

// Converts the title, then reads the options member by member, and creates the Notification only
// once all of that has succeeded. Each early return leaves with nothing created, so a failing
// getter or a bad value has no effect beyond its exception.
void Notification_Constructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (!bindings::CheckConstructCall(info, "Notification"))
    return;
  static const ExceptionContext ctx{ExceptionContext::Kind::kConstructor,
                                    "Notification", nullptr};
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  v8::Local<v8::String> title_text;
  // The title is converted before any option is read, so a throwing title keeps the option getters
  // from running at all.
  if (!info[0]->ToString(isolate->GetCurrentContext()).ToLocal(&title_text))
    return;
  NotificationOptions options;
  // Null and undefined options mean the defaults, while any other non-object, such as 5 or a
  // string, is a TypeError.
  if (info.Length() > 1 && !info[1]->IsNullOrUndefined()) {
    if (!info[1]->IsObject()) {
      bindings::ThrowTypeError(
          isolate, ErrorPrefix(ctx) +
                       "The provided value is not of type 'NotificationOptions'.");
      return;
    }
    v8::Local<v8::Object> object = info[1].As<v8::Object>();
    // Held apart from `options` because the raw text still has to be resolved against the
    // document's URL.
    std::string icon;
    // The reads run in this order and `||` stops at the first failure, so getters after a throwing
    // one do not run and its exception reaches the caller unchanged.
    if (!ReadString(isolate, object, "dir", &options.dir) ||
        !ReadString(isolate, object, "lang", &options.lang) ||
        !ReadString(isolate, object, "body", &options.body) ||
        !ReadString(isolate, object, "tag", &options.tag) ||
        !ReadString(isolate, object, "icon", &icon) ||
        !ReadBoolean(isolate, object, "silent", &options.silent) ||
        !ReadBoolean(isolate, object, "requireInteraction",
                     &options.require_interaction)) {
      return;
    }
    // The comparison is exact, so "LTR" is refused, and so is null, which ReadString turned into
    // "null". An absent dir is tested with the default of NotificationOptions, which must
    // therefore stay one of these three.
    if (options.dir != "auto" && options.dir != "ltr" && options.dir != "rtl") {
      bindings::ThrowTypeError(
          isolate, ErrorPrefix(ctx) + "The provided value '" + options.dir +
                       "' is not a valid enum value of type NotificationDirection.");
      return;
    }
    LocalDOMWindow* window = CurrentWindow(isolate);
    if (!icon.empty() && window && window->document()) {
      // A relative icon is resolved against the document. One that does not resolve to a valid URL
      // becomes an empty string instead of an error, so the notification is still created.
      GURL url = window->document()->CompleteURL(icon);
      options.icon = url.is_valid() ? url.spec() : std::string();
    }
  }
  // Looked up after the options because their getters run page script; the frame test thus
  // reflects the state after that script, right before the window is used.
  LocalDOMWindow* window = CurrentWindow(isolate);
  if (!window || !window->frame()) {
    bindings::ThrowTypeError(isolate,
                             ErrorPrefix(ctx) + "The document is not active.");
    return;
  }
  scoped_refptr<Notification> notification = Notification::Create(
      window, ToStdString(isolate, title_text), options);
  // No return value is set: a construct call yields its own `this`, which is tied to the new
  // notification here.
  bindings::AssociateWithThis(info, notification.get(),
                              &kNotificationWrapperTypeInfo);
}

void Notification_permission_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  // A static member has no instance to unwrap, so the window comes from the isolate. The
  // permission is asked for at each read and not cached here.
  v8::Isolate* isolate = info.GetIsolate();
  info.GetReturnValue().Set(bindings::V8String(
      isolate, Notification::Permission(CurrentWindow(isolate))));
}

void Notification_maxActions_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  // The desktop shows no buttons of a page's own.
  info.GetReturnValue().Set(0);
}

void Notification_requestPermission_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  // Begin has already set the promise as the return value, so later paths only need to settle it.
  // The unique_ptr becomes a shared_ptr because the lambda below captures it and must remain
  // copyable; null means that no resolver could be made.
  std::shared_ptr<PendingPromise> pending = PendingPromise::Begin(info);
  if (!pending)
    return;
  std::shared_ptr<v8::Global<v8::Function>> callback;
  // An argument that is not a function is ignored rather than refused, and `callback` stays null.
  // The Global keeps the function alive until the answer comes, which a Local of this call could
  // not do.
  if (info.Length() > 0 && info[0]->IsFunction())
    callback = std::make_shared<v8::Global<v8::Function>>(
        isolate, info[0].As<v8::Function>());
  // Window, frame, frame client and notification client may each be missing; any gap in the chain
  // ends in a null `client`, which is handled below as a denial.
  LocalDOMWindow* window = CurrentWindow(isolate);
  LocalFrame* frame = window ? window->frame() : nullptr;
  NotificationClient* client =
      frame && frame->client() ? frame->client()->GetNotificationClient()
                               : nullptr;
  // Both ways of answering go through this lambda, so the callback and the promise get the same
  // status. It captures shared pointers by value because it may run after this method has
  // returned.
  auto settle = [pending, callback](const std::string& status) {
    v8::Isolate* isolate = pending->isolate;
    pending->Settle(
        [&]() -> v8::Local<v8::Value> {
          // Made inside Settle, which has a handle scope open and runs this in the promise's
          // context.
          v8::Local<v8::Value> value = bindings::V8String(isolate, status);
          if (callback) {
            v8::Local<v8::Context> context = pending->context.Get(isolate);
            v8::Local<v8::Function> fn = callback->Get(isolate);
            // The callback runs before the promise is resolved, since Settle resolves with what
            // this function returns.
            InvokeAndReport(context, fn, v8::Undefined(isolate), 1, &value);
          }
          return value;
        },
        "");
  };
  if (!client) {
    // Settles at once, so the callback runs before requestPermission() returns, and script
    // receives a promise that is already resolved.
    settle("denied");
    return;
  }
  client->RequestPermission(settle);
}

}  // namespace custom
}  // namespace blink
