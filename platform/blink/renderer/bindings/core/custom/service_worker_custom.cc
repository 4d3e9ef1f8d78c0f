// navigator.serviceWorker's promises and the service worker scope's
// events, clients and messages.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/strings/string_util.h"
#include "blink/bindings/v8_custom.h"
#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/custom/pending_promise.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/bindings/core/wrapper_store.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/fetch/response.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/navigator.h"
#include "blink/renderer/core/frame/url_resolver.h"
#include "blink/renderer/core/service_worker/service_worker_container.h"
#include "blink/renderer/core/service_worker/service_worker_global_scope.h"
#include "blink/renderer/core/workers/worker_message.h"
#include "blink/renderer/core/workers/worker_thread.h"

namespace blink {

// Creates the container at the first use and keeps it, so later reads give the same object, and a
// page that does not touch it pays nothing.
ServiceWorkerContainer* Navigator::serviceWorker() {
  if (!service_worker_)
    service_worker_ = base::MakeRefCounted<ServiceWorkerContainer>(window_);
  return service_worker_.get();
}

namespace {

using bindings::ExceptionContext;

// Takes `pending` by value, so the handles are released on return and the caller cannot settle the
// promise again. Unlike RejectNow, it passes any value on, such as a DOMException or an exception
// that was caught. It opens no handle scope, so it is meant for use inside a call from script.
void RejectWith(std::unique_ptr<PendingPromise> pending, v8::Local<v8::Value> error) {
  pending->resolver.Get(pending->isolate)
      ->Reject(pending->context.Get(pending->isolate), error)
      .Check();
}

// Gives undefined for a missing argument, so callers can test the value without looking at
// Length() first.
v8::Local<v8::Value> Optional(const v8::FunctionCallbackInfo<v8::Value>& info, int i) {
  return info.Length() > i ? info[i] : v8::Undefined(info.GetIsolate()).As<v8::Value>();
}

// Reads a string member of a dictionary argument; false when it threw.
bool StringMember(v8::Isolate* isolate, v8::Local<v8::Value> dict, const char* name,
                  std::string* out, bool* present) {
  *present = false;
  // Anything but an object, including undefined and null, counts as a dictionary without members.
  // `*out` is then untouched, which is how register() keeps "classic" as its default type.
  if (!dict->IsObject()) return true;
  v8::Local<v8::Value> value;
  if (!dict.As<v8::Object>()
           ->Get(isolate->GetCurrentContext(), bindings::V8String(isolate, name))
           .ToLocal(&value))
    return false;
  // `present` stays false here. It lets the caller tell a member that was left out from one given
  // as an empty string.
  if (value->IsUndefined()) return true;
  v8::Local<v8::String> text;
  // May run the page's toString(). Null is not treated as absent and becomes the text "null".
  if (!value->ToString(isolate->GetCurrentContext()).ToLocal(&text)) return false;
  *out = bindings::ToStdString(isolate, text);
  *present = true;
  return true;
}

// On null an exception is already pending, so callers must simply return.
ServiceWorkerGlobalScope* ScopeOf(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ServiceWorkerGlobalScope* scope = ServiceWorkerGlobalScope::Current();
  if (!scope) bindings::ThrowIllegalInvocation(info.GetIsolate());
  return scope;
}

// Runs `ask` on the page's thread with the worker's runner; `answer` then
// settles the promise on the worker's thread with what `ask` returned.
template <typename Result>
void AskWindow(const v8::FunctionCallbackInfo<v8::Value>& info,
               base::OnceCallback<Result(ServiceWorkerRunner*)> ask,
               v8::Local<v8::Value> (*answer)(v8::Isolate*, const Result&)) {
  // The promise stays on the worker's thread while the question goes to the page's thread and the
  // result comes back, two posted tasks in all. The method itself returns before either task has
  // to run.
  ServiceWorkerGlobalScope* scope = ScopeOf(info);
  if (!scope) return;
  v8::Local<v8::Context> context = info.GetIsolate()->GetCurrentContext();
  v8::Local<v8::Promise::Resolver> resolver;
  if (!v8::Promise::Resolver::New(context).ToLocal(&resolver)) return;
  info.GetReturnValue().Set(resolver->GetPromise());
  // V8 handles belong to the worker's isolate and may not be used on the page's thread. The scope
  // therefore keeps the resolver, and just this number makes the trip.
  const int id = scope->AddPending(resolver);
  // The reference is bound into the task, so the proxy is still alive when the task runs on the
  // page's thread.
  scoped_refptr<WorkerMessagingProxy> proxy(scope->thread()->proxy());
  proxy->PostToPage(base::BindOnce(
      [](scoped_refptr<WorkerMessagingProxy> proxy,
         base::OnceCallback<Result(ServiceWorkerRunner*)> ask, int id,
         v8::Local<v8::Value> (*answer)(v8::Isolate*, const Result&)) {
        auto* runner = static_cast<ServiceWorkerRunner*>(proxy->object());
        // Without a runner there is nobody to ask; no answer is posted, and the promise stays
        // pending.
        if (!runner) return;
        // Runs on the page's thread. The result is then moved into the task for the worker, so a
        // Result type must be plain data without script handles.
        Result result = std::move(ask).Run(runner);
        proxy->PostToWorker(base::BindOnce(
            [](int id, Result result,
               v8::Local<v8::Value> (*answer)(v8::Isolate*, const Result&)) {
              // Looked up again instead of captured, because the scope may have gone between the
              // two tasks.
              ServiceWorkerGlobalScope* scope = ServiceWorkerGlobalScope::Current();
              if (!scope) return;
              v8::Isolate* isolate = scope->thread()->isolate();
              // A posted task starts without a handle scope or an entered context, and both are
              // needed before `answer` can create script values.
              v8::HandleScope handle_scope(isolate);
              v8::Local<v8::Context> context = scope->thread()->context();
              v8::Context::Scope context_scope(context);
              // Takes the resolver out under its number, so one answer settles one promise; an
              // empty handle means that it is no longer waiting.
              v8::Local<v8::Promise::Resolver> resolver = scope->TakePending(id);
              if (resolver.IsEmpty()) return;
              // `answer` is a plain function pointer, so it cannot capture state from the thread
              // that asked; what it needs must be in `result`.
              resolver->Resolve(context, answer(isolate, result)).Check();
              // No script call surrounds this task whose end would run microtasks, so the
              // promise's reactions are run here.
              isolate->PerformMicrotaskCheckpoint();
            },
            id, std::move(result), answer));
      },
      proxy, std::move(ask), id, answer));
}

using ClientList = std::vector<ServiceWorkerGlobalScope::ClientInfo>;

// The window that runs the worker, as its client (the only one it has).
ClientList WindowClient(bool include_uncontrolled, ServiceWorkerRunner* runner) {
  // Runs on the page's thread and copies what it needs into plain structs, which may then cross to
  // the worker. The list has one entry at most, and is empty once the container, its window or the
  // document is gone.
  ClientList out;
  ServiceWorkerContainer* container = runner->container();
  LocalDOMWindow* window = container ? container->window() : nullptr;
  if (!window || !window->document()) return out;
  const bool controlled = container->IsControlledBy(runner->version_id());
  // A window that this version does not control is listed only on request, and its entry still
  // records `controlled` as false.
  if (controlled || include_uncontrolled)
    out.push_back({window->document()->url(), container->ClientId(), controlled});
  return out;
}

v8::Local<v8::Value> ClientObject(v8::Isolate* isolate,
                                  const ServiceWorkerGlobalScope::ClientInfo& info) {
  // Makes a new Client at each call, so two lookups of the same window give script two different
  // objects; comparing their ids is the way to match them.
  scoped_refptr<Client> client(new Client(info.url, info.id));
  return bindings::ToV8(isolate, client.get());
}

// update() and unregister(): `call` of the registration's container, or a
// rejection once its window went.
void OnRegistration(const v8::FunctionCallbackInfo<v8::Value>& info, const char* prefix,
                    void (ServiceWorkerContainer::*call)(ServiceWorkerRegistration*,
                                                         std::unique_ptr<PendingPromise>)) {
  // The two methods differ only in the error prefix and in the container member that is called,
  // which takes over the promise.
  v8::Isolate* isolate = info.GetIsolate();
  auto* registration = bindings::ToImpl<ServiceWorkerRegistration>(info.Holder());
  if (!registration) return bindings::ThrowIllegalInvocation(isolate);
  // Begun before the container is checked, so that a lost window shows as a rejected promise. Only
  // a wrong receiver throws directly.
  std::unique_ptr<PendingPromise> pending = PendingPromise::Begin(info);
  if (!pending) return;
  ServiceWorkerContainer* container = registration->container();
  if (!container) {
    RejectWith(std::move(pending),
               bindings::CreateDOMException(
                   isolate, DOMExceptionCode::kInvalidStateError,
                   std::string(prefix) + "The document is in an invalid state."));
    return;
  }
  (container->*call)(registration, std::move(pending));
}

}  // namespace

namespace custom {

// --- the page's side --------------------------------------------------------

void ServiceWorkerContainer_ready_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* container = bindings::ToImpl<ServiceWorkerContainer>(info.Holder());
  if (!container) return bindings::ThrowIllegalInvocation(info.GetIsolate());
  v8::Local<v8::Promise> ready = container->Ready(info.GetIsolate());
  // Ready gives the promise itself, so no PendingPromise is involved; if it is empty, no return
  // value is set.
  if (!ready.IsEmpty()) info.GetReturnValue().Set(ready);
}

// Checks the document, the arguments, the type, the URLs, the origins and the escapes, in that
// order, and the first failure rejects the promise. Only a registration that passed them all
// reaches Register, which then owns the promise.
void ServiceWorkerContainer_register_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "ServiceWorkerContainer", "register"};
  v8::Isolate* isolate = info.GetIsolate();
  auto* container = bindings::ToImpl<ServiceWorkerContainer>(info.Holder());
  if (!container) return bindings::ThrowIllegalInvocation(isolate);
  std::unique_ptr<PendingPromise> pending = PendingPromise::Begin(info);
  if (!pending) return;
  const std::string prefix = "Failed to register a ServiceWorker: ";
  LocalDOMWindow* window = container->window();
  Document* document = window ? window->document() : nullptr;
  if (!document) {
    RejectWith(std::move(pending),
               bindings::CreateDOMException(isolate, DOMExceptionCode::kInvalidStateError,
                                  prefix + "The document is in an invalid state."));
    return;
  }
  // A missing argument rejects rather than throws, because the promise has already been set as the
  // return value.
  if (info.Length() < 1) {
    RejectWith(std::move(pending),
               v8::Exception::TypeError(bindings::V8String(
                   isolate, bindings::ErrorPrefix(ctx) +
                                "1 argument required, but only 0 present.")));
    return;
  }
  // Catches what the conversions below throw, so that it can become the promise's rejection
  // instead of leaving register() as an exception.
  v8::TryCatch try_catch(isolate);
  v8::Local<v8::String> text;
  // "classic" is the default that StringMember leaves in place when the type is absent.
  std::string scope_text, type = "classic";
  bool has_scope = false, has_type = false;
  // Each step can run page script. They run in the order URL, scope, type, and `||` stops at the
  // first that throws.
  if (!info[0]->ToString(isolate->GetCurrentContext()).ToLocal(&text) ||
      !StringMember(isolate, Optional(info, 1), "scope", &scope_text, &has_scope) ||
      !StringMember(isolate, Optional(info, 1), "type", &type, &has_type)) {
    // The exception must be fetched before Reset, which clears it from the TryCatch; after that,
    // rejecting runs with nothing pending.
    v8::Local<v8::Value> error = try_catch.Exception();
    try_catch.Reset();
    RejectWith(std::move(pending), error);
    return;
  }
  // An exact comparison, so "Module" or an empty string is refused as an invalid value, while a
  // valid "module" goes on to its own error below.
  if (type != "classic" && type != "module") {
    RejectWith(std::move(pending),
               v8::Exception::TypeError(bindings::V8String(
                   isolate, bindings::ErrorPrefix(ctx) + "The provided value '" + type +
                                "' is not a valid enum value of type WorkerType.")));
    return;
  }
  // Module scripts would run as classic ones: refused rather than run wrongly.
  if (type == "module") {
    RejectWith(std::move(pending),
               bindings::CreateDOMException(isolate, DOMExceptionCode::kNotSupportedError,
                                            prefix + "Module service workers are not supported."));
    return;
  }
  const std::string url_text = bindings::ToStdString(isolate, text);
  // Relative texts are resolved by the document, so the later checks work on complete URLs.
  const GURL script_url = document->CompleteURL(url_text);
  // The default scope is the script's own directory: a script at /app/sw.js gets the scope /app/.
  // A given scope is resolved against the document and not against the script.
  const GURL scope = has_scope ? document->CompleteURL(scope_text)
                               : ResolveURL(script_url, "./");
  // Moves `pending` away through the reference capture, so each use must be followed by a return;
  // that is why the calls below are return statements.
  auto type_error = [&](const std::string& message) {
    RejectWith(std::move(pending),
               v8::Exception::TypeError(bindings::V8String(isolate, prefix + message)));
  };
  // Checked before the scope, because a default scope is derived from this URL and its error would
  // otherwise hide the real cause.
  if (!script_url.is_valid()) return type_error("Invalid script URL '" + url_text + "'.");
  if (!scope.is_valid()) return type_error("Invalid scope URL '" + scope_text + "'.");
  const url::Origin origin = url::Origin::Create(document->url());
  // Pages of no origin (file:, data:) hear the browser's answer.
  if (!origin.opaque()) {
    // The script and the scope are tested separately, so the message can name the one that is of
    // another origin.
    if (!origin.IsSameOriginWith(script_url)) {
      RejectWith(std::move(pending),
                 bindings::CreateDOMException(isolate, DOMExceptionCode::kSecurityError,
                                    prefix + "The origin of the provided scriptURL ('" +
                                        url::Origin::Create(script_url).Serialize() +
                                        "') does not match the current origin ('" +
                                        origin.Serialize() + "')."));
      return;
    }
    if (!origin.IsSameOriginWith(scope)) {
      RejectWith(std::move(pending),
                 bindings::CreateDOMException(isolate, DOMExceptionCode::kSecurityError,
                                    prefix + "The origin of the provided scope ('" +
                                        url::Origin::Create(scope).Serialize() +
                                        "') does not match the current origin ('" +
                                        origin.Serialize() + "')."));
      return;
    }
  }
  // Escaped slashes would let a scope reach past its directory.
  for (const GURL* url : {&script_url, &scope}) {
    // Lower case makes one search find both spellings: /a%2Fb/ becomes /a%2fb/ and is refused, and
    // %5C, the escaped backslash, is found the same way. Only the path is searched, so such
    // escapes in a query are accepted.
    const std::string path = base::ToLowerASCII(url->path());
    if (path.find("%2f") != std::string::npos || path.find("%5c") != std::string::npos)
      return type_error("The provided scope ('" + url->spec() +
                        "') or scriptURL includes a disallowed escape character.");
  }
  // Drops the fragment, so /sw.js#one and /sw.js#two register the same script. Without a '#', find
  // gives npos and substr keeps the whole text.
  auto without_ref = [](const GURL& url) {
    const std::string& spec = url.spec();
    return GURL(spec.substr(0, spec.find('#')));
  };
  container->Register(without_ref(script_url), without_ref(scope), false, std::move(pending));
}

