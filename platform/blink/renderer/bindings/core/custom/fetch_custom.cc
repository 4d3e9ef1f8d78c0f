// fetch(), and the parts of Headers, Request and Response that take
// unions, dictionaries, iterators and promises.
#include <cstring>
#include <memory>

#include "blink/public/web/web_security_policy.h"
#include "base/memory/weak_ptr.h"
#include "base/strings/string_util.h"
#include "blink/bindings/v8_custom.h"
#include "blink/renderer/bindings/core/custom/fetch_load.h"
#include "blink/renderer/bindings/core/custom/pair_iterable.h"
#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/dom_wrapper_world.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/bindings/core/wrapper_store.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/fetch/headers.h"
#include "blink/renderer/core/fetch/response.h"
#include "blink/renderer/core/fileapi/blob.h"
#include "blink/renderer/core/html/forms/form_data.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/url_resolver.h"
#include "blink/renderer/core/loader/frame_loader.h"
#include "blink/renderer/core/script/run_in_context.h"
#include "blink/renderer/core/streams/streams_bindings.h"
#include "blink/renderer/core/url/dom_url.h"
#include "blink/renderer/core/xmlhttprequest/xml_http_request.h"
#include "blink/renderer/platform/loader/fetch/resource_fetcher.h"
#include "net/base/net_errors.h"
#include "url/origin.h"
#include "blink/renderer/bindings/core/thread_script_host.h"

