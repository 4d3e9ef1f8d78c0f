// The hand-written parts of the Worker object and of a dedicated worker's
// global scope.
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/rand_util.h"
#include "blink/bindings/v8_custom.h"
#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/custom/fetch_load.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/bindings/core/v8_per_isolate_data.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/fetch/headers.h"
#include "blink/renderer/core/fetch/response.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/url_resolver.h"
#include "blink/renderer/core/workers/dedicated_worker.h"
#include "blink/renderer/core/workers/shared_worker.h"
#include "blink/renderer/core/workers/worker_global_scope.h"
#include "blink/renderer/core/workers/worker_message.h"
#include "blink/renderer/core/workers/worker_thread.h"
#include "blink/renderer/core/xmlhttprequest/worker_xhr.h"
#include "net/base/net_errors.h"

namespace blink {

namespace {

using bindings::ArgContext;
using bindings::ExceptionContext;

// The interfaces a worker's global scope offers (no documents, no
// windows).
constexpr const char* kWorkerInterfaces[] = {
    "AbortController", "AbortSignal", "Blob", "CustomEvent", "DOMException",
    "ErrorEvent", "Event", "EventTarget",
    "Headers", "MessageChannel", "MessageEvent", "MessagePort",
    "ReadableStream", "ReadableStreamDefaultReader", "Request", "Response",
    "TextDecoder", "TextEncoder", "URL", "URLSearchParams", "Worker",
    "WorkerGlobalScope", "WorkerLocation", "WorkerNavigator",
};

// Runs when script reads an interface name on the global. The type pointer travels in the
// property's data, put there by InstallWorkerGlobals, so this one getter serves the whole list of
// names. If the function can't be made, no return value is set and V8's pending exception stands.
void WorkerInterfaceGetter(v8::Local<v8::Name>,
                           const v8::PropertyCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* type = static_cast<const WrapperTypeInfo*>(
      info.Data().As<v8::External>()->Value());
  v8::Local<v8::Function> function;
  if (V8PerIsolateData::From(isolate)
          ->InterfaceTemplate(type)
          ->GetFunction(isolate->GetCurrentContext())
          .ToLocal(&function))
    info.GetReturnValue().Set(function);
}

// Gives the thread the calling script runs on. A null result means the exception is already
// thrown, so a caller must return at once without throwing another.
WorkerThread* CurrentWorker(const v8::FunctionCallbackInfo<v8::Value>& info) {
  WorkerThread* thread = WorkerThread::Current();
  if (!thread)
    bindings::ThrowIllegalInvocation(info.GetIsolate());
  return thread;
}

// performance.now(): milliseconds since the worker started.
using Clock = std::chrono::steady_clock;
// Being thread_local, the origin differs between workers, and their times can't be compared. The
// steady clock keeps the result from running backwards when the system time is changed.
thread_local Clock::time_point g_time_origin = Clock::now();

void PerformanceNow(const v8::FunctionCallbackInfo<v8::Value>& info) {
  // The double representation keeps fractions of a millisecond: 1,500,000 ns elapsed gives 1.5,
  // not 1.
  std::chrono::duration<double, std::milli> elapsed = Clock::now() - g_time_origin;
  info.GetReturnValue().Set(elapsed.count());
}

// crypto.getRandomValues(view): an integer typed array of at most 65536
// bytes, filled in place.
void GetRandomValues(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "Crypto", "getRandomValues"};
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  v8::Local<v8::Value> value = info[0];
  // Float arrays and DataView are views too but fail this test, as does a plain ArrayBuffer. The
  // cast to ArrayBufferView further down relies on it.
  const bool integer_array =
      value->IsInt8Array() || value->IsUint8Array() ||
      value->IsUint8ClampedArray() || value->IsInt16Array() ||
      value->IsUint16Array() || value->IsInt32Array() ||
      value->IsUint32Array() || value->IsBigInt64Array() ||
      value->IsBigUint64Array();
  // The message names an object by its constructor and anything else by its typeof: a Float32Array
  // is reported as "Float32Array", the number 5 as "number".
  if (!integer_array) {
    bindings::ThrowDOMException(
        isolate, DOMExceptionCode::kTypeMismatchError,
        bindings::ErrorPrefix(ctx) +
            "The provided ArrayBufferView is of type '" +
            bindings::ToStdString(
                isolate, value->IsObject()
                             ? value.As<v8::Object>()->GetConstructorName().As<v8::Value>()
                             : value->TypeOf(isolate).As<v8::Value>()) +
            "', which is not an integer array type.");
    return;
  }
  auto view = value.As<v8::ArrayBufferView>();
  // The limit counts bytes, not elements, and is inclusive: a Uint32Array of 16384 elements is
  // 65536 bytes and passes, one of 16385 is 65540 and throws. Nothing has been written to the
  // array by then.
  if (view->ByteLength() > 65536) {
    bindings::ThrowDOMException(
        isolate, DOMExceptionCode::kQuotaExceededError,
        bindings::ErrorPrefix(ctx) + "The ArrayBufferView's byte length (" +
            std::to_string(view->ByteLength()) +
            ") exceeds the number of bytes of entropy available via this API "
            "(65536).");
    return;
  }
  // A view may begin inside its buffer, so its offset is added to the buffer's start. For new
  // Uint8Array(buffer, 8, 4), bytes 8 to 11 are filled and the rest of the buffer is left alone.
  auto* bytes = static_cast<uint8_t*>(view->Buffer()->Data()) + view->ByteOffset();
  base::RandBytes(bytes, view->ByteLength());
  // The caller gets back the same array object it passed, not a copy.
  info.GetReturnValue().Set(value);
}

// Shared by setTimeout and setInterval, which differ just in `repeat`. The value returned to
// script is the id that ClearTimer takes.
void SetTimer(const v8::FunctionCallbackInfo<v8::Value>& info, bool repeat) {
  WorkerThread* thread = CurrentWorker(info);
  if (!thread)
    return;
  v8::Isolate* isolate = info.GetIsolate();
  // A missing handler is passed on as undefined; nothing is thrown here for it.
  v8::Local<v8::Value> handler =
      info.Length() > 0 ? info[0] : v8::Undefined(isolate).As<v8::Value>();
  int delay = 0;
  if (info.Length() > 1) {
    double d = info[1]->NumberValue(isolate->GetCurrentContext()).FromMaybe(0);
    // The range is tested before the cast because converting an out-of-range double to int is
    // undefined. NaN fails both comparisons, so NaN, negative values and anything from 2147483647
    // up become 0, while 2.9 is cut to 2.
    delay = d > 0 && d < 2147483647 ? static_cast<int>(d) : 0;
  }
  // Arguments from the third on are meant for the handler: setTimeout(f, 10, "a", "b") collects
  // "a" and "b".
  std::vector<v8::Local<v8::Value>> arguments;
  for (int i = 2; i < info.Length(); ++i)
    arguments.push_back(info[i]);
  info.GetReturnValue().Set(
      thread->SetTimer(handler, delay, std::move(arguments), repeat));
}

// Serves both clearTimeout and clearInterval. With no argument it does nothing; a value that isn't
// a number, such as "abc", converts to id 0.
void ClearTimer(const v8::FunctionCallbackInfo<v8::Value>& info) {
  WorkerThread* thread = CurrentWorker(info);
  if (!thread || info.Length() < 1)
    return;
  thread->ClearTimer(
      info[0]->Int32Value(info.GetIsolate()->GetCurrentContext()).FromMaybe(0));
}

// Builds an already rejected promise in the current context, which lets fetch() report a failure
// through its promise instead of throwing. The checked calls end the process if V8 can't make or
// reject the promise, so don't call this while execution is being terminated.
v8::Local<v8::Promise> Rejected(v8::Isolate* isolate, v8::Local<v8::Value> reason) {
  v8::Local<v8::Promise::Resolver> resolver =
      v8::Promise::Resolver::New(isolate->GetCurrentContext()).ToLocalChecked();
  resolver->Reject(isolate->GetCurrentContext(), reason).Check();
  return resolver->GetPromise();
}

// Decides whether the worker may treat `url` as its own. The special schemes come first because
// the plain origin comparison at the end can't answer for them: a data URL passes even for a
// worker with an opaque origin.
bool SameOrigin(const WorkerThread& thread, const GURL& url) {
  if (url.SchemeIs("data"))
    return true;
  const url::Origin& origin = thread.info().origin;
  // File URLs are judged by the scheme of the worker's script, not by origin: a worker started
  // from a file URL matches any file URL, and one started over https matches none.
  if (url.SchemeIsFile())
    return thread.info().script_url.SchemeIsFile();
  // An opaque origin matches no ordinary URL, so such a worker sees http and https loads as
  // cross-origin.
  return !origin.opaque() && origin.IsSameOriginWith(url);
}

// What the network is asked for a worker's `request`.
ResourceRequest WorkerLoadRequest(const WorkerThread& thread, const Request& request) {
  // Copies the script-visible request into the loader's form. Both fetch() and the synchronous
  // XMLHttpRequest build their loads here, so a new request field has to be added just once.
  ResourceRequest load;
  load.url = request.GetURL();
  load.destination = RequestDestination::kEmpty;
  load.initiator = thread.info().origin;
  load.method = request.method();
  load.headers = request.headers()->list();
  // A request without a body has null bytes, and load.body then keeps its default value.
  if (request.bytes())
    load.body = *request.bytes();
  load.mode = request.Mode();
  load.credentials = request.Credentials();
  load.redirect = request.Redirect();
  load.cache = request.Cache();
  // "about:client" is the Fetch standard's placeholder for the default referrer and is replaced by
  // the worker's base URL. An empty string means no referrer, so load.referrer is left unset;
  // other text is taken as a URL.
  if (request.referrer() == "about:client")
    load.referrer = thread.BaseURL();
  else if (!request.referrer().empty())
    load.referrer = GURL(request.referrer());
  load.referrer_policy = request.referrerPolicy();
  return load;
}

// The response a worker's script sees of `result`, filtered by the
// request's modes; null when the load failed or the modes refuse it.
scoped_refptr<Response> WorkerResponse(const WorkerThread& thread, const Request& request,
                                       FetchResult result) {
  // The list must hold at least one URL, since front() and back() are read below. When the loader
  // gave none, the response's own URL stands in, or the request's if that one isn't valid.
  std::vector<GURL> list = result.response.url_list;
  if (list.empty())
    list.push_back(result.response.url.is_valid() ? result.response.url : request.GetURL());
  if (result.net_error != net::OK)
    return nullptr;
  Response::Type type = Response::Type::kBasic;
  // One URL means the load was answered directly; a redirect from A to B gives two.
  const bool redirected = list.size() > 1;
  // Both ends have to match: a load that starts at the worker's origin and ends elsewhere counts
  // as cross-origin, and so does one that starts elsewhere and ends at home.
  const bool same = SameOrigin(thread, list.back()) && SameOrigin(thread, list.front());
  if (redirected && request.Redirect() == RedirectMode::kError)
    return nullptr;
  // The manual case comes before the origin tests, so a redirected response is an opaque redirect
  // whatever origins it went through, even in same-origin mode. After that, a cross-origin
  // response is refused in same-origin mode, opaque in no-cors mode and of CORS type otherwise; a
  // same-origin one stays basic.
  if (redirected && request.Redirect() == RedirectMode::kManual)
    type = Response::Type::kOpaqueRedirect;
  else if (!same && request.Mode() == RequestMode::kSameOrigin)
    return nullptr;
  else if (!same)
    type = request.Mode() == RequestMode::kNoCors ? Response::Type::kOpaque
                                                  : Response::Type::kCors;
  // The head is copied so that the filtered response carries the list completed above, even when
  // the loader's own list was empty. The body is moved, not copied.
  ResourceResponse filtered = result.response;
  filtered.url_list = list;
  return Response::FromLoad(filtered, std::move(result.body), type);
}

}  // namespace

