// window.caches and its caches: requests and responses checked and
// converted here, kept by the browser, every answer a promise.
#include <memory>
#include <optional>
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
#include "blink/renderer/core/fetch/headers.h"
#include "blink/renderer/core/fetch/response.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/url_resolver.h"
#include "blink/renderer/core/service_worker/service_worker_global_scope.h"
#include "blink/renderer/core/storage/cache_storage.h"
#include "blink/renderer/core/workers/worker_thread.h"
#include "blink/renderer/platform/loader/fetch/resource_fetcher.h"

namespace blink {

namespace {

// Serves the script calls on `caches` and on a single cache by turning their arguments into plain
// strings and structs for a CacheStorageClient and its replies back into script values. Most entry
// points go through WithClient, which makes the promise and finds the client before running the
// method's own lambda. Lookups then pass through MatchInto and stores through PutInto, both keyed
// by the URL text that RequestURL produces. No entries are held here: what a reply needs, above
// all the PendingPromise, travels inside the callback bound to the request. `add` and `addAll`
// differ, calling the page's fetch first and reaching PutInto from AddFetched once the response is
// there.
CacheStorageClient* ClientOf(LocalDOMWindow* window) {
  // A service worker's caches are its window's, through its thread.
  if (!window)
    if (ServiceWorkerGlobalScope* scope = ServiceWorkerGlobalScope::Current())
      return scope->cache_client();
  // A null window outside a service worker, a window without a frame and a frame without a client
  // all end in null, which WithClient and AddFetched turn into a rejection.
  LocalFrame* frame = window ? window->frame() : nullptr;
  return frame && frame->client() ? frame->client()->GetCacheStorageClient()
                                  : nullptr;
}

// The URL an entry is kept under: a Request's, or a string resolved
// against the document; without its fragment. Null (with `error` set) for
// anything else, or a request whose method is not `GET` when `get_only`.
std::optional<std::string> RequestURL(v8::Isolate* isolate,
                                      LocalDOMWindow* window,
                                      v8::Local<v8::Value> value,
                                      bool get_only,
                                      const char** error) {
  GURL url;
  // The lookup gives null for a value that is not a Request wrapper, so other objects take the
  // string path below and are converted with their own toString.
  if (auto* request = static_cast<Request*>(
          WrapperStore::ToScriptWrappable(value, &kRequestWrapperTypeInfo))) {
    if (get_only && request->method() != "GET") {
      *error = "Request method is not 'GET'.";
      return std::nullopt;
    }
    url = request->GetURL();
  } else {
    // Just one base is in play: the document's when there is a window, the worker thread's when
    // there is none. A window whose document is gone has neither, as the worker is not consulted
    // for it.
    v8::Local<v8::String> text;
    Document* document = window ? window->document() : nullptr;
    WorkerThread* worker = window ? nullptr : WorkerThread::Current();
    // The base is tested first, so the conversion, which can run page code through toString, is
    // not started when there is nothing to resolve against.
    if ((!document && !worker) ||
        !value->ToString(isolate->GetCurrentContext()).ToLocal(&text)) {
      *error = "Invalid request.";
      return std::nullopt;
    }
    url = document ? document->CompleteURL(bindings::ToStdString(isolate, text))
                   : ResolveURL(worker->BaseURL(), bindings::ToStdString(isolate, text));
  }
  // Checked after resolving, so it covers both Request objects and strings; a `data:` or `blob:`
  // URL stops here and never becomes a key.
  if (!url.is_valid() || !(url.SchemeIs("http") || url.SchemeIs("https") ||
                           url.SchemeIs("file"))) {
    *error = "Request scheme is not supported.";
    return std::nullopt;
  }
  // The query stays in the key and the fragment goes: a path ending in `/list?page=2#top` is kept
  // as `/list?page=2`. Put, match and delete all come through here, so they agree on the key; a
  // change to this step must hold for entries already stored.
  std::string text = url.spec();
  size_t hash = text.find('#');
  if (hash != std::string::npos) text.resize(hash);
  return text;
}

// Reads the option by JavaScript truthiness: a missing property is undefined and gives false,
// while the string "false" is not empty and gives true. Options that are not an object count as no
// options.
bool IgnoreSearch(v8::Isolate* isolate, v8::Local<v8::Value> options) {
  if (!options->IsObject()) return false;
  v8::Local<v8::Value> value;
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  return options.As<v8::Object>()
             ->Get(context, bindings::V8String(isolate, "ignoreSearch"))
             .ToLocal(&value) &&
         value->BooleanValue(isolate);
}

// Maps the type name that FromResponse stored back to the enum. A name not listed, such as that of
// a response built by script, becomes kDefault.
Response::Type TypeOf(const std::string& name) {
  if (name == "basic") return Response::Type::kBasic;
  // The headers of a cors response were filtered when it was put.
  if (name == "cors") return Response::Type::kBasic;
  // Opaque has to survive the round trip, or a response whose contents were hidden from the page
  // would come back from the cache readable.
  if (name == "opaque") return Response::Type::kOpaque;
  return Response::Type::kDefault;
}

// Takes the data by value because the body is moved out of it; callers hand over their element
// with std::move and must not read it afterwards.
v8::Local<v8::Value> ToResponse(v8::Isolate* isolate, CachedResponseData data) {
  ResourceResponse load;
  // A response that had no URL of its own, such as one built by script, is loaded under the URL it
  // was stored for.
  load.url = GURL(data.url.empty() ? data.request_url : data.url);
  load.http_status_code = data.status;
  load.status_text = data.status_text;
  load.headers = data.headers;
  // The list is filled just from the response's own URL, so for a response without one it stays
  // empty even though `load.url` is set.
  if (!data.url.empty()) load.url_list.push_back(GURL(data.url));
  // The body is moved while `data.type` is read in the same call; they are separate members, so
  // the order in which the arguments are evaluated does not matter.
  scoped_refptr<Response> response =
      Response::FromLoad(load, std::move(data.body), TypeOf(data.type));
  return bindings::ToV8(isolate, response.get());
}

// What put() keeps of `response`, reading its body; null with `error`.
std::optional<CachedResponseData> FromResponse(Response* response,
                                               std::string request_url,
                                               const char** error) {
  // The refusals come before anything is copied, and the first that applies decides the message
  // the promise is rejected with.
  if (response->status() == 206) {
    *error = "Partial response (status code 206) is unsupported.";
    return std::nullopt;
  }
  // Header names are compared in lower case, so `VARY` is caught too. The star may stand anywhere
  // in the value: `Accept, *` is refused just like `*`.
  for (const auto& [name, value] : response->headers()->list()) {
    if (base::ToLowerASCII(name) == "vary" && value.find('*') != std::string::npos) {
      *error = "Vary header contains *.";
      return std::nullopt;
    }
  }
  CachedResponseData data;
  // A body can be read once, so one already consumed, or held by a reader, can no longer be
  // collected for the cache.
  if (response->bodyUsed() || response->IsLocked()) {
    *error = "Response body is already used.";
    return std::nullopt;
  }
  // The body is not filled in here. PutInto adds it when ReadWhole delivers the bytes, so the
  // returned data is incomplete until then.
  data.request_url = std::move(request_url);
  data.url = response->url();
  data.status = response->status();
  data.status_text = response->statusText();
  data.type = response->type();
  data.headers = response->headers()->list();
  return data;
}

template <typename T>
LocalDOMWindow* WindowOf(const v8::FunctionCallbackInfo<v8::Value>& info) {
  // T is the implementation class behind the holder and must have a `window()`. Null comes back
  // both for a holder without an implementation and for an object made without a window, and
  // ClientOf then tries the service worker scope.
  T* impl = bindings::ToImpl<T>(info.Holder());
  return impl ? impl->window() : nullptr;
}

// Runs `call` with a new promise and the client of the holder's window;
// rejects when the window has no caches any more.
template <typename T, typename Call>
void WithClient(const v8::FunctionCallbackInfo<v8::Value>& info, Call call) {
  // The promise is made before the client is looked up, so that a missing client can be reported
  // as a rejection instead of an exception. Without a promise there is nothing to report to and
  // the call ends.
  std::unique_ptr<PendingPromise> pending = PendingPromise::Begin(info);
  if (!pending) return;
  LocalDOMWindow* window = WindowOf<T>(info);
  CacheStorageClient* client = ClientOf(window);
  if (!client) {
    pending->RejectNow("The document has no caches.");
    return;
  }
  // `call` runs before this function returns, which is why the callers' lambdas can capture `info`
  // by reference. Whatever is needed when the browser answers must be bound into the reply
  // callback instead, since `info` is gone by then.
  call(client, window, std::move(pending));
}

// v8::Undefined yields a handle to a Primitive; widening it to Value lets it stand opposite
// another Value handle in a conditional expression.
v8::Local<v8::Value> UndefinedValue(v8::Isolate* isolate) {
  return v8::Undefined(isolate);
}

// `pending` is the first parameter so that BindOnce can fill it in and leave the bool for the
// client's reply. `has` and both kinds of `delete` share it.
void ResolveBool(std::unique_ptr<PendingPromise> pending, bool value) {
  pending->Settle([&] { return v8::Boolean::New(pending->isolate, value).As<v8::Value>(); }, "");
}

// match/matchAll/keys of one cache (or all of them for caches.match).
void MatchInto(const v8::FunctionCallbackInfo<v8::Value>& info,
               std::optional<std::string> cache, LocalDOMWindow* window,
               CacheStorageClient* client, std::unique_ptr<PendingPromise> pending,
               bool all, bool keys) {
  v8::Isolate* isolate = info.GetIsolate();
  // An empty `url` means that no request was given. Just matchAll and keys get this far without
  // one, because both match methods reject a missing or undefined argument beforehand.
  std::optional<std::string> url;
  if (info.Length() > 0 && !info[0]->IsUndefined()) {
    const char* error = nullptr;
    // The method is not checked for lookups: a POST Request is matched by its URL alone.
    url = RequestURL(isolate, window, info[0], false, &error);
    if (!url) {
      pending->RejectNow(error);
      return;
    }
  }
  // The options are always the second argument. For `caches.match` it is the same object that may
  // also carry `cacheName`.
  const bool ignore_search = info.Length() > 1 && IgnoreSearch(isolate, info[1]);
  client->Match(
      cache, url, ignore_search, all,
      base::BindOnce(
          [](std::unique_ptr<PendingPromise> pending, bool all, bool keys,
             std::vector<CachedResponseData> found) {
            // The isolate comes from the pending promise because the callback runs after the
            // script call has ended.
            v8::Isolate* isolate = pending->isolate;
            pending->Settle(
                [&]() -> v8::Local<v8::Value> {
                  // Without `all` the first entry found is the whole answer, and finding nothing
                  // resolves with undefined rather than rejecting. `keys` has no effect in this
                  // branch; the keys method passes both flags as true.
                  if (!all)
                    return found.empty() ? UndefinedValue(isolate)
                                         : ToResponse(isolate, std::move(found[0]));
                  v8::Local<v8::Context> context = isolate->GetCurrentContext();
                  v8::Local<v8::Array> list =
                      v8::Array::New(isolate, static_cast<int>(found.size()));
                  // The array keeps the order of the client's reply. With nothing found the loop
                  // is skipped and the promise resolves with an empty array.
                  for (size_t i = 0; i < found.size(); ++i) {
                    v8::Local<v8::Value> item;
                    // A key is rebuilt from the stored URL alone, so the Request handed out does
                    // not carry the method or headers of the one that was put.
                    if (keys) {
                      scoped_refptr<Request> request =
                          Request::Create(GURL(found[i].request_url));
                      item = bindings::ToV8(isolate, request.get());
                    } else {
                      item = ToResponse(isolate, std::move(found[i]));
                    }
                    list->Set(context, static_cast<uint32_t>(i), item).Check();
                  }
                  return list;
                },
                "");
          },
          std::move(pending), all, keys));
}

void PutInto(v8::Isolate* isolate, LocalDOMWindow* window,
             CacheStorageClient* client, const std::string& cache,
             v8::Local<v8::Value> request, v8::Local<v8::Value> value,
             std::unique_ptr<PendingPromise> pending) {
  // Shared by `put` and the second half of `add`. The checks run in the order request, type of the
  // response, contents of the response, and each failure rejects and returns while `pending` is
  // still owned here.
  const char* error = nullptr;
  // Storing is the one use that insists on GET, hence `true`; match and delete pass false.
  std::optional<std::string> url = RequestURL(isolate, window, request, true, &error);
  if (!url) {
    pending->RejectNow(error);
    return;
  }
  // Yields null for anything that is not a Response wrapper, including the undefined that
  // Cache_put_Method passes for a missing second argument.
  auto* response = static_cast<Response*>(
      WrapperStore::ToScriptWrappable(value, &kResponseWrapperTypeInfo));
  if (!response) {
    pending->RejectNow("Failed to execute 'put' on 'Cache': parameter 2 is not of type 'Response'.");
    return;
  }
  std::optional<CachedResponseData> data = FromResponse(response, *url, &error);
  if (!data) {
    pending->RejectNow(error);
    return;
  }
  // The cache keeps whole bodies: one still arriving is put once it is all
  // there (and a load that fails puts nothing).
  auto held = std::make_shared<std::pair<CachedResponseData, std::unique_ptr<PendingPromise>>>(
      std::move(*data), std::move(pending));
  // The captured reference keeps the Response alive while its body is still arriving, even if the
  // page has dropped it.
  scoped_refptr<Response> keep(response);
  response->ReadWhole([held, keep, client, cache](bool ok, std::string bytes) {
    // This empties the shared pair, so the callback can do its work once; a second run would find
    // no promise to settle.
    std::unique_ptr<PendingPromise> pending = std::move(held->second);
    if (!ok) {
      pending->RejectNow("The response body failed to load.");
      return;
    }
    // The body must be in place before the next statement, which moves the whole struct to the
    // client.
    held->first.body = std::move(bytes);
    client->Put(cache, std::move(held->first),
                base::BindOnce(
                    [](std::unique_ptr<PendingPromise> pending, bool ok) {
                      pending->Settle(
                          [&]() -> v8::Local<v8::Value> {
                            // `put` has no result to give, so success is undefined. On failure an
                            // empty handle is returned, to go with the message passed as the
                            // second argument.
                            return ok ? UndefinedValue(pending->isolate) : v8::Local<v8::Value>();
                          },
                          "The cache was deleted.");
                    },
                    std::move(pending)));
  });
}

// cache.add's step after fetch: a response that is not ok fails the add.
void AddFetched(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  // The array built by Add, with the cache object at index 0 and the original request at index 1.
  // Both sides must keep to this layout.
  v8::Local<v8::Array> data = info.Data().As<v8::Array>();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Value> holder = data->Get(context, 0).ToLocalChecked();
  v8::Local<v8::Value> request = data->Get(context, 1).ToLocalChecked();
  Cache* cache = bindings::ToImpl<Cache>(holder.As<v8::Object>());
  // This runs as a promise handler, so the promise that script got from `add` follows the one
  // begun here and waits until the entry is stored.
  std::unique_ptr<PendingPromise> pending = PendingPromise::Begin(info);
  if (!pending) return;
  // The value fetch resolved with. It is checked because a page can replace its global fetch with
  // a function that resolves to something else.
  auto* response = static_cast<Response*>(WrapperStore::ToScriptWrappable(
      info.Length() > 0 ? info[0] : v8::Undefined(isolate).As<v8::Value>(),
      &kResponseWrapperTypeInfo));
  CacheStorageClient* client = cache ? ClientOf(cache->window()) : nullptr;
  if (!client || !response) {
    pending->RejectNow("The document has no caches.");
    return;
  }
  // fetch also fulfils for HTTP errors: a 404 arrives here as an ordinary response and is stopped.
  // A 206 counts as ok and passes, but FromResponse then refuses it.
  if (!response->ok()) {
    pending->RejectNow("Request failed.");
    return;
  }
  // The original request is passed on, not the response's URL, so after a redirect the entry is
  // still kept under what the caller asked for.
  PutInto(isolate, cache->window(), client, cache->name(), request,
          info[0], std::move(pending));
}

// fetch(request) then put: the page's global fetch.
v8::MaybeLocal<v8::Promise> Add(v8::Isolate* isolate, v8::Local<v8::Object> holder,
                                v8::Local<v8::Value> request) {
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Value> fetch;
  // Looked up on the global object at call time, so a fetch replaced by the page is the one that
  // is used. An empty result tells the callers that no promise could be made.
  if (!context->Global()->Get(context, bindings::V8String(isolate, "fetch")).ToLocal(&fetch) ||
      !fetch->IsFunction())
    return {};
  v8::Local<v8::Value> args[] = {request};
  v8::Local<v8::Value> fetched;
  if (!fetch.As<v8::Function>()->Call(context, context->Global(), 1, args).ToLocal(&fetched) ||
      !fetched->IsPromise())
    return {};
  // The function made below holds this array, which keeps the cache object and the request alive
  // until the response arrives.
  v8::Local<v8::Array> data = v8::Array::New(isolate, 2);
  data->Set(context, 0, holder).Check();
  data->Set(context, 1, request).Check();
  v8::Local<v8::Function> then;
  if (!v8::Function::New(context, AddFetched, data).ToLocal(&then)) return {};
  // There is no handler for rejection, so a failed fetch passes its own error through to the
  // promise returned here.
  return fetched.As<v8::Promise>()->Then(context, then);
}

}  // namespace

namespace custom {

void CacheStorage_match_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  WithClient<CacheStorage>(info, [&](CacheStorageClient* client, LocalDOMWindow* window,
                                     std::unique_ptr<PendingPromise> pending) {
    // Left empty, the name makes the lookup run over all caches.
    std::optional<std::string> name;
    if (info.Length() > 1 && info[1]->IsObject()) {
      v8::Local<v8::Value> value;
      v8::Local<v8::Context> context = info.GetIsolate()->GetCurrentContext();
      // Only undefined counts as absent. Other values are converted to text, so `cacheName: null`
      // looks in a cache called "null".
      if (info[1].As<v8::Object>()
              ->Get(context, bindings::V8String(info.GetIsolate(), "cacheName"))
              .ToLocal(&value) &&
          !value->IsUndefined())
        name = bindings::ToStdString(info.GetIsolate(),
                                     value->ToString(context).ToLocalChecked());
    }
    if (info.Length() == 0 || info[0]->IsUndefined()) {
      pending->RejectNow("Failed to execute 'match' on 'CacheStorage': 1 argument required.");
      return;
    }
    MatchInto(info, name, window, client, std::move(pending), false, false);
  });
}

void CacheStorage_has_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  WithClient<CacheStorage>(info, [&](CacheStorageClient* client, LocalDOMWindow*,
                                     std::unique_ptr<PendingPromise> pending) {
    // A missing name becomes the text "undefined", the same that converting an undefined argument
    // would give; `open` and `delete` do likewise.
    std::string name = info.Length() ? bindings::ToStdString(info.GetIsolate(), info[0]) : "undefined";
    client->Has(name, base::BindOnce(&ResolveBool, std::move(pending)));
  });
}