namespace blink {

namespace {

using bindings::ArgContext;
using bindings::ExceptionContext;

using bindings::CurrentWindow;

// Copies the bytes of an ArrayBuffer or of any view on one, and returns false for other values
// without throwing. As it is a copy, later writes of script to the buffer do not change a body
// already taken.
bool BufferSourceBytes(v8::Local<v8::Value> value, std::string* out) {
  if (value->IsArrayBufferView()) {
    auto view = value.As<v8::ArrayBufferView>();
    // A view covers only part of its buffer, so the offset counts and the length is in bytes, not
    // elements: a Uint16Array of 3 elements at byte offset 2 gives the 6 bytes from 2 to 7.
    out->assign(static_cast<const char*>(view->Buffer()->Data()) + view->ByteOffset(),
                view->ByteLength());
    return true;
  }
  if (value->IsArrayBuffer()) {
    auto buffer = value.As<v8::ArrayBuffer>();
    out->assign(static_cast<const char*>(buffer->Data()), buffer->ByteLength());
    return true;
  }
  return false;
}

v8::Local<v8::ArrayBuffer> NewArrayBuffer(v8::Isolate* isolate, std::string_view bytes) {
  v8::Local<v8::ArrayBuffer> buffer = v8::ArrayBuffer::New(isolate, bytes.size());
  // An empty view may have a null data pointer, and memcpy must not be given one even for a length
  // of 0.
  if (!bytes.empty())
    memcpy(buffer->Data(), bytes.data(), bytes.size());
  return buffer;
}

// Makes the error object without throwing it, so callers can use it as the reason of a rejection.
// To throw one, the code calls bindings::ThrowTypeError instead.
v8::Local<v8::Value> TypeError(v8::Isolate* isolate, const std::string& message) {
  return v8::Exception::TypeError(bindings::V8String(isolate, message));
}

// Serves methods that report failure through their promise. The promise belongs to the current
// context, so one must be entered when this is called.
v8::Local<v8::Promise> RejectedPromise(v8::Isolate* isolate, v8::Local<v8::Value> reason) {
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Promise::Resolver> resolver =
      v8::Promise::Resolver::New(context).ToLocalChecked();
  resolver->Reject(context, reason).Check();
  return resolver->GetPromise();
}

// A body and the Content-Type it implies; false (with an exception) for
// values that are no body. Null and undefined give none.
bool ExtractBody(const ArgContext& ac, v8::Local<v8::Value> value,
                 std::optional<std::string>* bytes, std::string* content_type) {
  // Both outputs stay untouched here, so an empty optional means "no body", as distinct from a
  // body of zero bytes.
  if (value->IsNullOrUndefined())
    return true;
  std::string out;
  // Raw bytes say nothing about their kind, so content_type stays empty and the callers add no
  // header.
  if (BufferSourceBytes(value, &out)) {
    *bytes = std::move(out);
    return true;
  }
  // The tests for wrapped types must come before the conversion to a string at the end. That one
  // accepts nearly any object and would send a blob as its string form.
  if (auto* blob = static_cast<Blob*>(
          WrapperStore::ToScriptWrappable(value, &kBlobWrapperTypeInfo))) {
    *bytes = std::string(blob->bytes());
    *content_type = blob->type();
    return true;
  }
  if (auto* form = static_cast<FormData*>(
          WrapperStore::ToScriptWrappable(value, &kFormDataWrapperTypeInfo))) {
    // The encoder chooses the boundary, and it has to appear in the Content-Type too, or the
    // receiver could not split the parts.
    std::string boundary;
    *bytes = form->EncodeMultipart(&boundary);
    *content_type = "multipart/form-data; boundary=" + boundary;
    return true;
  }
  if (auto* params = static_cast<URLSearchParams*>(
          WrapperStore::ToScriptWrappable(value, &kURLSearchParamsWrapperTypeInfo))) {
    *bytes = params->toString();
    *content_type = "application/x-www-form-urlencoded;charset=UTF-8";
    return true;
  }
  // Everything else is sent as text. The conversion may run a toString of script, so this is the
  // branch that can fail.
  if (!bindings::ToDOMString(ac, value, &out))
    return false;
  *bytes = std::move(out);
  *content_type = "text/plain;charset=UTF-8";
  return true;
}

// Headers from a Headers object, a sequence of pairs or a record.
bool FillHeaders(const ArgContext& ac, Headers* headers, v8::Local<v8::Value> init) {
  v8::Isolate* isolate = ac.isolate;
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // Only undefined counts as "no headers". Null goes on to the test for an object below and gives
  // a TypeError.
  if (init->IsUndefined())
    return true;
  ExceptionState es;
  if (auto* other = static_cast<Headers*>(
          WrapperStore::ToScriptWrappable(init, &kHeadersWrapperTypeInfo))) {
    // Copying can fail on the guard or the values of the target, so es is checked here as it is
    // after each append below.
    headers->Fill(*other, es);
    return !bindings::ReportException(isolate, *ac.context, es);
  }
  if (!init->IsObject()) {
    bindings::ThrowTypeError(isolate, bindings::ErrorPrefix(*ac.context) +
                                          "The provided value is not of type "
                                          "'(record<ByteString, ByteString> or "
                                          "sequence<sequence<ByteString>>)'.");
    return false;
  }
  v8::Local<v8::Value> iterator;
  // Having an iterator is what tells a sequence from a record. An array of pairs takes the first
  // path, a plain object such as {a: "1"} the second.
  if (!init.As<v8::Object>()->Get(context, v8::Symbol::GetIterator(isolate)).ToLocal(&iterator))
    return false;
  if (!iterator->IsUndefined()) {
    return bindings::ForEachInSequence(ac, init, [&](v8::Local<v8::Value> item) {
      std::vector<std::string> pair;
      // The inner sequence is read to its end before its length is judged, so an item with three
      // entries is refused as a whole and not cut to two. A string conversion that fails stops
      // both loops.
      if (!bindings::ForEachInSequence(ac, item, [&](v8::Local<v8::Value> part) {
            std::string s;
            if (!bindings::ToDOMString(ac, part, &s))
              return false;
            pair.push_back(std::move(s));
            return true;
          }))
        return false;
      if (pair.size() != 2) {
        bindings::ThrowTypeError(isolate, bindings::ErrorPrefix(*ac.context) + "Invalid value");
        return false;
      }
      // Pairs are appended one by one, so an error at a later pair leaves the earlier ones in
      // place. The callers then drop the object they were filling.
      headers->append(pair[0], pair[1], es);
      return !bindings::ReportException(isolate, *ac.context, es);
    });
  }
  v8::Local<v8::Array> keys;
  // Own names are taken as a list first and their values are read one by one. A getter may run
  // script, so each step of the loop can fail.
  if (!init.As<v8::Object>()->GetOwnPropertyNames(context).ToLocal(&keys))
    return false;
  for (uint32_t i = 0; i < keys->Length(); ++i) {
    v8::Local<v8::Value> key, value;
    std::string name, text;
    if (!keys->Get(context, i).ToLocal(&key) ||
        !init.As<v8::Object>()->Get(context, key).ToLocal(&value) ||
        !bindings::ToDOMString(ac, key, &name) || !bindings::ToDOMString(ac, value, &text))
      return false;
    headers->append(name, text, es);
    if (bindings::ReportException(isolate, *ac.context, es))
      return false;
  }
  return true;
}

// A member of an init dictionary; undefined when absent.
bool Member(const ArgContext& ac, v8::Local<v8::Value> init, const char* name,
            v8::Local<v8::Value>* out) {
  // Builds a context that carries the member's name, so that a failed read names it. The argument
  // index and the dictionary's name come from the caller.
  ArgContext member{ac.isolate, ac.context, ac.index, name, ac.dictionary};
  return bindings::DictionaryGet(member, init, name, out);
}

// Maps a string member to an enum value by an exact, case-sensitive match. An absent member leaves
// *out as it was, which is how a request built from another one keeps the settings the init does
// not mention.
template <typename E>
bool EnumMember(const ArgContext& ac, v8::Local<v8::Value> init, const char* name,
                const std::vector<std::pair<const char*, E>>& values, E* out) {
  v8::Local<v8::Value> value;
  if (!Member(ac, init, name, &value))
    return false;
  if (value->IsUndefined())
    return true;
  std::string text;
  if (!bindings::ToDOMString(ac, value, &text))
    return false;
  for (const auto& [key, e] : values) {
    if (text == key) {
      *out = e;
      return true;
    }
  }
  bindings::ThrowTypeError(ac.isolate, bindings::ErrorPrefix(*ac.context) +
                                           "Failed to read the '" + name +
                                           "' property from 'RequestInit': The provided value '" +
                                           text + "' is not a valid enum value.");
  return false;
}

// Expects a name that is already in upper case: "trace" would pass. BuildRequest converts the
// method before it asks.
bool IsForbiddenMethod(const std::string& upper) {
  return upper == "CONNECT" || upper == "TRACE" || upper == "TRACK";
}

// new Request(input, init) and fetch(input, init) alike.
scoped_refptr<Request> BuildRequest(v8::Isolate* isolate, const ExceptionContext& ctx,
                                    v8::Local<v8::Value> input, v8::Local<v8::Value> init) {
  // Two contexts are used so that errors name the right argument: ac for the input, ic for the
  // init dictionary.
  ArgContext ac{isolate, &ctx, 1};
  ArgContext ic{isolate, &ctx, 2, nullptr, "RequestInit"};
  scoped_refptr<Request> request;
  if (auto* other = static_cast<Request*>(
          WrapperStore::ToScriptWrappable(input, &kRequestWrapperTypeInfo))) {
    // A body that has been read can't be sent again, so such a request is refused before it is
    // cloned.
    if (other->bodyUsed()) {
      bindings::ThrowTypeError(isolate, bindings::ErrorPrefix(ctx) +
                                            "Cannot construct a Request with a Request object that has already been used.");
      return nullptr;
    }
    IgnoreException ignore;
    // The request is a clone, so that the changes from init below do not reach the object script
    // passed in.
    request = other->clone(ignore);
  } else {
    std::string text;
    if (!bindings::ToDOMString(ac, input, &text))
      return nullptr;
    LocalDOMWindow* window = CurrentWindow(isolate);
    ThreadScriptHost* host = ThreadScriptHost::Current();
    // Relative URLs are resolved against the document or, in a worker, against the base URL of its
    // host. With neither, the text has to be an absolute URL.
    GURL base = window && window->document() ? window->document()->url()
                : host                       ? host->BaseURL()
                                             : GURL();
    GURL url = base.is_valid() ? ResolveURL(base, text) : GURL(text);
    if (!url.is_valid()) {
      bindings::ThrowTypeError(isolate, bindings::ErrorPrefix(ctx) +
                                            "Failed to parse URL from " + text);
      return nullptr;
    }
    // A user name or password in the URL is refused outright, not stripped, so script notices that
    // they would not be sent.
    if (url.has_username() || url.has_password()) {
      bindings::ThrowTypeError(isolate, bindings::ErrorPrefix(ctx) +
                                            "Request cannot be constructed from a URL that includes credentials: " + text);
      return nullptr;
    }
    request = Request::Create(url);
  }
  if (init->IsNullOrUndefined()) {
    // Every request leaves this function with a signal. fetch() and FetchLoad::Start call through
    // signal() without a null check and depend on this.
    if (!request->signal_)
      request->signal_ = AbortSignal::Create();
    return request;
  }
  if (!init->IsObject()) {
    bindings::ThrowTypeError(isolate, bindings::ErrorPrefix(ctx) +
                                          "The provided value is not of type 'RequestInit'.");
    return nullptr;
  }
  v8::Local<v8::Value> value;
  if (!Member(ic, init, "method", &value))
    return nullptr;
  if (!value->IsUndefined()) {
    std::string method;
    if (!bindings::ToDOMString(ic, value, &method))
      return nullptr;
    // A method follows the same grammar as a header name, so that check is reused. It also keeps
    // spaces and line breaks out of the request line.
    if (!Headers::IsValidName(method)) {
      bindings::ThrowTypeError(isolate, bindings::ErrorPrefix(ctx) + "'" + method +
                                            "' is not a valid HTTP method.");
      return nullptr;
    }
    std::string upper = base::ToUpperASCII(method);
    if (IsForbiddenMethod(upper)) {
      bindings::ThrowTypeError(isolate, bindings::ErrorPrefix(ctx) + "'" + method +
                                            "' HTTP method is unsupported.");
      return nullptr;
    }
    static const char* const kNormalized[] = {"DELETE", "GET", "HEAD", "OPTIONS", "POST", "PUT"};
    // Only the six listed methods are put in upper case: "post" becomes "POST", but "patch" stays
    // "patch". The later comparisons with "GET" and "HEAD" rely on this step.
    for (const char* known : kNormalized) {
      if (upper == known)
        method = upper;
    }
    request->method_ = method;
  }
  if (!EnumMember<RequestMode>(ic, init, "mode",
                               {{"same-origin", RequestMode::kSameOrigin},
                                {"no-cors", RequestMode::kNoCors},
                                {"cors", RequestMode::kCors},
                                {"navigate", RequestMode::kNavigate}},
                               &request->mode_))
    return nullptr;
  // The name has to be in the table above to be recognised, but script may not choose it. It gets
  // its own message here, not the one for an unknown value.
  if (request->mode_ == RequestMode::kNavigate) {
    bindings::ThrowTypeError(isolate, bindings::ErrorPrefix(ctx) +
                                          "Cannot construct a Request with a RequestInit whose mode member is set as 'navigate'.");
    return nullptr;
  }
  if (!EnumMember<CredentialsMode>(ic, init, "credentials",
                                   {{"omit", CredentialsMode::kOmit},
                                    {"same-origin", CredentialsMode::kSameOrigin},
                                    {"include", CredentialsMode::kInclude}},
                                   &request->credentials_) ||
      !EnumMember<RedirectMode>(ic, init, "redirect",
                                {{"follow", RedirectMode::kFollow},
                                 {"error", RedirectMode::kError},
                                 {"manual", RedirectMode::kManual}},
                                &request->redirect_))
    return nullptr;
  // The cache mode is read after the mode, because the test that follows needs both:
  // "only-if-cached" goes only with "same-origin".
  if (!EnumMember<CacheMode>(ic, init, "cache",
                             {{"default", CacheMode::kDefault},
                              {"no-store", CacheMode::kNoStore},
                              {"reload", CacheMode::kReload},
                              {"no-cache", CacheMode::kNoCache},
                              {"force-cache", CacheMode::kForceCache},
                              {"only-if-cached", CacheMode::kOnlyIfCached}},
                             &request->cache_))
    return nullptr;
  // Only-if-cached would otherwise let a page probe what other sites left
  // in the cache.
  if (request->cache_ == CacheMode::kOnlyIfCached &&
      request->mode_ != RequestMode::kSameOrigin) {
    bindings::ThrowTypeError(isolate, bindings::ErrorPrefix(ctx) +
                                          "'only-if-cached' can be set only with 'same-origin' mode");
    return nullptr;
  }
  if (!Member(ic, init, "referrer", &value))
    return nullptr;
  if (!value->IsUndefined()) {
    std::string referrer;
    if (!bindings::ToDOMString(ic, value, &referrer))
      return nullptr;
    // An empty string stays empty, and fetch() then sets no referrer on the load. "about:client"
    // stands for the document's own URL, which fetch() fills in when it starts.
    request->referrer_ = referrer.empty() ? "" : GURL(referrer).is_valid() ? GURL(referrer).spec() : "about:client";
  }
  if (!Member(ic, init, "referrerPolicy", &value))
    return nullptr;
  if (!value->IsUndefined() && !bindings::ToDOMString(ic, value, &request->referrer_policy_))
    return nullptr;
  if (!Member(ic, init, "signal", &value))
    return nullptr;
  if (!value->IsUndefined()) {
    AbortSignal* signal = nullptr;
    // Null is allowed here, unlike for addEventListener, and clears the signal the clone came
    // with. The request then gets a new one below, so {signal: null} cuts the tie to the input's
    // signal.
    if (!bindings::ToInterface(ic, value, &kAbortSignalWrapperTypeInfo, true, &signal))
      return nullptr;
    request->signal_ = signal;
  }
  if (!request->signal_)
    request->signal_ = AbortSignal::Create();

  // This runs after the method has been normalized and the mode settled, since either may come
  // from the input or from init. "post" passes, "PUT" and "patch" do not.
  if (request->mode_ == RequestMode::kNoCors && request->method_ != "GET" &&
      request->method_ != "HEAD" && request->method_ != "POST") {
    bindings::ThrowTypeError(isolate, bindings::ErrorPrefix(ctx) + "'" + request->method_ +
                                          "' is unsupported in no-cors mode.");
    return nullptr;
  }
  // Headers: the init's replace the input's.
  if (!Member(ic, init, "headers", &value))
    return nullptr;
  // The guard decides which headers the list accepts, and it depends on the final mode. That is
  // why the headers are read only after the mode is known.
  Headers::Guard guard = request->mode_ == RequestMode::kNoCors
                             ? Headers::Guard::kRequestNoCors
                             : Headers::Guard::kRequest;
  // Even without headers in init the list is rebuilt when the guard has changed. A cors request
  // turned into a no-cors one has its old headers appended again under the stricter guard, which
  // would otherwise never have judged them.
  if (!value->IsUndefined() || guard != request->headers_->guard()) {
    scoped_refptr<Headers> headers = Headers::Create(guard);
    // Without new headers the request's own list is wrapped and passed as the init, so both cases
    // go through the same filling code. The old list is replaced only when that succeeds.
    if (!FillHeaders(ic, headers.get(), value->IsUndefined()
                                             ? bindings::ToV8(isolate, request->headers_.get())
                                             : value))
      return nullptr;
    request->headers_ = headers;
  }
  if (!Member(ic, init, "body", &value))
    return nullptr;
  if (!value->IsNullOrUndefined()) {
    // GET is refused along with HEAD, so fetch(url, {body: "x"}) fails unless a method is given
    // too.
    if (request->method_ == "GET" || request->method_ == "HEAD") {
      bindings::ThrowTypeError(isolate, bindings::ErrorPrefix(ctx) +
                                            "Request with GET/HEAD method cannot have body.");
      return nullptr;
    }
    std::optional<std::string> bytes;
    std::string content_type;
    if (!ExtractBody(ic, value, &bytes, &content_type))
      return nullptr;
    request->SetBody(std::move(bytes));
    IgnoreException ignore;
    // The type implied by the body is only a default: a Content-Type from script wins. For this
    // the headers must be complete before the body is handled.
    if (!content_type.empty() && !request->headers_->has("content-type", ignore))
      request->headers_->AppendUnchecked("content-type", content_type);
  }
  return request;
}

// The reason a body stream or a read of a whole body fails with.
v8::Local<v8::Value> BodyError(v8::Isolate* isolate, int net_error) {
  // FetchLoad::Aborted ends the bodies with this code, so an abort during the transfer reaches
  // script as an AbortError. Any other code becomes a plain TypeError without details of the
  // failure.
  if (net_error == net::ERR_ABORTED)
    return bindings::CreateDOMException(isolate, DOMExceptionCode::kAbortError,
                                        "The user aborted a request.");
  return TypeError(isolate, "network error");
}

// A read of a body stream that needs no waiting, as its promise.
v8::Local<v8::Promise> SettledRead(v8::Isolate* isolate, ReadableStream::ReadResult result,
                                   const std::string& chunk, int net_error) {
  // Builds what read() promises: {value, done}. The result must not be kPending, which would come
  // out as done: true, so both callers sort that case out first.
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  if (result == ReadableStream::ReadResult::kError)
    return RejectedPromise(isolate, BodyError(isolate, net_error));
  const bool has_chunk = result == ReadableStream::ReadResult::kChunk;
  v8::Local<v8::Object> read = v8::Object::New(isolate);
  v8::Local<v8::Value> value = v8::Undefined(isolate);
  if (has_chunk) {
    v8::Local<v8::ArrayBuffer> buffer = NewArrayBuffer(isolate, chunk);
    // A chunk is given as a Uint8Array over a buffer of its own: 5 bytes give {value:
    // Uint8Array(5), done: false}. At the end the value is undefined and done is true.
    value = v8::Uint8Array::New(buffer, 0, chunk.size());
  }
  read->Set(context, bindings::V8AtomicString(isolate, "value"), value).Check();
  read->Set(context, bindings::V8AtomicString(isolate, "done"),
            v8::Boolean::New(isolate, !has_chunk)).Check();
  return bindings::ResolvedPromise(isolate, read);
}

// A promise of script that waits for a body still arriving.
struct PendingRead {
  // Takes local handles, which die with their scope, and keeps them as globals until the load
  // calls back. Globals cannot be copied, so the users hold the struct by shared_ptr and their
  // callbacks can be copied.
  PendingRead(v8::Isolate* isolate, v8::Local<v8::Context> context,
              v8::Local<v8::Promise::Resolver> resolver)
      : isolate(isolate), context(isolate, context), resolver(isolate, resolver) {}
  v8::Isolate* isolate;
  v8::Global<v8::Context> context;
  v8::Global<v8::Promise::Resolver> resolver;
};

// text(), json(), arrayBuffer(), blob() of a request or a response.
enum class BodyAs { kText, kJson, kArrayBuffer, kBlob };

// The value text(), json(), arrayBuffer() or blob() give for `bytes`; a
// JSON syntax error is a rejected promise.
v8::Local<v8::Value> BodyValue(v8::Isolate* isolate, BodyAs as, const std::string& bytes,
                               const std::string& type) {
  // Makes its objects in the current context, so the caller must have entered that of the promise.
  // Text and JSON take the bytes as one whole string, which is why ConsumeBody waits for all of
  // them.
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  switch (as) {
    case BodyAs::kText:
      return bindings::V8String(isolate, bytes);
    case BodyAs::kArrayBuffer:
      return NewArrayBuffer(isolate, bytes);
    case BodyAs::kBlob:
      return bindings::ToV8(isolate, Blob::Create(bytes, type));
    case BodyAs::kJson: {
      v8::TryCatch try_catch(isolate);
      v8::Local<v8::Value> parsed;
      // The try block keeps a syntax error from being thrown into whoever is running. The error is
      // returned as a rejected promise, and resolving the outer promise with that makes the outer
      // one reject with the same error.
      if (!v8::JSON::Parse(context, bindings::V8String(isolate, bytes)).ToLocal(&parsed)) {
        v8::Local<v8::Value> error = try_catch.Exception();
        try_catch.Reset();
        return RejectedPromise(isolate, error);
      }
      return parsed;
    }
  }
  return v8::Undefined(isolate);
}

template <typename T>
void ConsumeBody(const v8::FunctionCallbackInfo<v8::Value>& info, const char* interface_name,
                 const char* method, BodyAs as) {
  // Shared by the four readers of both classes. It refuses a body that is locked or already read,
  // then hands ReadWhole a callback that settles the promise, now or when the load ends.
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  T* impl = bindings::ToImpl<T>(info.Holder());
  if (!impl)
    return bindings::ThrowIllegalInvocation(isolate);
  if (impl->IsLocked() || impl->bodyUsed()) {
    info.GetReturnValue().Set(RejectedPromise(
        isolate, TypeError(isolate, std::string("Failed to execute '") + method + "' on '" +
                                        interface_name + "': body stream " +
                                        (impl->IsLocked() && !impl->bodyUsed() ? "is locked" : "already read"))));
    return;
  }
  IgnoreException ignore;
  // The type is taken before the read starts, so later changes to the headers do not affect the
  // blob. Without the header it is an empty string.
  std::string type = impl->headers()->get("content-type", ignore).value_or("");
  v8::Local<v8::Promise::Resolver> resolver;
  if (!v8::Promise::Resolver::New(context).ToLocal(&resolver))
    return;
  auto pending = std::make_shared<PendingRead>(isolate, context, resolver);
  // A body still arriving settles once all of it is there; the object is
  // held until then.
  scoped_refptr<T> held(impl);
  // Whether the body is still loading is noted before the read. A finished body settles within
  // this very call, in the caller's context, while a later callback comes from the loader and has
  // to enter the context itself.
  const bool waits = impl->IsLoading();
  impl->ReadWhole([pending, held, as, type, waits](bool ok, std::string bytes) {
    v8::Isolate* isolate = pending->isolate;
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> context = pending->context.Get(isolate);
    auto settle = [&] {
      v8::Local<v8::Promise::Resolver> resolver = pending->resolver.Get(isolate);
      if (!ok) {
        // The error code is asked for only now, through the held object, because it is known only
        // once the load has failed.
        resolver->Reject(context, BodyError(isolate, held->net_error())).Check();
        return;
      }
      resolver->Resolve(context, BodyValue(isolate, as, bytes, type)).Check();
    };
    if (waits)
      RunInContext(context, settle);
    else
      settle();
  });
  info.GetReturnValue().Set(resolver->GetPromise());
}

// `body`: null for none, else the one stream of the object.
template <typename T>
void BodyStream(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  T* impl = bindings::ToImpl<T>(info.Holder());
  if (!impl)
    return bindings::ThrowIllegalInvocation(isolate);
  // The test for a body comes before the stream is looked up, so reading the property of an object
  // without one does not create a stream.
  if (!impl->HasBody())
    return info.GetReturnValue().SetNull();
  // An existing stream is used again, so that script gets the same one on each read and its lock
  // and position are kept. For a new one, made holds the reference until it has been wrapped.
  ReadableStream* stream = impl->stream;
  scoped_refptr<ReadableStream> made;
  if (!stream) {
    made = ReadableStream::Create(scoped_refptr<ScriptWrappable>(impl), impl);
    stream = made.get();
  }
  info.GetReturnValue().Set(
      WrapBodyStream(info.Holder()->GetCreationContextChecked(), bindings::ToV8(isolate, stream)));
}

// An array with static storage, because it is passed as a template argument in Headers_Install,
// where a string literal is not allowed.
constexpr char kHeadersName[] = "Headers";

}  // namespace

// Must be built while the caller's context is entered: it is kept here, and each later step that
// touches the promise runs in it.
FetchLoad::FetchLoad(v8::Isolate* isolate, v8::Local<v8::Promise::Resolver> resolver,
                     scoped_refptr<Request> request, SameOriginTest same_origin,
                     Release release)
    : isolate_(isolate),
      context_(isolate, isolate->GetCurrentContext()),
      resolver_(isolate, resolver),
      request_(std::move(request)),
      same_origin_(std::move(same_origin)),
      release_(std::move(release)) {}

FetchLoad::~FetchLoad() {
  // The document (or worker) went away first: no script may run now.
  for (const scoped_refptr<Response>& sink : sinks_)
    sink->DropFeed();
}

void FetchLoad::Start(ResourceFetcher* fetcher, ResourceRequest load) {
  // Asks for the body in pieces, which DidReceiveData passes on to the sinks as they arrive. The
  // response can then resolve the promise before the load is over.
  load.stream_body = true;
  handle_ = fetcher->Fetch(load, this);
  base::WeakPtr<FetchLoad> weak = weak_factory_.GetWeakPtr();
  // The signal belongs to script and may outlive the load. The algorithm therefore holds only a
  // weak pointer and does nothing once the load is gone.
  request_->signal()->AddAlgorithm([weak] {
    if (weak)
      weak->Aborted();
  });
}

void FetchLoad::DidReceiveResponse(const ResourceResponse& response) {
  response_ = response;
  // A response with an error status waits for its body: a loader that
  // answers with only the head and then fails rejects, as it always did.
  const int status = response.http_status_code;
  // A status of 0 stands for a load without an HTTP status. It and the 2xx range resolve at once,
  // while a 404 waits for its first data or for the end, whichever comes first.
  if (status == 0 || (status >= 200 && status <= 299))
    Respond();
}

void FetchLoad::DidReceiveData(std::string_view data) {
  base::WeakPtr<FetchLoad> weak = weak_factory_.GetWeakPtr();
  if (!responded_) {
    // Resolving may run script, which may end this load and delete the object. The weak pointer
    // was taken before, and no member may be touched until it has been checked.
    Respond();
    if (!weak)
      return;
  }
  // Opaque responses show no body: it is only waited for.
  if (!handle_ || !streaming_)
    return;
  // The loop runs over a copy because script started by Append may cancel a body or clone the
  // response, and both change sinks_. The copied references also keep the responses alive.
  std::vector<scoped_refptr<Response>> sinks = sinks_;
  for (const scoped_refptr<Response>& sink : sinks) {
    // A sink that answers false wants no more data and is taken off the list. Once all are gone,
    // the call after the loop stops the load.
    if (!sink->Append(data))
      Remove(sink.get());
    // Script that ran may have ended the page's loads.
    if (!weak)
      return;
  }
  StopIfUnwanted();
}

void FetchLoad::DidFinishLoading(int net_error) {
  // The handle goes first, as its absence tells Respond, StopIfUnwanted and Aborted that the load
  // is over. For a 404 without a body, Respond then resolves the promise and ends the load in one
  // go.
  handle_.reset();
  if (!responded_) {
    if (net_error != net::OK)
      return Reject();
    // With the load over, this ends the body too.
    return Respond();
  }
  EndBodies(net_error);
}

void FetchLoad::AddClone(scoped_refptr<Response> clone) {
  // From here on the clone receives the same data and the same end as the original, and the load
  // goes on until neither is wanted.
  sinks_.push_back(std::move(clone));
}

// Called when one body is given up. If it was the last one the load ends and this object is
// deleted, so the caller must not use it afterwards.
void FetchLoad::Cancel(FetchBody* body) {
  Remove(body);
  StopIfUnwanted();
}

bool FetchLoad::SameOrigin(const GURL& url) const {
  // The blob fetcher serves only the URLs of the frame's own origin.
  if (url.SchemeIs("data") || url.SchemeIs("blob"))
    return true;
  // The test for the remaining URLs was handed in by fetch() and compares with the origin of the
  // window's frame, so this class need not know the window.
  return same_origin_(url);
}

void FetchLoad::Respond() {
  // Set before script can run, so that an abort from within the resolution takes the path for
  // bodies and does not try to reject the promise.
  responded_ = true;
  std::vector<GURL> list = response_.url_list;
  // The list must not be empty, since both of its ends are read below. Without one, the response's
  // URL stands in, or that of the request.
  if (list.empty())
    list.push_back(response_.url.is_valid() ? response_.url : request_->GetURL());
  bool failed = false;
  Response::Type type = Response::Type::kBasic;
  const bool redirected = list.size() > 1;
  // The first URL is the one asked for, the last the one that answered, and both must match. From
  // the own origin to another one, the result is kCors in cors mode, kOpaque in no-cors mode and a
  // failure in same-origin mode.
  const bool same = SameOrigin(list.back()) && SameOrigin(list.front());
  // The redirect rules come before those of the origin. With "manual" a redirected load is
  // therefore opaque wherever it led, and with "error" it fails even within one origin.
  if (redirected && request_->Redirect() == RedirectMode::kError)
    failed = true;
  else if (redirected && request_->Redirect() == RedirectMode::kManual)
    type = Response::Type::kOpaqueRedirect;
  else if (!same && request_->Mode() == RequestMode::kSameOrigin)
    failed = true;
  else if (!same)
    type = request_->Mode() == RequestMode::kNoCors ? Response::Type::kOpaque
                                                    : Response::Type::kCors;
  if (failed) {
    // A response may be refused while its body is still on the way. Dropping the handle stops the
    // load before the promise is rejected.
    handle_.reset();
    return Reject();
  }
  ResourceResponse filtered = response_;
  filtered.url_list = list;
  // The response starts with an empty body. Its bytes come later through the sinks, or not at all
  // for the two opaque kinds.
  scoped_refptr<Response> response = Response::FromLoad(filtered, std::string(), type);
  streaming_ = type != Response::Type::kOpaque && type != Response::Type::kOpaqueRedirect;
  // The response is registered before the promise is resolved, so script that reads the body at
  // once finds it loading. If the load is already over, there is nothing to register.
  if (streaming_ && handle_) {
    response->StartLoading(this);
    sinks_.push_back(response);
  }
  v8::HandleScope scope(isolate_);
  v8::Local<v8::Context> context = context_.Get(isolate_);
  base::WeakPtr<FetchLoad> weak = weak_factory_.GetWeakPtr();
  RunInContext(context, [&] {
    resolver_.Get(isolate_)->Resolve(context, bindings::ToV8(isolate_, response.get())).Check();
  });
  // The weak pointer is tested first, as the resolution may have deleted this object. Without a
  // handle no further call of the loader will come, so the end has to be handled here.
  if (weak && !handle_)
    EndBodies(net::OK);
}

// The network failure, with one message for all causes. Its callers have dropped the handle
// before, so nothing more arrives, and the object is released at the end.
void FetchLoad::Reject() {
  v8::HandleScope scope(isolate_);
  v8::Local<v8::Context> context = context_.Get(isolate_);
  base::WeakPtr<FetchLoad> weak = weak_factory_.GetWeakPtr();
  RunInContext(context, [&] {
    resolver_.Get(isolate_)->Reject(context, TypeError(isolate_, "Failed to fetch")).Check();
  });
  if (weak)
    Done();
}

void FetchLoad::EndBodies(int net_error) {
  handle_.reset();
  std::vector<scoped_refptr<Response>> sinks;
  // Swapping empties the list before any script runs. A body cancelled from a callback then finds
  // neither itself nor a handle, and StopIfUnwanted does not release the object a second time.
  sinks.swap(sinks_);
  v8::HandleScope scope(isolate_);
  v8::Local<v8::Context> context = context_.Get(isolate_);
  base::WeakPtr<FetchLoad> weak = weak_factory_.GetWeakPtr();
  RunInContext(context, [&] {
    // The loop uses only locals, so it can go on even if script deletes this object halfway. The
    // same code is given to each body: net::OK closes it, others make it fail.
    for (const scoped_refptr<Response>& sink : sinks)
      sink->FinishLoading(net_error);
  });
  if (weak)
    Done();
}

void FetchLoad::Remove(FetchBody* body) {
  for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
    // The addresses are compared as FetchBody pointers, because a base class part may lie at
    // another address than the whole response. A body that is not in the list is ignored.
    if (static_cast<FetchBody*>(it->get()) == body) {
      sinks_.erase(it);
      return;
    }
  }
}