// native.loadSync(request, timeout): a synchronous XMLHttpRequest of a
// worker. The worker waits for the whole load, at most `timeout` ms when
// it is not 0; the answer is [response, ArrayBuffer] of its body, null for
// a network error, or "timeout" when the time ran out (the load is then
// cancelled).
void WorkerXhrLoadSync(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  WorkerThread* thread = WorkerThread::Current();
  // This is null when the first argument isn't a wrapped Request. Like a call from outside a
  // worker, that throws instead of answering null, since null stands for a network error.
  auto* request = static_cast<Request*>(
      WrapperStore::ToScriptWrappable(info[0], &kRequestWrapperTypeInfo));
  if (!thread || !request)
    return bindings::ThrowIllegalInvocation(isolate);
  // A same-origin request to another origin is refused before any load is made. Redirects can't be
  // known yet; WorkerResponse tests those once the load is done.
  if (request->Mode() == RequestMode::kSameOrigin && !SameOrigin(*thread, request->GetURL()))
    return info.GetReturnValue().SetNull();
  uint32_t timeout_ms = 0;
  // The conversion can run script and throw. Returning without a value leaves that exception for
  // the caller.
  if (info.Length() > 1 &&
      !info[1]->Uint32Value(isolate->GetCurrentContext()).To(&timeout_ms))
    return;
  FetchResult result;
  // A missing timeout stays 0 and takes the other branch, which waits with no time limit.
  if (timeout_ms > 0) {
    bool timed_out = false;
    result = thread->proxy()->LoadAndWait(WorkerLoadRequest(*thread, *request),
                                          base::Milliseconds(timeout_ms), &timed_out);
    // Tested before the result is used, because a load that ran out of time must answer "timeout"
    // and not pass for a network error.
    if (timed_out)
      return info.GetReturnValue().Set(bindings::V8String(isolate, "timeout"));
  } else {
    result = thread->proxy()->LoadAndWait(WorkerLoadRequest(*thread, *request));
  }
  // `result` is moved from here and must not be read afterwards.
  scoped_refptr<Response> response = WorkerResponse(*thread, *request, std::move(result));
  if (!response)
    return info.GetReturnValue().SetNull();
  std::string bytes;
  response->Consume(&bytes);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::ArrayBuffer> buffer = v8::ArrayBuffer::New(isolate, bytes.size());
  // An empty buffer may have a null data pointer, which memcpy must not be given even for a length
  // of 0.
  if (!bytes.empty())
    memcpy(buffer->Data(), bytes.data(), bytes.size());
  v8::Local<v8::Array> answer = v8::Array::New(isolate, 2);
  // If either element can't be stored, the half-filled array is dropped and V8's exception is left
  // pending.
  if (answer->Set(context, 0, bindings::ToV8(isolate, response.get())).IsNothing() ||
      answer->Set(context, 1, buffer).IsNothing())
    return;
  info.GetReturnValue().Set(answer);
}