void CacheStorage_open_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  WithClient<CacheStorage>(info, [&](CacheStorageClient* client, LocalDOMWindow* window,
                                     std::unique_ptr<PendingPromise> pending) {
    std::string name = info.Length() ? bindings::ToStdString(info.GetIsolate(), info[0]) : "undefined";
    // The object is just a window and a name, so it can be made before the browser has answered.
    // Opening one name twice gives two distinct objects that address the same stored cache.
    scoped_refptr<Cache> cache(new Cache(window, name));
    client->Open(name, base::BindOnce(
                           [](std::unique_ptr<PendingPromise> pending,
                              scoped_refptr<Cache> cache) {
                             // The bound reference has kept the cache alive until now; its script
                             // wrapper is not asked for before the reply is in.
                             pending->Settle(
                                 [&] { return bindings::ToV8(pending->isolate, cache.get()); }, "");
                           },
                           std::move(pending), cache));
  });
}

void CacheStorage_delete_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  WithClient<CacheStorage>(info, [&](CacheStorageClient* client, LocalDOMWindow*,
                                     std::unique_ptr<PendingPromise> pending) {
    std::string name = info.Length() ? bindings::ToStdString(info.GetIsolate(), info[0]) : "undefined";
    client->Delete(name, base::BindOnce(&ResolveBool, std::move(pending)));
  });
}