// Looks up the registration for a URL, by default the document's own. A missing document and a URL
// of another origin reject here, before the container is asked.
void ServiceWorkerContainer_getRegistration_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* container = bindings::ToImpl<ServiceWorkerContainer>(info.Holder());
  if (!container) return bindings::ThrowIllegalInvocation(isolate);
  std::unique_ptr<PendingPromise> pending = PendingPromise::Begin(info);
  if (!pending) return;
  LocalDOMWindow* window = container->window();
  Document* document = window ? window->document() : nullptr;
  if (!document) {
    RejectWith(std::move(pending),
               bindings::CreateDOMException(isolate, DOMExceptionCode::kInvalidStateError,
                                  "Failed to get a ServiceWorkerRegistration: The "
                                  "document is in an invalid state."));
    return;
  }
  GURL url = document->url();
  // An explicit undefined counts as no argument. Other values are converted to text and resolved
  // against the document.
  if (info.Length() > 0 && !info[0]->IsUndefined()) {
    v8::Local<v8::String> text;
    if (!info[0]->ToString(isolate->GetCurrentContext()).ToLocal(&text)) return;
    url = document->CompleteURL(bindings::ToStdString(isolate, text));
  }
  // An invalid URL gets the same SecurityError as one of another origin, so validity is tested
  // first and `||` skips the comparison.
  if (!url.is_valid() || !url::Origin::Create(document->url()).IsSameOriginWith(url)) {
    RejectWith(std::move(pending),
               bindings::CreateDOMException(isolate, DOMExceptionCode::kSecurityError,
                                  "Failed to get a ServiceWorkerRegistration: The origin "
                                  "of the provided documentURL ('" +
                                      url::Origin::Create(url).Serialize() +
                                      "') does not match the current origin ('" +
                                      url::Origin::Create(document->url()).Serialize() +
                                      "')."));
    return;
  }
  container->GetRegistration(url, std::move(pending));
}