namespace {


// The interfaces, performance and crypto of a worker's global scope
// (`own` names its scope's interface).
void InstallWorkerGlobals(v8::Isolate* isolate,
                          v8::Local<v8::FunctionTemplate> templ,
                          const char* own,
                          std::initializer_list<const char*> more = {}) {
  // The properties go on the instance template, so they become own properties of the global object
  // and not of its prototype.
  v8::Local<v8::ObjectTemplate> global = templ->InstanceTemplate();
  std::vector<const char*> names(std::begin(kWorkerInterfaces),
                                 std::end(kWorkerInterfaces));
  names.push_back(own);
  names.insert(names.end(), more.begin(), more.end());
  // A name that matches no entry in the type table is skipped without an error, so a misspelled
  // name merely leaves that interface undefined in the worker.
  for (const char* name : names) {
    for (int i = 0; i < kWrapperTypeInfoCount; ++i) {
      const WrapperTypeInfo* type = kAllWrapperTypeInfos[i];
      // Wrapping one side in std::string compares the text; comparing the two const char pointers
      // would compare addresses.
      if (std::string(type->interface_name) != name)
        continue;
      // The constructor is made when script first reads the name, which keeps worker start-up
      // cheap. DontEnum hides the names from for-in loops. The const_cast is there just because
      // External holds a void*; the getter restores the const.
      global->SetLazyDataProperty(
          bindings::V8AtomicString(isolate, name), WorkerInterfaceGetter,
          v8::External::New(isolate, const_cast<WrapperTypeInfo*>(type)),
          v8::DontEnum);
    }
  }
  // performance and crypto are plain objects with a single function, made from templates so that a
  // global built from `templ` gets its own.
  v8::Local<v8::ObjectTemplate> performance = v8::ObjectTemplate::New(isolate);
  performance->Set(bindings::V8AtomicString(isolate, "now"),
                   v8::FunctionTemplate::New(isolate, PerformanceNow));
  global->Set(bindings::V8AtomicString(isolate, "performance"), performance);
  v8::Local<v8::ObjectTemplate> crypto = v8::ObjectTemplate::New(isolate);
  crypto->Set(bindings::V8AtomicString(isolate, "getRandomValues"),
              v8::FunctionTemplate::New(isolate, GetRandomValues));
  global->Set(bindings::V8AtomicString(isolate, "crypto"), crypto);
}

// new Worker(url, options) and new SharedWorker(url, options or name):
// the URL, the options and the window that makes it. False when it threw.
bool ReadWorkerArguments(const v8::FunctionCallbackInfo<v8::Value>& info,
                         const ExceptionContext& ctx, bool name_may_be_string,
                         std::string* url, WorkerOptions* options,
                         LocalDOMWindow** window) {
  // Output parameters may be partly written when this returns false, so callers must drop them.
  // True with a null *window means a dedicated worker is making a nested one, which can happen
  // just when name_may_be_string is false.
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 1) {
    bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
    return false;
  }
  ArgContext ac{isolate, &ctx, 1};
  if (!bindings::ToDOMString(ac, info[0], url))
    return false;
  // The short form of SharedWorker: a second argument that isn't an object is its name, so new
  // SharedWorker(url, 5) is named "5". Undefined and null skip both branches and leave the default
  // options.
  if (info.Length() > 1 && name_may_be_string && !info[1]->IsObject() &&
      !info[1]->IsUndefined() && !info[1]->IsNull()) {
    ArgContext nc{isolate, &ctx, 2};
    if (!bindings::ToDOMString(nc, info[1], &options->name))
      return false;
  } else if (info.Length() > 1 && !info[1]->IsUndefined() && !info[1]->IsNull()) {
    ArgContext oc{isolate, &ctx, 2, nullptr, "WorkerOptions"};
    // Members are read in alphabetical order, credentials, name, type, as Web IDL asks of
    // dictionaries. Script can observe the order through getters, so keep it when adding a member.
    // A member that is undefined leaves its default.
    v8::Local<v8::Value> v;
    if (!bindings::DictionaryGet(oc, info[1], "credentials", &v))
      return false;
    if (!v->IsUndefined() &&
        !bindings::ToEnum(oc, v, {"omit", "same-origin", "include"},
                          "RequestCredentials", &options->credentials))
      return false;
    if (!bindings::DictionaryGet(oc, info[1], "name", &v))
      return false;
    if (!v->IsUndefined() && !bindings::ToDOMString(oc, v, &options->name))
      return false;
    if (!bindings::DictionaryGet(oc, info[1], "type", &v))
      return false;
    if (!v->IsUndefined() &&
        !bindings::ToEnum(oc, v, {"classic", "module"}, "WorkerType",
                          &options->type))
      return false;
  }
  // In a worker there is no window to find, and *window keeps the null the caller set.
  if (ScriptState* state = ScriptState::Current(isolate))
    *window = state->window();
  // A dedicated worker may make workers of its own.
  if (!*window && !name_may_be_string && WorkerThread::Current())
    return true;
  // Making a SharedWorker from inside a worker ends here too, as the exemption above covers just
  // the Worker constructor.
  if (!*window) {
    bindings::ThrowDOMException(isolate, DOMExceptionCode::kNotSupportedError,
                                bindings::ErrorPrefix(ctx) +
                                    "Workers can only be made by a window.");
    return false;
  }
  return true;
}

}  // namespace