void FetchLoad::StopIfUnwanted() {
  // Each condition matters: an opaque response never has sinks but is still waited for, hence
  // streaming_, and handle_ makes sure a finished load is not released twice.
  if (responded_ && streaming_ && sinks_.empty() && handle_) {
    handle_.reset();
    Done();
  }
}

void FetchLoad::Aborted() {
  // Without a handle the load is over or about to end by another path, so a late abort changes
  // nothing.
  if (!handle_)
    return;
  handle_.reset();
  // Once the promise has been resolved it can no longer be rejected. The abort then shows in the
  // bodies, whose reads fail with an AbortError.
  if (responded_)
    return EndBodies(net::ERR_ABORTED);
  v8::HandleScope scope(isolate_);
  v8::Local<v8::Context> context = context_.Get(isolate_);
  base::WeakPtr<FetchLoad> weak = weak_factory_.GetWeakPtr();
  RunInContext(context, [&] {
    // The promise is rejected with the very reason script gave to abort(), converted for this
    // world. The DOMException is used only when that reads as undefined.
    v8::Local<v8::Value> reason =
        bindings::ValueForCurrentWorld(isolate_, request_->signal()->reason());
    if (reason->IsUndefined())
      reason = bindings::CreateDOMException(isolate_, DOMExceptionCode::kAbortError,
                                            "The user aborted a request.");
    resolver_.Get(isolate_)->Reject(context, reason).Check();
  });
  if (weak)
    Done();
}