void ServiceWorkerContainer_getRegistrations_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* container = bindings::ToImpl<ServiceWorkerContainer>(info.Holder());
  if (!container) return bindings::ThrowIllegalInvocation(info.GetIsolate());
  std::unique_ptr<PendingPromise> pending = PendingPromise::Begin(info);
  // The container gets the promise and has to settle it; with no argument to read, nothing is left
  // to reject here.
  if (pending) container->GetRegistrations(std::move(pending));
}

void ServiceWorkerRegistration_update_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  // The prefix only matters when the container is gone; otherwise UpdateRegistration receives the
  // promise.
  OnRegistration(info, "Failed to update a ServiceWorker: ",
                 &ServiceWorkerContainer::UpdateRegistration);
}

void ServiceWorkerRegistration_unregister_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  OnRegistration(info, "Failed to unregister a ServiceWorkerRegistration: ",
                 &ServiceWorkerContainer::Unregister);
}

void ServiceWorker_postMessage_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation, "ServiceWorker",
                                    "postMessage"};
  v8::Isolate* isolate = info.GetIsolate();
  auto* worker = bindings::ToImpl<ServiceWorker>(info.Holder());
  if (!worker) return bindings::ThrowIllegalInvocation(isolate);
  if (info.Length() < 1) return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, 0);
  // Tested before the message is serialized, so a redundant worker causes no getters of the
  // message to run.
  if (worker->GetState() == ServiceWorker::State::kRedundant) {
    bindings::ThrowDOMException(isolate, DOMExceptionCode::kInvalidStateError,
                                bindings::ErrorPrefix(ctx) +
                                    "The ServiceWorker is in redundant state.");
    return;
  }
  WorkerMessage message;
  // Serializing turns the value into a form without script handles of this isolate. On false the
  // message is incomplete and must not be sent.
  if (!SerializeWorkerMessage(isolate, info[0], Optional(info, 1), ctx, &message)) return;
  // The message is moved, since it is not needed here once the worker has it.
  worker->PostMessage(std::move(message));
}