namespace custom {

// Arguments are read and converted before anything is created, so a bad option starts no worker.
void Worker_Constructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (!bindings::CheckConstructCall(info, "Worker"))
    return;
  static const ExceptionContext ctx{ExceptionContext::Kind::kConstructor,
                                    "Worker", nullptr};
  v8::Isolate* isolate = info.GetIsolate();
  std::string url;
  WorkerOptions options;
  LocalDOMWindow* window = nullptr;
  if (!ReadWorkerArguments(info, ctx, false, &url, &options, &window))
    return;
  ExceptionState es;
  // With no window, ReadWorkerArguments has already made sure that this is a worker thread, so
  // WorkerThread::Current() isn't null in the nested case.
  scoped_refptr<DedicatedWorker> worker =
      window ? DedicatedWorker::Create(window, url, options, es)
             : DedicatedWorker::CreateNested(WorkerThread::Current(), url,
                                             options, es);
  // A failed creation must not reach AssociateWithThis, which ties the new worker to the object
  // under construction.
  if (bindings::ReportException(isolate, ctx, es) || !worker)
    return;
  bindings::AssociateWithThis(info, worker.get(), &kWorkerWrapperTypeInfo);
}

// The page's end of the channel: the value is serialized on the calling side first, and a message
// that can't be serialized is not posted.
void Worker_postMessage_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation, "Worker",
                                    "postMessage"};
  v8::Isolate* isolate = info.GetIsolate();
  auto* worker = bindings::ToImpl<DedicatedWorker>(info.Holder());
  if (!worker)
    return bindings::ThrowIllegalInvocation(isolate);
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  WorkerMessage message;
  // The second argument is passed on as it came, undefined when absent; reading it is left to
  // SerializeWorkerMessage.
  if (!SerializeWorkerMessage(
          isolate, info[0],
          info.Length() > 1 ? info[1] : v8::Undefined(isolate).As<v8::Value>(),
          ctx, &message))
    return;
  worker->PostMessage(std::move(message));
}