// The last step of each path that ends the load. Members must not be touched after it, which is
// why callers first check their weak pointer and then make this their final statement.
void FetchLoad::Done() {
  // Deletes this.
  release_(this);
}

namespace {

}  // namespace

namespace custom {

void Headers_Constructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (!bindings::CheckConstructCall(info, "Headers"))
    return;
  static const ExceptionContext ctx{ExceptionContext::Kind::kConstructor, "Headers", nullptr};
  v8::Isolate* isolate = info.GetIsolate();
  scoped_refptr<Headers> headers = Headers::Create();
  ArgContext ac{isolate, &ctx, 1};
  // On failure the partly filled list is dropped together with its reference, and the exception is
  // already pending.
  if (info.Length() > 0 && !FillHeaders(ac, headers.get(), info[0]))
    return;
  bindings::AssociateWithThis(info, headers.get(), &kHeadersWrapperTypeInfo);
}

void Headers_Install(v8::Isolate* isolate, v8::Local<v8::FunctionTemplate> templ) {
  // Iteration sees the list sorted and combined.
  pair_iterable::Install(
      isolate, templ, pair_iterable::Iterate<Headers, &Headers::SortedAndCombined>,
      pair_iterable::ForEachOf<Headers, &Headers::SortedAndCombined, kHeadersName>);
}