// --- the worker's side ------------------------------------------------------

void ServiceWorkerGlobalScope_caches_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ServiceWorkerGlobalScope* scope = ScopeOf(info);
  // When there is no scope, ScopeOf has already thrown, so nothing more is done.
  if (scope) info.GetReturnValue().Set(bindings::ToV8(info.GetIsolate(), scope->caches()));
}

void ServiceWorkerGlobalScope_skipWaiting_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  // The question is asked on the page's thread, where the runner lives. AskWindow needs some
  // result to carry back, so a bool is sent that the answer ignores.
  AskWindow<bool>(
      info, base::BindOnce([](ServiceWorkerRunner* runner) {
        // Without a container the request is dropped, yet true is still returned and the promise
        // resolves with undefined.
        if (runner->container()) runner->container()->SkipWaitingFromWorker(runner->version_id());
        return true;
      }),
      [](v8::Isolate* isolate, const bool&) -> v8::Local<v8::Value> {
        return v8::Undefined(isolate);
      });
}

void ExtendableEvent_waitUntil_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation, "ExtendableEvent",
                                    "waitUntil"};
  v8::Isolate* isolate = info.GetIsolate();
  // The receiver may be wrapped as a plain ExtendableEvent or as a FetchEvent. Each lookup names
  // one wrapper type, so the second is tried before the call is refused.
  auto* event = static_cast<ExtendableEvent*>(
      WrapperStore::ToScriptWrappable(info.Holder(), &kExtendableEventWrapperTypeInfo));
  if (!event)
    event = static_cast<ExtendableEvent*>(
        WrapperStore::ToScriptWrappable(info.Holder(), &kFetchEventWrapperTypeInfo));
  if (!event) return bindings::ThrowIllegalInvocation(isolate);
  if (info.Length() < 1) return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, 0);
  // Any value is accepted, not just a promise. False means that the event no longer takes any,
  // which script sees as an InvalidStateError.
  if (!event->AddPromise(isolate, info[0]))
    bindings::ThrowDOMException(isolate, DOMExceptionCode::kInvalidStateError,
                                bindings::ErrorPrefix(ctx) +
                                    "The event handler is already finished.");
}