// The worker's end of the channel. There is no receiver object to unwrap, as the target is found
// from the current thread.
void DedicatedWorkerGlobalScope_postMessage_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "DedicatedWorkerGlobalScope", "postMessage"};
  v8::Isolate* isolate = info.GetIsolate();
  WorkerThread* thread = CurrentWorker(info);
  if (!thread)
    return;
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  WorkerMessage message;
  if (!SerializeWorkerMessage(
          isolate, info[0],
          info.Length() > 1 ? info[1] : v8::Undefined(isolate).As<v8::Value>(),
          ctx, &message))
    return;
  // Checked after serialization, so a closing worker still gets the exception for a value that
  // can't be cloned, while a good message is dropped silently.
  if (!thread->closing())
    thread->proxy()->SendMessageToPage(std::move(message));
}

void DedicatedWorkerGlobalScope_Install(v8::Isolate* isolate,
                                        v8::Local<v8::FunctionTemplate> templ) {
  InstallWorkerGlobals(isolate, templ, "DedicatedWorkerGlobalScope");
}

void SharedWorkerGlobalScope_Install(v8::Isolate* isolate,
                                     v8::Local<v8::FunctionTemplate> templ) {
  InstallWorkerGlobals(isolate, templ, "SharedWorkerGlobalScope");
}