void Request_Constructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (!bindings::CheckConstructCall(info, "Request"))
    return;
  static const ExceptionContext ctx{ExceptionContext::Kind::kConstructor, "Request", nullptr};
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  scoped_refptr<Request> request = BuildRequest(
      isolate, ctx, info[0], info.Length() > 1 ? info[1] : v8::Undefined(isolate).As<v8::Value>());
  // A null request means that BuildRequest has thrown, so the exception is left to reach script
  // and nothing is associated.
  if (request)
    bindings::AssociateWithThis(info, request.get(), &kRequestWrapperTypeInfo);
}

void Response_Constructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (!bindings::CheckConstructCall(info, "Response"))
    return;
  static const ExceptionContext ctx{ExceptionContext::Kind::kConstructor, "Response", nullptr};
  v8::Isolate* isolate = info.GetIsolate();
  scoped_refptr<Response> response = Response::Create();
  v8::Local<v8::Value> init = info.Length() > 1 ? info[1] : v8::Undefined(isolate).As<v8::Value>();
  ArgContext ic{isolate, &ctx, 2, nullptr, "ResponseInit"};
  v8::Local<v8::Value> value;
  // init is read in full before the body, because the body depends on it: the status decides
  // whether a body is allowed, the headers whether a content type is added.
  if (!init->IsNullOrUndefined()) {
    if (!Member(ic, init, "status", &value))
      return;
    if (!value->IsUndefined()) {
      uint16_t status;
      if (!bindings::ToUInt16(ic, value, &status))
        return;
      // Statuses from 200 to 599 are accepted, both ends included. 199 and 600 give a RangeError,
      // not a TypeError as the other checks do.
      if (status < 200 || status > 599) {
        bindings::ThrowRangeError(isolate, bindings::ErrorPrefix(ctx) + "The status provided (" +
                                               std::to_string(status) +
                                               ") is outside the range [200, 599].");
        return;
      }
      response->status_ = status;
    }
    if (!Member(ic, init, "statusText", &value))
      return;
    if (!value->IsUndefined()) {
      if (!bindings::ToDOMString(ic, value, &response->status_text_))
        return;
      // A line break would end the status line early and turn the rest into something else, so it
      // is refused.
      if (response->status_text_.find_first_of("\r\n") != std::string::npos) {
        bindings::ThrowTypeError(isolate, bindings::ErrorPrefix(ctx) + "Invalid statusText");
        return;
      }
    }
    if (!Member(ic, init, "headers", &value) || !FillHeaders(ic, response->headers_.get(), value))
      return;
  }
  if (info.Length() > 0 && !info[0]->IsNullOrUndefined()) {
    const uint16_t s = response->status_;
    // These statuses never carry a body, so even an empty string is refused, while null is fine.
    // From init only 204, 205 and 304 can get here, as 101 and 103 lie below the accepted range.
    if (s == 101 || s == 103 || s == 204 || s == 205 || s == 304) {
      bindings::ThrowTypeError(isolate, bindings::ErrorPrefix(ctx) +
                                            "Response with null body status cannot have body");
      return;
    }
    ArgContext bc{isolate, &ctx, 1};
    std::optional<std::string> bytes;
    std::string content_type;
    if (!ExtractBody(bc, info[0], &bytes, &content_type))
      return;
    response->SetBody(std::move(bytes));
    IgnoreException ignore;
    // As for requests, the type implied by the body gives way to a Content-Type from init.
    if (!content_type.empty() && !response->headers_->has("content-type", ignore))
      response->headers_->AppendUnchecked("content-type", content_type);
  }
  bindings::AssociateWithThis(info, response.get(), &kResponseWrapperTypeInfo);
}