void CacheStorage_keys_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  WithClient<CacheStorage>(info, [&](CacheStorageClient* client, LocalDOMWindow*,
                                     std::unique_ptr<PendingPromise> pending) {
    // Takes no arguments from script; the names are passed on in the order in which the client
    // reports them.
    client->Keys(base::BindOnce(
        [](std::unique_ptr<PendingPromise> pending, std::vector<std::string> names) {
          pending->Settle([&] { return bindings::ToV8(pending->isolate, names); }, "");
        },
        std::move(pending)));
  });
}

void Cache_match_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  WithClient<Cache>(info, [&](CacheStorageClient* client, LocalDOMWindow* window,
                              std::unique_ptr<PendingPromise> pending) {
    if (info.Length() == 0 || info[0]->IsUndefined()) {
      pending->RejectNow("Failed to execute 'match' on 'Cache': 1 argument required.");
      return;
    }
    // The name read from the holder limits the lookup to this cache, where `caches.match` may
    // leave it empty.
    MatchInto(info, bindings::ToImpl<Cache>(info.Holder())->name(), window, client,
              std::move(pending), false, false);
  });
}

void Cache_matchAll_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  WithClient<Cache>(info, [&](CacheStorageClient* client, LocalDOMWindow* window,
                              std::unique_ptr<PendingPromise> pending) {
    // The request is optional here: without one, MatchInto sends no URL. The flags ask for all
    // entries, as responses.
    MatchInto(info, bindings::ToImpl<Cache>(info.Holder())->name(), window, client,
              std::move(pending), true, false);
  });
}