void ServiceWorkerGlobalScope_Install(v8::Isolate* isolate,
                                      v8::Local<v8::FunctionTemplate> templ) {
  // These extra names go through the same table lookup as the common ones and exist in no other
  // kind of worker set up here.
  InstallWorkerGlobals(isolate, templ, "ServiceWorkerGlobalScope",
                       {"Cache", "CacheStorage", "Client", "Clients", "ExtendableEvent",
                        "FetchEvent", "ServiceWorkerRegistrationInfo"});
}

void SharedWorker_Constructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (!bindings::CheckConstructCall(info, "SharedWorker"))
    return;
  static const ExceptionContext ctx{ExceptionContext::Kind::kConstructor,
                                    "SharedWorker", nullptr};
  v8::Isolate* isolate = info.GetIsolate();
  std::string url;
  WorkerOptions options;
  LocalDOMWindow* window = nullptr;
  // Passing true accepts a plain string as the name and also insists on a window, so `window`
  // isn't null when SharedWorker::Create gets it.
  if (!ReadWorkerArguments(info, ctx, true, &url, &options, &window))
    return;
  ExceptionState es;
  scoped_refptr<SharedWorker> worker =
      SharedWorker::Create(window, url, options, es);
  if (bindings::ReportException(isolate, ctx, es) || !worker)
    return;
  bindings::AssociateWithThis(info, worker.get(), &kSharedWorkerWrapperTypeInfo);
}