void Request_body_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  BodyStream<Request>(info);
}

void Response_body_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  BodyStream<Response>(info);
}

void ReadableStream_cancel_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* stream = bindings::ToImpl<ReadableStream>(info.Holder());
  if (!stream)
    return bindings::ThrowIllegalInvocation(isolate);
  // A locked stream belongs to its reader, so cancelling goes through that one. The refusal comes
  // as a rejected promise, not as an exception.
  if (stream->locked()) {
    info.GetReturnValue().Set(RejectedPromise(
        isolate, TypeError(isolate, "Cannot cancel a locked stream")));
    return;
  }
  stream->Cancel();
  info.GetReturnValue().Set(bindings::ResolvedPromise(isolate, v8::Undefined(isolate)));
}

void ReadableStreamDefaultReader_read_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  auto* reader = bindings::ToImpl<ReadableStreamDefaultReader>(info.Holder());
  if (!reader)
    return bindings::ThrowIllegalInvocation(isolate);
  // An unlocked stream means that this reader has given up its lock, so it may no longer take data
  // from it.
  if (!reader->stream()->locked()) {
    info.GetReturnValue().Set(RejectedPromise(
        isolate, TypeError(isolate, "This readable stream reader has been released and cannot be used to read from its previous owner stream")));
    return;
  }
  std::string chunk;
  ReadableStream* stream = reader->stream();
  ReadableStream::ReadResult result = stream->Read(&chunk);
  // Data at hand, the end and an error are all settled at once, without an observer. The error
  // code matters only in the last case.
  if (result != ReadableStream::ReadResult::kPending) {
    info.GetReturnValue().Set(SettledRead(isolate, result, chunk, stream->body()->net_error()));
    return;
  }
  // Nothing new yet: the read settles when the load hands more over.
  v8::Local<v8::Promise::Resolver> resolver;
  if (!v8::Promise::Resolver::New(context).ToLocal(&resolver))
    return;
  auto pending = std::make_shared<PendingRead>(isolate, context, resolver);
  // The observer holds the stream until the read settles.
  scoped_refptr<ReadableStream> held(stream);
  stream->body()->SetObserver([pending, held] {
    std::string more;
    ReadableStream::ReadResult next = held->Read(&more);
    // The observer may be called without anything for this read. It then stays in place and waits
    // for the next call.
    if (next == ReadableStream::ReadResult::kPending)
      return;
    held->body()->SetObserver(nullptr);
    v8::Isolate* isolate = pending->isolate;
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> context = pending->context.Get(isolate);
    // The call comes from the load, not from script, so the context stored with the promise has to
    // be entered before objects are made in it.
    RunInContext(context, [&] {
      v8::Local<v8::Promise> settled =
          SettledRead(isolate, next, more, held->body()->net_error());
      // Resolving with a promise makes the outer one follow it, so a failed read, which
      // SettledRead returns as a rejection, rejects here too.
      pending->resolver.Get(isolate)->Resolve(context, settled).Check();
    });
  });
  info.GetReturnValue().Set(resolver->GetPromise());
}