void FetchEvent_request_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* event = bindings::ToImpl<FetchEvent>(info.Holder());
  if (!event) return bindings::ThrowIllegalInvocation(info.GetIsolate());
  // The request is held by the event, so the getter only wraps it.
  info.GetReturnValue().Set(bindings::ToV8(info.GetIsolate(), event->GetRequest()));
}

void FetchEvent_respondWith_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation, "FetchEvent",
                                    "respondWith"};
  v8::Isolate* isolate = info.GetIsolate();
  auto* event = bindings::ToImpl<FetchEvent>(info.Holder());
  if (!event) return bindings::ThrowIllegalInvocation(isolate);
  if (info.Length() < 1) return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, 0);
  // The argument is passed on unexamined, so telling a response from a promise for one is up to
  // RespondWith. False is reported as a second answer to the same event.
  if (!event->RespondWith(isolate, info[0]))
    bindings::ThrowDOMException(isolate, DOMExceptionCode::kInvalidStateError,
                                bindings::ErrorPrefix(ctx) +
                                    "The event has already been responded to.");
}

void Clients_claim_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  // Whether the claim succeeded is not passed to script: the bool comes back with the task, but
  // the promise resolves with undefined either way.
  AskWindow<bool>(
      info, base::BindOnce([](ServiceWorkerRunner* runner) {
        // The container is tested first, and `&&` skips the claim when there is none.
        return runner->container() &&
               runner->container()->ClaimFromWorker(runner->version_id());
      }),
      [](v8::Isolate* isolate, const bool&) -> v8::Local<v8::Value> {
        return v8::Undefined(isolate);
      });
}