void WorkerGlobalScope_self_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Local<v8::Context> context;
  // The global comes from the context that made the holder, not from the one now running, so a
  // call from another context still yields the holder's own global.
  if (info.Holder()->GetCreationContext().ToLocal(&context))
    info.GetReturnValue().Set(context->Global());
}

void WorkerGlobalScope_importScripts_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "WorkerGlobalScope", "importScripts"};
  v8::Isolate* isolate = info.GetIsolate();
  WorkerThread* thread = CurrentWorker(info);
  if (!thread)
    return;
  // The refusal comes before the arguments are looked at, so importScripts() with no URL throws in
  // a module worker too.
  if (thread->info().module) {
    bindings::ThrowTypeError(isolate, bindings::ErrorPrefix(ctx) +
                                          "Module scripts don't support "
                                          "importScripts().");
    return;
  }
  // Every URL is checked before any script loads.
  std::vector<GURL> urls;
  for (int i = 0; i < info.Length(); ++i) {
    std::string text;
    ArgContext ac{isolate, &ctx, i + 1};
    if (!bindings::ToDOMString(ac, info[i], &text))
      return;
    // Relative URLs resolve against the worker's base URL, not against a page's.
    GURL url = ResolveURL(thread->BaseURL(), text);
    if (!url.is_valid()) {
      bindings::ThrowDOMException(isolate, DOMExceptionCode::kSyntaxError,
                                  bindings::ErrorPrefix(ctx) + "The URL '" +
                                      text + "' is invalid.");
      return;
    }
    urls.push_back(url);
  }
  // Reached with an empty list when script passes no arguments. With a good URL followed by an
  // invalid one it isn't reached, so the good one doesn't load either.
  thread->ImportScripts(urls);
}

void WorkerGlobalScope_setTimeout_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  SetTimer(info, false);
}
void WorkerGlobalScope_setInterval_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  SetTimer(info, true);
}
// Both clear methods share one path with no check of the timer's kind, so clearTimeout is handed
// interval ids just as clearInterval is.
void WorkerGlobalScope_clearTimeout_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ClearTimer(info);
}
void WorkerGlobalScope_clearInterval_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ClearTimer(info);
}
// This and the next three methods hand the call unchanged to the window's implementation, so a
// change there changes workers as well.
void WorkerGlobalScope_queueMicrotask_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  Window_queueMicrotask_Method(info);
}
void WorkerGlobalScope_btoa_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  Window_btoa_Method(info);
}
void WorkerGlobalScope_atob_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  Window_atob_Method(info);
}
void WorkerGlobalScope_structuredClone_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  Window_structuredClone_Method(info);
}