void ReadableStreamDefaultReader_cancel_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* reader = bindings::ToImpl<ReadableStreamDefaultReader>(info.Holder());
  if (!reader)
    return bindings::ThrowIllegalInvocation(isolate);
  reader->stream()->Cancel();
  info.GetReturnValue().Set(bindings::ResolvedPromise(isolate, v8::Undefined(isolate)));
}

void Request_text_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ConsumeBody<Request>(info, "Request", "text", BodyAs::kText);
}
void Request_json_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ConsumeBody<Request>(info, "Request", "json", BodyAs::kJson);
}
void Request_arrayBuffer_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ConsumeBody<Request>(info, "Request", "arrayBuffer", BodyAs::kArrayBuffer);
}
void Request_blob_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ConsumeBody<Request>(info, "Request", "blob", BodyAs::kBlob);
}
void Response_text_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ConsumeBody<Response>(info, "Response", "text", BodyAs::kText);
}
void Response_json_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ConsumeBody<Response>(info, "Response", "json", BodyAs::kJson);
}
void Response_arrayBuffer_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ConsumeBody<Response>(info, "Response", "arrayBuffer", BodyAs::kArrayBuffer);
}
void Response_blob_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ConsumeBody<Response>(info, "Response", "blob", BodyAs::kBlob);
}