void Cache_keys_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  WithClient<Cache>(info, [&](CacheStorageClient* client, LocalDOMWindow* window,
                              std::unique_ptr<PendingPromise> pending) {
    // The same lookup as matchAll, but with the last flag set the entries come back as Requests.
    MatchInto(info, bindings::ToImpl<Cache>(info.Holder())->name(), window, client,
              std::move(pending), true, true);
  });
}

void Cache_put_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  WithClient<Cache>(info, [&](CacheStorageClient* client, LocalDOMWindow* window,
                              std::unique_ptr<PendingPromise> pending) {
    v8::Isolate* isolate = info.GetIsolate();
    // Missing arguments are passed as undefined and judged by PutInto. On an http page, `put()`
    // first resolves "undefined" as a relative URL and is then rejected over parameter 2.
    PutInto(isolate, window, client, bindings::ToImpl<Cache>(info.Holder())->name(),
            info.Length() > 0 ? info[0] : v8::Undefined(isolate).As<v8::Value>(),
            info.Length() > 1 ? info[1] : v8::Undefined(isolate).As<v8::Value>(),
            std::move(pending));
  });
}

void Cache_delete_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  WithClient<Cache>(info, [&](CacheStorageClient* client, LocalDOMWindow* window,
                              std::unique_ptr<PendingPromise> pending) {
    v8::Isolate* isolate = info.GetIsolate();
    const char* error = nullptr;
    // With no argument the text "undefined" is resolved like any other relative URL, so the call
    // looks for that entry instead of rejecting.
    std::optional<std::string> url = RequestURL(
        isolate, window, info.Length() ? info[0] : v8::Undefined(isolate).As<v8::Value>(),
        false, &error);
    if (!url) {
      pending->RejectNow(error);
      return;
    }
    // The URL is already reduced to its key form, so a fragment in the argument makes no
    // difference to what is deleted. The reply's bool becomes the result of the promise.
    client->DeleteEntries(bindings::ToImpl<Cache>(info.Holder())->name(), *url,
                          info.Length() > 1 && IgnoreSearch(isolate, info[1]),
                          base::BindOnce(&ResolveBool, std::move(pending)));
  });
}