// fetch() in a worker: the request goes through the page's loader, with
// the rules a page's fetch keeps (same-origin mode, response types).
void WorkerGlobalScope_fetch_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  // Failures take two routes: a call outside a worker or without arguments throws at once, while a
  // bad request, an aborted signal or a refused origin gives a rejected promise.
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "WorkerGlobalScope", "fetch"};
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  WorkerThread* thread = CurrentWorker(info);
  if (!thread)
    return;
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  // The Request constructor reads the arguments as fetch() does.
  v8::TryCatch try_catch(isolate);
  v8::Local<v8::Value> request_ctor;
  v8::Local<v8::Object> request_object;
  v8::Local<v8::Value> args[] = {
      info[0], info.Length() > 1 ? info[1] : v8::Undefined(isolate).As<v8::Value>()};
  // Reading "Request" from the global runs WorkerInterfaceGetter if script hasn't touched the name
  // yet. Going through the constructor gives fetch() the same argument checks and errors as new
  // Request().
  if (!context->Global()
           ->Get(context, bindings::V8AtomicString(isolate, "Request"))
           .ToLocal(&request_ctor) ||
      !request_ctor->IsFunction() ||
      !request_ctor.As<v8::Function>()->NewInstance(context, 2, args).ToLocal(&request_object)) {
    // Termination isn't an ordinary exception and can't become a rejection; making a promise now
    // would hit the checked calls in Rejected.
    if (try_catch.HasTerminated())
      return;
    // What the constructor threw becomes the rejection reason. If nothing was thrown, for instance
    // because "Request" is no longer a function, a TypeError takes its place. The exception is
    // fetched before Reset, which clears it.
    v8::Local<v8::Value> error = try_catch.HasCaught()
                                     ? try_catch.Exception()
                                     : v8::Exception::TypeError(bindings::V8String(isolate, "Failed to fetch"));
    try_catch.Reset();
    info.GetReturnValue().Set(Rejected(isolate, error));
    return;
  }
  auto* request = static_cast<Request*>(
      WrapperStore::ToScriptWrappable(request_object, &kRequestWrapperTypeInfo));
  if (!request)
    return;
  // A signal aborted beforehand rejects with its own reason, and no load is started.
  if (request->signal()->aborted()) {
    info.GetReturnValue().Set(Rejected(
        isolate, bindings::ValueForCurrentWorld(isolate, request->signal()->reason())));
    return;
  }
  const GURL& url = request->GetURL();
  // Tests the request's first URL. The same SameOrigin test is also handed to FetchLoad below, for
  // URLs it meets later.
  if (request->Mode() == RequestMode::kSameOrigin && !SameOrigin(*thread, url)) {
    info.GetReturnValue().Set(Rejected(
        isolate, v8::Exception::TypeError(bindings::V8String(isolate, "Failed to fetch"))));
    return;
  }
  v8::Local<v8::Promise::Resolver> resolver;
  if (!v8::Promise::Resolver::New(context).ToLocal(&resolver))
    return;
  // The response comes with its head and its body streams, as a window's
  // does; the load lives no longer than the worker that keeps it.
  auto load = std::make_unique<FetchLoad>(
      isolate, resolver, scoped_refptr<Request>(request),
      [thread](const GURL& url) { return SameOrigin(*thread, url); },
      [thread](FetchLoad* done) { thread->TakeScriptLoad(done); });
  // Kept because `load` is empty once it has been moved into the thread.
  FetchLoad* raw = load.get();
  // The thread has to own the load before Start, since the done callback asks the thread to take
  // that load back and must find it there. Both callbacks hold a bare thread pointer, so the load
  // must not outlive the thread.
  thread->AddScriptLoad(std::move(load));
  raw->Start(thread->fetcher(), WorkerLoadRequest(*thread, *request));
  info.GetReturnValue().Set(resolver->GetPromise());
}

}  // namespace custom
}  // namespace blink