void Window_fetch_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation, "Window", "fetch"};
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  LocalDOMWindow* window = CurrentWindow(isolate);
  // Errors of the arguments reject, as they do for every promise API.
  v8::TryCatch try_catch(isolate);
  scoped_refptr<Request> request = BuildRequest(
      isolate, ctx, info[0], info.Length() > 1 ? info[1] : v8::Undefined(isolate).As<v8::Value>());
  // No request means that an argument was bad. Its exception is taken out of the try block and
  // becomes the reason of a rejected promise.
  if (!request) {
    if (!try_catch.HasCaught())
      return;
    v8::Local<v8::Value> error = try_catch.Exception();
    try_catch.Reset();
    info.GetReturnValue().Set(RejectedPromise(isolate, error));
    return;
  }
  // A signal that was aborted beforehand will not run its algorithms again, so the load could not
  // be stopped later. It is rejected here with the signal's reason and not started.
  if (request->signal()->aborted()) {
    v8::Local<v8::Value> reason = bindings::ValueForCurrentWorld(isolate, request->signal()->reason());
    info.GetReturnValue().Set(RejectedPromise(isolate, reason));
    return;
  }
  const GURL& url = request->GetURL();
  // Null without a window or a frame, and the call is then rejected below. After that test the
  // code can use window->frame() without checking again.
  ResourceFetcher* fetcher =
      window && window->frame() ? window->frame()->Loader().Fetcher() : nullptr;
  // The application's own schemes join when it declared them fetchable.
  const bool fetchable = url.SchemeIsHTTPOrHTTPS() || url.SchemeIsFile() ||
                         url.SchemeIs("data") || url.SchemeIs("blob") ||
                         WebSecurityPolicy::ShouldURLSchemeSupportFetchAPI(url.scheme());
  bool same_origin_ok = true;
  // Only same-origin mode is judged before the load. In the other modes the type of the response
  // settles it once the final URL is known, in FetchLoad::Respond.
  if (window && window->frame() && request->Mode() == RequestMode::kSameOrigin &&
      !url.SchemeIs("data") && !url.SchemeIs("blob")) {
    const url::Origin& origin = window->frame()->origin();
    // File URLs are compared by scheme: a page from a file may fetch files. For the rest, an
    // opaque origin matches nothing, not even the page's own URL.
    same_origin_ok = url.SchemeIsFile() ? window->document() && window->document()->url().SchemeIsFile()
                                        : !origin.opaque() && origin.IsSameOriginWith(url);
  }
  if (!fetcher || !fetchable || !same_origin_ok) {
    info.GetReturnValue().Set(RejectedPromise(isolate, TypeError(isolate, "Failed to fetch")));
    return;
  }
  v8::Local<v8::Promise::Resolver> resolver;
  if (!v8::Promise::Resolver::New(context).ToLocal(&resolver))
    return;
  ResourceRequest load_request;
  load_request.url = request->GetURL();
  load_request.destination = RequestDestination::kEmpty;
  load_request.initiator = window->frame()->origin();
  load_request.method = request->method();
  load_request.headers = request->headers()->list();
  // An absent body leaves the load's own default, while a body of zero bytes is passed on as an
  // empty one.
  if (request->bytes())
    load_request.body = *request->bytes();
  load_request.mode = request->Mode();
  load_request.credentials = request->Credentials();
  load_request.redirect = request->Redirect();
  load_request.cache = request->Cache();
  // The placeholder becomes the document's URL only when there is a document. Otherwise it is
  // passed on as a URL like any other text, and an empty referrer sets nothing.
  if (request->referrer() == "about:client" && window->document())
    load_request.referrer = window->document()->url();
  else if (!request->referrer().empty())
    load_request.referrer = GURL(request->referrer());
  load_request.referrer_policy = request->referrerPolicy();
  // The load lives no longer than the window that keeps it.
  auto same_origin = [window](const GURL& url) {
    const url::Origin& origin = window->frame()->origin();
    // The same rule as before the load, applied again by FetchLoad to the first and last URL of
    // the response, since a redirect may have left the origin.
    if (url.SchemeIsFile())
      return window->document() && window->document()->url().SchemeIsFile();
    return !origin.opaque() && origin.IsSameOriginWith(url);
  };
  auto load = std::make_unique<FetchLoad>(
      isolate, resolver, request, same_origin,
      [window](FetchLoad* done) { window->TakeScriptLoad(done); });
  FetchLoad* raw = load.get();
  // The window owns the load and must have it before it starts, because a finished load asks the
  // window to take it out again. The raw pointer is read before the move and not used after Start.
  window->AddScriptLoad(std::move(load));
  raw->Start(fetcher, std::move(load_request));
  info.GetReturnValue().Set(resolver->GetPromise());
}

void XMLHttpRequest_Constructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (!bindings::CheckConstructCall(info, "XMLHttpRequest"))
    return;
  v8::Isolate* isolate = info.GetIsolate();
  LocalDOMWindow* window = CurrentWindow(isolate);
  // A request needs a window for its loads, so creating one in a context without a window throws.
  if (!window) {
    bindings::ThrowTypeError(isolate, "Failed to construct 'XMLHttpRequest': No window.");
    return;
  }
  scoped_refptr<XMLHttpRequest> xhr = XMLHttpRequest::Create(scoped_refptr<LocalDOMWindow>(window));
  bindings::AssociateWithThis(info, xhr.get(), &kXMLHttpRequestWrapperTypeInfo);
}

void XMLHttpRequest_send_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation, "XMLHttpRequest", "send"};
  v8::Isolate* isolate = info.GetIsolate();
  auto* xhr = bindings::ToImpl<XMLHttpRequest>(info.Holder());
  if (!xhr)
    return bindings::ThrowIllegalInvocation(isolate);
  std::optional<std::string> bytes;
  std::string content_type;
  ArgContext ac{isolate, &ctx, 1};
  // Called without an argument or with null, bytes stays empty and the request is sent without a
  // body.
  if (info.Length() > 0 && !ExtractBody(ac, info[0], &bytes, &content_type))
    return;
  ExceptionState es;
  xhr->Send(std::move(bytes), content_type, es);
  // Send leaves its errors, such as a call in the wrong state, in es. They become an exception of
  // script here.
  bindings::ReportException(isolate, ctx, es);
}

void XMLHttpRequest_response_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  auto* xhr = bindings::ToImpl<XMLHttpRequest>(info.Holder());
  if (!xhr)
    return bindings::ThrowIllegalInvocation(isolate);
  using Type = XMLHttpRequest::ResponseType;
  Type type = xhr->GetResponseType();
  // Text is answered before the state is checked, so script can read what has arrived while the
  // load is still running.
  if (type == Type::kDefault || type == Type::kText) {
    IgnoreException ignore;
    info.GetReturnValue().Set(bindings::V8String(isolate, xhr->responseText(ignore)));
    return;
  }
  // The other kinds exist only once the load is done.
  if (xhr->readyState() != XMLHttpRequest::kDone || xhr->HasError()) {
    info.GetReturnValue().SetNull();
    return;
  }
  const std::string& bytes = xhr->ResponseBytes();
  switch (type) {
    case Type::kJson: {
      v8::TryCatch try_catch(isolate);
      v8::Local<v8::Value> parsed;
      // Empty or malformed JSON reads as null. The try block swallows the syntax error, so the
      // getter itself does not throw.
      if (bytes.empty() ||
          !v8::JSON::Parse(context, bindings::V8String(isolate, bytes)).ToLocal(&parsed)) {
        info.GetReturnValue().SetNull();
        return;
      }
      info.GetReturnValue().Set(parsed);
      return;
    }
    case Type::kArrayBuffer:
      info.GetReturnValue().Set(NewArrayBuffer(isolate, bytes));
      return;
    case Type::kBlob:
      info.GetReturnValue().Set(
          bindings::ToV8(isolate, Blob::Create(bytes, xhr->ResponseMimeType())));
      return;
    default:
      // Documents are not parsed from responses here.
      info.GetReturnValue().SetNull();
      return;
  }
}

}  // namespace custom
}  // namespace blink