void Clients_matchAll_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  bool include_uncontrolled = false;
  v8::Local<v8::Value> options = Optional(info, 0);
  // The options are read here, on the worker's thread, because script objects cannot go to the
  // page. Just the resulting bool is bound into the question.
  if (options->IsObject()) {
    v8::Local<v8::Value> value;
    if (!options.As<v8::Object>()
             ->Get(isolate->GetCurrentContext(),
                   bindings::V8String(isolate, "includeUncontrolled"))
             .ToLocal(&value))
      return;
    // Truthiness decides, and a missing member reads as undefined, which gives false, the same as
    // no options at all.
    include_uncontrolled = value->BooleanValue(isolate);
  }
  AskWindow<ClientList>(
      info, base::BindOnce(&WindowClient, include_uncontrolled),
      [](v8::Isolate* isolate, const ClientList& list) -> v8::Local<v8::Value> {
        // AskWindow has entered the worker's context before calling this, so the array and its
        // clients are created there.
        v8::Local<v8::Context> context = isolate->GetCurrentContext();
        v8::Local<v8::Array> array = v8::Array::New(isolate, static_cast<int>(list.size()));
        // The array's order follows the list, and an empty list resolves with an empty array
        // rather than a rejection.
        for (size_t i = 0; i < list.size(); ++i)
          array->Set(context, static_cast<uint32_t>(i), ClientObject(isolate, list[i]))
              .Check();
        return array;
      });
}

void Clients_get_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  std::string id;
  if (info.Length() > 0) {
    v8::Local<v8::String> text;
    if (!info[0]->ToString(isolate->GetCurrentContext()).ToLocal(&text)) return;
    // Copied into a std::string, since the script string cannot be used on the page's thread.
    id = bindings::ToStdString(isolate, text);
  }
  AskWindow<ClientList>(
      info, base::BindOnce(
                [](std::string id, ServiceWorkerRunner* runner) {
                  // Asks for uncontrolled windows too, so a client can be found by its id whether
                  // or not this version controls it.
                  ClientList all = WindowClient(true, runner);
                  // Removes each client with a different id, which leaves the one that matches or
                  // an empty list.
                  std::erase_if(all, [&](const auto& c) { return c.id != id; });
                  return all;
                },
                id),
      [](v8::Isolate* isolate, const ClientList& list) -> v8::Local<v8::Value> {
        // An unknown id is not an error: the promise resolves with undefined, and script has to
        // test for it.
        if (list.empty()) return v8::Undefined(isolate);
        return ClientObject(isolate, list[0]);
      });
}

void Client_postMessage_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation, "Client",
                                    "postMessage"};
  v8::Isolate* isolate = info.GetIsolate();
  auto* client = bindings::ToImpl<Client>(info.Holder());
  ServiceWorkerGlobalScope* scope = ScopeOf(info);
  if (!client || !scope) return;
  // Comes after the receiver and scope checks, so a wrong receiver does not get the argument
  // error.
  if (info.Length() < 1) return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, 0);
  WorkerMessage message;
  // Serialized on the worker's thread, before the message passes to the page. False means that no
  // message may be sent.
  if (!SerializeWorkerMessage(isolate, info[0], Optional(info, 1), ctx, &message)) return;
  // The worker's one window is every client it knows.
  scope->thread()->proxy()->SendMessageToPage(std::move(message));
}

}  // namespace custom
}  // namespace blink