void Cache_add_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  // WithClient is not used because the promise comes from the chain that Add builds on fetch.
  // Whether there is a client is checked in AddFetched, after the response has arrived.
  v8::Local<v8::Promise> added;
  // A failure to start the fetch is the thrown exception, if any.
  if (Add(isolate, info.Holder(),
          info.Length() ? info[0] : v8::Undefined(isolate).As<v8::Value>())
          .ToLocal(&added))
    info.GetReturnValue().Set(added);
}

void Cache_addAll_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // Just real arrays are accepted; a Set or another iterable is rejected here.
  if (info.Length() == 0 || !info[0]->IsArray()) {
    std::unique_ptr<PendingPromise> pending = PendingPromise::Begin(info);
    if (pending) pending->RejectNow("Failed to execute 'addAll' on 'Cache': the requests are not a sequence.");
    return;
  }
  v8::Local<v8::Array> requests = info[0].As<v8::Array>();
  v8::Local<v8::Array> adds = v8::Array::New(isolate, requests->Length());
  // The length is read again on each turn, since fetching an element or calling fetch can run page
  // code that changes the array. The adds are started one after another without waiting for their
  // responses.
  for (uint32_t i = 0; i < requests->Length(); ++i) {
    v8::Local<v8::Value> request;
    v8::Local<v8::Promise> added;
    if (!requests->Get(context, i).ToLocal(&request) ||
        !Add(isolate, info.Holder(), request).ToLocal(&added))
      return;
    adds->Set(context, i, added).Check();
  }
  // Promise.all of the adds, then undefined.
  v8::Local<v8::Value> promise_ctor;
  v8::Local<v8::Value> all;
  v8::Local<v8::Value> joined;
  // `all` is called with the constructor as its receiver because Promise.all uses `this` to create
  // its result. For an empty array it fulfils at once, so `addAll([])` succeeds.
  if (!context->Global()->Get(context, bindings::V8String(isolate, "Promise")).ToLocal(&promise_ctor) ||
      !promise_ctor->IsObject() ||
      !promise_ctor.As<v8::Object>()->Get(context, bindings::V8String(isolate, "all")).ToLocal(&all) ||
      !all->IsFunction())
    return;
  v8::Local<v8::Value> args[] = {adds};
  if (!all.As<v8::Function>()->Call(context, promise_ctor, 1, args).ToLocal(&joined) ||
      !joined->IsPromise())
    return;
  v8::Local<v8::Function> to_undefined;
  // Promise.all gives an array with one undefined per add; this handler replaces it with a single
  // undefined. It needs no state, so a lambda without captures serves as the V8 callback.
  if (!v8::Function::New(context, [](const v8::FunctionCallbackInfo<v8::Value>& i) {
        i.GetReturnValue().SetUndefined();
      }).ToLocal(&to_undefined))
    return;
  v8::Local<v8::Promise> done;
  // As no rejection handler is given, the first add that fails determines the error script sees.
  if (joined.As<v8::Promise>()->Then(context, to_undefined).ToLocal(&done))
    info.GetReturnValue().Set(done);
}

}  // namespace custom
}  // namespace blink
