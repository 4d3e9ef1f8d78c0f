/*
 * Runs service worker events on the worker's thread and brings their outcome back to the page's.
 * On the page's side ServiceWorkerRunner holds work back until the script has evaluated, then
 * posts it through a ref-counted WorkerMessagingProxy. On the worker's side
 * ServiceWorkerGlobalScope fires an ExtendableEvent or FetchEvent, closes it to further promises,
 * and waits for what script handed over. The result hops back through the proxy and runs the
 * caller's callback if the proxy still has its runner. Cache calls go the other way, from worker
 * to page and back, with a number to match answer to caller.
 */
#include "blink/renderer/core/service_worker/service_worker_global_scope.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/strings/string_util.h"
#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/wrapper_store.h"
#include "blink/renderer/core/fetch/headers.h"
#include "blink/renderer/core/fetch/response.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/indexeddb/idb_dispatcher.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/service_worker/service_worker_container.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"
#include "net/base/net_errors.h"

namespace blink {

namespace {

// Runs `done` once with whether the promise settled as fulfilled.
struct Settlement {
  // The second argument is the fulfilment value or the rejection reason, depending on the first.
  base::OnceCallback<void(bool, v8::Local<v8::Value>)> done;
};

// Takes back ownership of the Settlement that WhenSettled released into a v8::External, so it is
// freed once `done` has run. A handler called without an argument passes undefined on.
void OnSettled(const v8::FunctionCallbackInfo<v8::Value>& info, bool fulfilled) {
  auto* settlement =
      static_cast<Settlement*>(info.Data().As<v8::External>()->Value());
  std::unique_ptr<Settlement> owned(settlement);
  std::move(owned->done).Run(
      fulfilled, info.Length() ? info[0] : v8::Undefined(info.GetIsolate()).As<v8::Value>());
}

// `done` hears how `value` (a promise or not) settles. Not at all when it
// never does: the worker's end takes the callback with it.
void WhenSettled(v8::Local<v8::Context> context, v8::Local<v8::Value> value,
                 base::OnceCallback<void(bool, v8::Local<v8::Value>)> done) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::Local<v8::Promise::Resolver> resolver;
  if (!v8::Promise::Resolver::New(context).ToLocal(&resolver)) return;
  // Resolving a fresh promise with `value` treats both cases alike: a plain value fulfils it at
  // once, while a promise or other thenable is followed until it settles itself.
  resolver->Resolve(context, value).Check();
  // Both handlers share the settlement; only one of them ever runs.
  auto* settlement = new Settlement{std::move(done)};
  // V8 functions carry their data as a JavaScript value, so the raw pointer travels inside an
  // External. V8 does not own it: until a handler runs, freeing it on a failure path is up to this
  // function.
  v8::Local<v8::External> data = v8::External::New(isolate, settlement);
  v8::Local<v8::Function> fulfilled, rejected;
  if (!v8::Function::New(context, [](const v8::FunctionCallbackInfo<v8::Value>& info) {
         OnSettled(info, true);
       }, data).ToLocal(&fulfilled) ||
      !v8::Function::New(context, [](const v8::FunctionCallbackInfo<v8::Value>& info) {
         OnSettled(info, false);
       }, data).ToLocal(&rejected)) {
    // No handler was attached, so nobody else will free the settlement. `done` is destroyed
    // without being run, which callers must allow for.
    delete settlement;
    return;
  }
  v8::Local<v8::Promise> ignored;
  // An empty result means the handlers were not attached, which leaves the settlement with this
  // function once more.
  if (!resolver->GetPromise()->Then(context, fulfilled, rejected).ToLocal(&ignored))
    delete settlement;
}

// What respondWith() gave, as the page's load sees it: `done` runs once
// the response's body is all there (a fetch()'s body may still be arriving).
void ResultFrom(v8::Local<v8::Value> value, const GURL& request_url,
                base::OnceCallback<void(FetchResult)> done) {
  // The checked unwrap gives null for a value that is not a Response, for example when script
  // answers with a plain string. Holding a reference from here on keeps the object alive while its
  // body is read.
  scoped_refptr<Response> response(static_cast<Response*>(
      WrapperStore::ToScriptWrappable(value, &kResponseWrapperTypeInfo)));
  // A wrong type and an error response look the same to the page: a failed load. This is different
  // from no answer at all, which DispatchFetch reports as nullopt and which sends the load to the
  // network.
  if (!response || response->type_ == Response::Type::kError) {
    FetchResult failed;
    failed.net_error = net::ERR_FAILED;
    std::move(done).Run(std::move(failed));
    return;
  }
  // Builds the page's result once the bytes are in. It captures nothing and gets its state through
  // BindOnce, because it may run long after ResultFrom has returned.
  auto finish = [](scoped_refptr<Response> response, GURL request_url,
                   base::OnceCallback<void(FetchResult)> done, bool ok,
                   std::string bytes) {
    FetchResult result;
    if (!ok) {
      result.net_error = net::ERR_FAILED;
      std::move(done).Run(std::move(result));
      return;
    }
    result.body = std::move(bytes);
    ResourceResponse& out = result.response;
    // The last URL in the list is where the response finally came from: for a list of A then B,
    // after a redirect, it is B. A response with an empty list takes the URL of the request it
    // answers.
    out.url = response->url_list_.empty() ? request_url : response->url_list_.back();
    out.url_list = response->url_list_.empty() ? std::vector<GURL>{request_url}
                                               : response->url_list_;
    out.http_status_code = response->status();
    out.status_text = response->statusText();
    out.headers = response->headers()->list();
    // Counted from the bytes actually delivered, not read from a Content-Length header, which
    // script may have set to something else.
    out.content_length = static_cast<int64_t>(result.body.size());
    for (const auto& [name, header] : out.headers) {
      if (!base::EqualsCaseInsensitiveASCII(name, "content-type")) continue;
      // With "Text/HTML; charset=UTF-8" the part before the semicolon is "Text/HTML", stored as
      // "text/html". Without a semicolon, find() gives npos and substr() takes the whole header.
      std::string type = header.substr(0, header.find(';'));
      out.mime_type = base::ToLowerASCII(base::TrimWhitespaceASCII(type, base::TRIM_ALL));
      // The search runs on a lower-cased copy, but the offset is applied to the original; that
      // works because ASCII lower-casing keeps the length. In "Text/HTML; charset=UTF-8" the match
      // is at 11, so the value starts at 11 + 8 = 19 and becomes "utf-8".
      const size_t charset = base::ToLowerASCII(header).find("charset=");
      if (charset != std::string::npos)
        out.charset = base::ToLowerASCII(base::TrimWhitespaceASCII(
            header.substr(charset + 8), base::TRIM_ALL));
    }
    std::move(done).Run(std::move(result));
  };
  // ReadWhole keeps the callback until the body is there: the response
  // stays held by it that long.
  auto pending = std::make_shared<base::OnceCallback<void(bool, std::string)>>(
      base::BindOnce(finish, response, request_url, std::move(done)));
  // The callback can be run once, yet two places may need it: the reader's lambda and the fallback
  // below. Both share it and test it first, so whichever comes first uses it up and the other does
  // nothing.
  const bool reading = response->ReadWhole([pending](bool ok, std::string bytes) {
    if (*pending)
      std::move(*pending).Run(ok, std::move(bytes));
  });
  // A body already used or locked answers nothing.
  if (!reading && *pending)
    std::move(*pending).Run(false, std::string());
}

// The engine's console message sources.
constexpr int kSourceJavaScript = 1;
constexpr int kSourceConsoleApi = 3;

// The object is the runner that gave itself to the proxy in its constructor, which is what makes
// the cast valid. It can be null, so callers must test the result. Used here from tasks on the
// page's thread.
ServiceWorkerRunner* RunnerOf(WorkerMessagingProxy* proxy) {
  return static_cast<ServiceWorkerRunner*>(proxy->object());
}

// The page's caches, for a worker's thread: each call goes to the page's
// thread and its answer comes back to the worker's.
class WorkerCacheStorageClient final : public CacheStorageClient {
 public:
  explicit WorkerCacheStorageClient(scoped_refptr<WorkerMessagingProxy> proxy)
      : proxy_(std::move(proxy)) {}

  // The signature of `done` picks Hop's template arguments: none here, so the answer is an empty
  // tuple, while Has() and Delete() get a tuple of one bool.
  void Open(const std::string& name, base::OnceClosure done) override {
    // The name is captured by value because the lambda runs later, on the page's thread, when the
    // caller's reference may no longer be valid. The other calls copy their arguments for the same
    // reason.
    Hop([name](CacheStorageClient* c, base::OnceCallback<void()> back) {
      c->Open(name, std::move(back));
    }, std::move(done));
  }
  void Has(const std::string& name, base::OnceCallback<void(bool)> done) override {
    Hop([name](CacheStorageClient* c, base::OnceCallback<void(bool)> back) {
      c->Has(name, std::move(back));
    }, std::move(done));
  }
  void Delete(const std::string& name, base::OnceCallback<void(bool)> done) override {
    Hop([name](CacheStorageClient* c, base::OnceCallback<void(bool)> back) {
      c->Delete(name, std::move(back));
    }, std::move(done));
  }
  void Keys(base::OnceCallback<void(std::vector<std::string>)> done) override {
    Hop([](CacheStorageClient* c,
           base::OnceCallback<void(std::vector<std::string>)> back) {
      c->Keys(std::move(back));
    }, std::move(done));
  }
  void Match(const std::optional<std::string>& cache,
             const std::optional<std::string>& url, bool ignore_search, bool all,
             base::OnceCallback<void(std::vector<CachedResponseData>)> done) override {
    Hop([cache, url, ignore_search, all](
            CacheStorageClient* c,
            base::OnceCallback<void(std::vector<CachedResponseData>)> back) {
      c->Match(cache, url, ignore_search, all, std::move(back));
    }, std::move(done));
  }
  void Put(const std::string& cache, CachedResponseData response,
           base::OnceCallback<void(bool)> done) override {
    // Captures are const inside a lambda that is not mutable, so moving from a response captured
    // by value would copy it. Reached through the shared pointer it can really be moved, body
    // included.
    auto held = std::make_shared<CachedResponseData>(std::move(response));
    Hop([cache, held](CacheStorageClient* c, base::OnceCallback<void(bool)> back) {
      c->Put(cache, std::move(*held), std::move(back));
    }, std::move(done));
  }
  void DeleteEntries(const std::string& cache, const std::string& url,
                     bool ignore_search, base::OnceCallback<void(bool)> done) override {
    Hop([cache, url, ignore_search](CacheStorageClient* c,
                                    base::OnceCallback<void(bool)> back) {
      c->DeleteEntries(cache, url, ignore_search, std::move(back));
    }, std::move(done));
  }

 private:
  // Runs `call` on the page's thread with the window's client; its answer
  // runs `done` on the worker's thread (not at all once either is gone).
  template <typename Call, typename... Args>
  void Hop(Call call, base::OnceCallback<void(Args...)> done) {
    // Kept on the worker's thread: only a number travels.
    const int id = next_id_++;
    // Answers differ in type from call to call, so the map stores callbacks that take a
    // shared_ptr<void>, and this wrapper restores the type. The cast holds because the tuple is
    // built with the same Args further down in this same instantiation. For Has() as the first
    // call, id 1 maps to a wrapper expecting tuple<bool>, which unpacks to done(true) or
    // done(false).
    pending_[id] = base::BindOnce(
        [](base::OnceCallback<void(Args...)> done, std::shared_ptr<void> answer) {
          auto* args = static_cast<std::tuple<std::decay_t<Args>...>*>(answer.get());
          std::apply([&](auto&... a) { std::move(done).Run(std::move(a)...); }, *args);
        },
        std::move(done));
    // `self` crosses to the page's thread as a bare address and must not be dereferenced there.
    // The proxy is passed as a reference instead, which keeps it alive for the trip.
    proxy_->PostToPage(base::BindOnce(
        [](scoped_refptr<WorkerMessagingProxy> proxy, Call call, int id,
           WorkerCacheStorageClient* self) {
          // The path from proxy to client is walked on the page's thread at the time the task
          // runs, since any link in it may have gone after the worker posted the call.
          ServiceWorkerRunner* runner = RunnerOf(proxy.get());
          ServiceWorkerContainer* container = runner ? runner->container() : nullptr;
          LocalFrame* frame = container ? container->frame() : nullptr;
          CacheStorageClient* client =
              frame && frame->client() ? frame->client()->GetCacheStorageClient()
                                       : nullptr;
          // With no client there is nothing to ask, so no answer is posted. The waiting callback
          // stays in pending_ and is destroyed with this object.
          if (!client) return;
          call(client, base::BindOnce(
                           [](scoped_refptr<WorkerMessagingProxy> proxy, int id,
                              WorkerCacheStorageClient* self, Args... args) {
                             // The answer is packed on the page's thread into storage that owns
                             // its values, so nothing in it points back into the client's
                             // arguments once it reaches the worker.
                             auto answer = std::make_shared<
                                 std::tuple<std::decay_t<Args>...>>(
                                 std::decay_t<Args>(std::move(args))...);
                             proxy->PostToWorker(base::BindOnce(
                                 [](int id, WorkerCacheStorageClient* self,
                                    std::shared_ptr<void> answer) {
                                   // The worker's scope (and this client) may
                                   // have gone meanwhile.
                                   ServiceWorkerGlobalScope* scope =
                                       ServiceWorkerGlobalScope::Current();
                                   // This comparison must come before any use of `self`: it shows
                                   // that the current scope still owns a client at that address.
                                   if (!scope || scope->cache_client() != self) return;
                                   self->Answer(id, std::move(answer));
                                 },
                                 id, self, std::shared_ptr<void>(answer)));
                           },
                           proxy, id, self));
        },
        proxy_, std::move(call), id, this));
  }

 public:
  // Completes one Hop() on the worker's thread. An id that is unknown or already answered is
  // ignored.
  void Answer(int id, std::shared_ptr<void> answer) {
    auto it = pending_.find(id);
    if (it == pending_.end()) return;
    // The entry is taken out before it runs, because the callback may start another cache call and
    // so change the map under the iterator.
    auto done = std::move(it->second);
    pending_.erase(it);
    v8::Isolate* isolate = WorkerThread::Current()->isolate();
    // This is reached from a posted task, with no script on the stack, so the handle scope and the
    // context have to be entered here before `done` can touch V8 values.
    v8::HandleScope scope(isolate);
    v8::Context::Scope context_scope(WorkerThread::Current()->context());
    std::move(done).Run(std::move(answer));
    // Runs the promise reactions that the answer has queued; with no script running, nothing in
    // this task would otherwise do so.
    isolate->PerformMicrotaskCheckpoint();
  }

 private:
  scoped_refptr<WorkerMessagingProxy> proxy_;
  std::map<int, base::OnceCallback<void(std::shared_ptr<void>)>> pending_;
  int next_id_ = 1;
};

}  // namespace

// --- events -----------------------------------------------------------------

ExtendableEvent::ExtendableEvent(const std::string& type) : Event(type, EventInit{}) {}

// Marked trusted because the engine creates it, not script. It is ref-counted since script may
// keep the event after dispatch, which is also why the event carries its own over_ state.
scoped_refptr<ExtendableEvent> ExtendableEvent::Create(const std::string& type) {
  scoped_refptr<ExtendableEvent> event(new ExtendableEvent(type));
  event->SetTrusted(true);
  return event;
}

// Adds a promise that the event's outcome depends on. Returns false once SetOver() has been
// called, since DispatchExtendable has by then read the list and a late promise would go
// unnoticed.
bool ExtendableEvent::AddPromise(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  if (over_) return false;
  promises_.emplace_back(isolate, value);
  return true;
}

FetchEvent::FetchEvent(scoped_refptr<Request> request, std::string client_id)
    : ExtendableEvent("fetch"),
      request_(std::move(request)),
      client_id_(std::move(client_id)) {}

scoped_refptr<FetchEvent> FetchEvent::Create(scoped_refptr<Request> request,
                                             std::string client_id) {
  scoped_refptr<FetchEvent> event(
      new FetchEvent(std::move(request), std::move(client_id)));
  event->SetTrusted(true);
  return event;
}

// Keeps the first answer and refuses later ones: with two calls during one event, the first
// returns true and its value stays, the second returns false and changes nothing. A call after the
// event is over is refused as well, because the decision to use the network has then been made.
bool FetchEvent::RespondWith(v8::Isolate* isolate, v8::Local<v8::Value> value) {
  if (over() || responded_) return false;
  responded_ = true;
  response_.Reset(isolate, value);
  return true;
}

// --- the scope --------------------------------------------------------------

ServiceWorkerGlobalScope::ServiceWorkerGlobalScope(WorkerThread* thread,
                                                   const GURL& url,
                                                   const GURL& scope)
    : WorkerGlobalScope(thread, url),
      clients_(new Clients()),
      registration_(new ServiceWorkerRegistrationInfo(scope)),
      cache_client_(std::make_unique<WorkerCacheStorageClient>(
          scoped_refptr<WorkerMessagingProxy>(thread->proxy()))) {}

ServiceWorkerGlobalScope::~ServiceWorkerGlobalScope() = default;

scoped_refptr<ServiceWorkerGlobalScope> ServiceWorkerGlobalScope::Create(
    WorkerThread* thread, const GURL& url, const GURL& scope) {
  return scoped_refptr<ServiceWorkerGlobalScope>(
      new ServiceWorkerGlobalScope(thread, url, scope));
}

// static
ServiceWorkerGlobalScope* ServiceWorkerGlobalScope::Current() {
  WorkerThread* thread = WorkerThread::Current();
  // The flag is what makes the downcast below valid: other kinds of worker have a different global
  // scope. Callers get null there and on threads without a worker, and must test for it.
  if (!thread || !thread->info().service_worker) return nullptr;
  return static_cast<ServiceWorkerGlobalScope*>(thread->global_scope());
}

// Reports the objects the scope holds, after those of the base class, so that their wrappers stay
// reachable as long as the scope is. caches_ stays null until caches() is first called.
void ServiceWorkerGlobalScope::Trace(ScriptWrappableVisitor& visitor) const {
  WorkerGlobalScope::Trace(visitor);
  visitor.Trace(clients_.get());
  visitor.Trace(registration_.get());
  visitor.Trace(caches_.get());
}

CacheStorage* ServiceWorkerGlobalScope::caches() {
  // Created on first use and then kept, so script sees the same object each time it reads the
  // property.
  if (!caches_) caches_ = scoped_refptr<CacheStorage>(new CacheStorage(nullptr));
  return caches_.get();
}

// Parks a resolver under a number for an operation that finishes later. V8 handles must not leave
// this isolate's thread, whereas an int can travel with the request and come back with the answer.
int ServiceWorkerGlobalScope::AddPending(v8::Local<v8::Promise::Resolver> resolver) {
  const int id = next_pending_++;
  pending_[id].Reset(thread()->isolate(), resolver);
  return id;
}

// Redeems a number from AddPending() once. An unknown or already used id gives an empty handle,
// which the caller has to check before resolving.
v8::Local<v8::Promise::Resolver> ServiceWorkerGlobalScope::TakePending(int id) {
  auto it = pending_.find(id);
  if (it == pending_.end()) return {};
  v8::Local<v8::Promise::Resolver> resolver = it->second.Get(thread()->isolate());
  pending_.erase(it);
  return resolver;
}

// Fires an event of `type` and reports whether everything it waits for succeeded. With no promises
// `done` gets true at once. With two, it gets true after both fulfil, or false as soon as one
// rejects.
void ServiceWorkerGlobalScope::DispatchExtendable(
    const std::string& type, base::OnceCallback<void(bool)> done) {
  v8::Isolate* isolate = thread()->isolate();
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Context> context = thread()->context();
  v8::Context::Scope context_scope(context);
  scoped_refptr<ExtendableEvent> event = ExtendableEvent::Create(type);
  DispatchEvent(*event);
  // Runs microtasks before the event is closed, so a handler that adds a promise after awaiting
  // something already settled is still in time.
  isolate->PerformMicrotaskCheckpoint();
  event->SetOver();
  if (event->promises().empty()) {
    std::move(done).Run(true);
    return;
  }
  v8::Local<v8::Array> list =
      v8::Array::New(isolate, static_cast<int>(event->promises().size()));
  for (size_t i = 0; i < event->promises().size(); ++i)
    list->Set(context, static_cast<uint32_t>(i), event->promises()[i].Get(isolate))
        .Check();
  v8::Local<v8::Value> promise_ctor, all;
  v8::Local<v8::Value> joined;
  v8::Local<v8::Value> args[] = {list};
  // Joins the list through Promise.all, looked up on the global object as script would. If a
  // lookup fails or the call throws, the outcome counts as a failure, so `done` still hears
  // something.
  if (!context->Global()
           ->Get(context, bindings::V8AtomicString(isolate, "Promise"))
           .ToLocal(&promise_ctor) ||
      !promise_ctor->IsObject() ||
      !promise_ctor.As<v8::Object>()
           ->Get(context, bindings::V8AtomicString(isolate, "all"))
           .ToLocal(&all) ||
      !all->IsFunction() ||
      !all.As<v8::Function>()->Call(context, promise_ctor, 1, args).ToLocal(&joined)) {
    std::move(done).Run(false);
    return;
  }
  WhenSettled(context, joined,
              base::BindOnce(
                  [](base::OnceCallback<void(bool)> done, bool fulfilled,
                     v8::Local<v8::Value>) { std::move(done).Run(fulfilled); },
                  std::move(done)));
  // Delivers a joined promise that has already settled right away, so `done` may run before this
  // function returns.
  isolate->PerformMicrotaskCheckpoint();
}

// Offers a page's load to the worker's fetch handlers. `done` gets nullopt when no handler
// answered, a result with ERR_FAILED when the answer was rejected or unusable, and the worker's
// response otherwise.
void ServiceWorkerGlobalScope::DispatchFetch(
    const ResourceRequest& load, const std::string& client_id,
    base::OnceCallback<void(std::optional<FetchResult>)> done) {
  v8::Isolate* isolate = thread()->isolate();
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Context> context = thread()->context();
  v8::Context::Scope context_scope(context);
  // Script needs a Request object of its own, so the load is rebuilt field by field. A field of
  // ResourceRequest that is not copied here stays invisible to the worker.
  scoped_refptr<Request> request = Request::Create(load.url);
  request->method_ = load.method;
  for (const auto& [name, value] : load.headers)
    request->headers()->AppendUnchecked(name, value);
  request->mode_ = load.mode;
  request->credentials_ = load.credentials;
  request->redirect_ = load.redirect;
  // An empty body is left unset, so that script sees a request without a body and not one with a
  // body of zero bytes.
  if (!load.body.empty()) request->SetBody(load.body);
  scoped_refptr<FetchEvent> event = FetchEvent::Create(request, client_id);
  DispatchEvent(*event);
  isolate->PerformMicrotaskCheckpoint();
  // Closed before responded() is read, so the choice between worker and network cannot change
  // afterwards: a later RespondWith() returns false.
  event->SetOver();
  if (!event->responded()) {
    std::move(done).Run(std::nullopt);
    return;
  }
  // Copied because `load` is a reference, and the callback may run long after the caller's request
  // is gone.
  const GURL url = load.url;
  WhenSettled(context, event->response().Get(isolate),
              base::BindOnce(
                  [](base::OnceCallback<void(std::optional<FetchResult>)> done,
                     GURL url, bool fulfilled, v8::Local<v8::Value> value) {
                    if (!fulfilled) {
                      FetchResult result;
                      result.net_error = net::ERR_FAILED;
                      std::move(done).Run(std::move(result));
                      return;
                    }
                    ResultFrom(value, url,
                               base::BindOnce(
                                   [](base::OnceCallback<void(std::optional<FetchResult>)> done,
                                      FetchResult result) {
                                     // The FetchResult turns into a filled optional here. Even a
                                     // failed result is filled, which keeps the page from taking
                                     // it for "use the network".
                                     std::move(done).Run(std::move(result));
                                   },
                                   std::move(done)));
                  },
                  std::move(done), url));
  isolate->PerformMicrotaskCheckpoint();
}

// --- the page's side --------------------------------------------------------

ServiceWorkerRunner::ServiceWorkerRunner(ServiceWorkerContainer* container,
                                         int64_t version_id, WorkerStartInfo info)
    : container_(container),
      version_id_(version_id),
      proxy_(base::MakeRefCounted<WorkerMessagingProxy>(this, std::move(info))) {}

// Tasks under way hold references to the proxy, so it can outlive the runner and has to be told.
// Loads are cancelled first, then the proxy drops its object so that tasks arriving later find
// none, and the thread is ended last.
ServiceWorkerRunner::~ServiceWorkerRunner() {
  loads_.CancelAll();
  proxy_->ObjectGone();
  proxy_->Terminate();
}

IDBBackend* ServiceWorkerRunner::GetIndexedDB() {
  // Null when the container, its frame or the frame's client is missing, or the frame is detached;
  // callers have to cope with having no backend.
  LocalFrame* frame = container_ ? container_->frame() : nullptr;
  if (!frame || frame->IsDetached() || !frame->client()) return nullptr;
  return frame->client()->GetIndexedDB();
}

bool ServiceWorkerRunner::Start(base::OnceCallback<void(bool)> evaluated) {
  // Stored before the thread starts, so the callback is in place whenever the evaluation result
  // arrives.
  evaluated_callback_ = std::move(evaluated);
  return proxy_->Start();
}

// Ends the waiting phase, with the result of running the script or, through DidFailToLoad(), with
// false. `evaluated_` is set first because the queued tasks call the same dispatch methods again
// and would otherwise queue themselves once more.
void ServiceWorkerRunner::DidEvaluateScript(bool ok) {
  evaluated_ = ok;
  // Both the queue and the callback are moved into locals before anything outside is called, so
  // that outside code cannot change them during the loop.
  std::vector<base::OnceClosure> queued = std::move(queued_);
  // The callback may end this runner: nothing of it is used after.
  base::OnceCallback<void(bool)> callback = std::move(evaluated_callback_);
  if (callback) std::move(callback).Run(ok);
  // A script that threw serves nothing: what waited is dropped.
  if (!ok) return;
  // Runs in the order the calls came in: a message posted before a fetch also reaches the proxy
  // before it.
  for (base::OnceClosure& task : queued) std::move(task).Run();
}

// Page's side of an extendable event. The request crosses to the worker's thread, the scope waits
// for the promises, and the outcome crosses back before `done` runs on the page's thread.
void ServiceWorkerRunner::DispatchExtendable(const std::string& type,
                                             base::OnceCallback<void(bool)> done) {
  if (!evaluated_) {
    queued_.push_back(base::BindOnce(&ServiceWorkerRunner::DispatchExtendable,
                                     base::Unretained(this), type, std::move(done)));
    return;
  }
  // The answer comes back through the proxy; the callback stays here.
  auto* held = new base::OnceCallback<void(bool)>(std::move(done));
  // The worker's side passes `held` along as a plain pointer and must not run or free it: what the
  // callback has bound belongs to the page's thread.
  proxy_->PostToWorker(base::BindOnce(
      [](scoped_refptr<WorkerMessagingProxy> proxy, std::string type,
         base::OnceCallback<void(bool)>* held) {
        ServiceWorkerGlobalScope* scope = ServiceWorkerGlobalScope::Current();
        if (!scope) return;
        scope->DispatchExtendable(
            type, base::BindOnce(
                      [](scoped_refptr<WorkerMessagingProxy> proxy,
                         base::OnceCallback<void(bool)>* held, bool ok) {
                        proxy->PostToPage(base::BindOnce(
                            [](scoped_refptr<WorkerMessagingProxy> proxy,
                               base::OnceCallback<void(bool)>* held, bool ok) {
                              // Ownership is taken back before the check, so the callback is freed
                              // here whether or not the runner still exists. It is run only when
                              // it does, since the caller may have gone along with the runner.
                              std::unique_ptr<base::OnceCallback<void(bool)>> owned(held);
                              if (proxy->object()) std::move(*owned).Run(ok);
                            },
                            proxy, held, ok));
                      },
                      proxy, held));
      },
      proxy_, type, held));
}

void ServiceWorkerRunner::DispatchFetch(
    const ResourceRequest& request,
    base::OnceCallback<void(std::optional<FetchResult>)> done) {
  if (!evaluated_) {
    queued_.push_back(base::BindOnce(&ServiceWorkerRunner::DispatchFetch,
                                     base::Unretained(this), request, std::move(done)));
    return;
  }
  using Done = base::OnceCallback<void(std::optional<FetchResult>)>;
  auto* held = new Done(std::move(done));
  // Read now, on the page's thread, because the container must not be touched from the worker's.
  // The copy travels with the request.
  const std::string client_id = container_ ? container_->ClientId() : std::string();
  proxy_->PostToWorker(base::BindOnce(
      [](scoped_refptr<WorkerMessagingProxy> proxy, ResourceRequest request,
         std::string client_id, Done* held) {
        ServiceWorkerGlobalScope* scope = ServiceWorkerGlobalScope::Current();
        if (!scope) return;
        scope->DispatchFetch(
            request, client_id,
            base::BindOnce(
                [](scoped_refptr<WorkerMessagingProxy> proxy, Done* held,
                   std::optional<FetchResult> result) {
                  proxy->PostToPage(base::BindOnce(
                      [](scoped_refptr<WorkerMessagingProxy> proxy, Done* held,
                         std::optional<FetchResult> result) {
                        std::unique_ptr<Done> owned(held);
                        if (proxy->object()) std::move(*owned).Run(std::move(result));
                      },
                      proxy, held, std::move(result)));
                },
                proxy, held));
      },
      proxy_, request, client_id, held));
}

void ServiceWorkerRunner::PostMessage(WorkerMessage message) {
  if (!evaluated_) {
    // The queued task owns the message through the shared pointer and moves it out when it runs,
    // by which time this function's argument is long gone.
    auto held = std::make_shared<WorkerMessage>(std::move(message));
    queued_.push_back(base::BindOnce(
        [](ServiceWorkerRunner* self, std::shared_ptr<WorkerMessage> held) {
          self->PostMessage(std::move(*held));
        },
        base::Unretained(this), held));
    return;
  }
  proxy_->SendMessageToWorker(std::move(message));
}

void ServiceWorkerRunner::DidReceiveMessage(WorkerMessage message) {
  // The version id goes along because a container can run several versions at once and has to know
  // which one spoke.
  if (container_) container_->DidReceiveMessageFromWorker(version_id_, std::move(message));
}

void ServiceWorkerRunner::DidReceiveError(const std::string& message,
                                          const std::string& filename,
                                          unsigned lineno, unsigned colno) {
  // Uncaught script errors join the console messages but carry their own source number, which
  // tells them apart from what AddConsoleMessage() forwards. The column is not passed on.
  if (container_)
    container_->WorkerConsoleMessage(version_id_, kSourceJavaScript, 3, message,
                                     static_cast<int>(lineno), filename);
}

void ServiceWorkerRunner::DidFailToLoad() {
  // Treated like a script that threw: the callback given to Start() hears false and the queued
  // work is dropped.
  DidEvaluateScript(false);
}

void ServiceWorkerRunner::AddConsoleMessage(ConsoleLevel level,
                                            const std::string& message, int line,
                                            const std::string& source) {
  if (container_)
    container_->WorkerConsoleMessage(version_id_, kSourceConsoleApi,
                                     static_cast<int>(level), message,
                                     line, source);
}

void ServiceWorkerRunner::LoadForWorker(const ResourceRequest& request,
                                        base::OnceCallback<void(FetchResult)> reply) {
  // The worker's own loads go to the network, never through itself.
  LocalFrame* frame = container_ ? container_->frame() : nullptr;
  // Asks the frame's client for its fetcher directly. Going through
  // ServiceWorkerContainer::ControlledFetcher could hand the worker's own request back to the
  // worker. The fetcher is null when the frame or its client is gone.
  loads_.Load(frame && frame->client() ? frame->client()->GetResourceFetcher() : nullptr,
              request, std::move(reply));
}

std::unique_ptr<FetchHandle> ServiceWorkerRunner::StreamForWorker(
    const ResourceRequest& request, FetchClient* client) {
  // As LoadForWorker: never through the worker itself.
  LocalFrame* frame = container_ ? container_->frame() : nullptr;
  // Unlike LoadForWorker(), this does not register with loads_, so CancelAll() in the destructor
  // does not cover it. The caller owns the returned handle and with it the stream.
  return WorkerLoads::Stream(
      frame && frame->client() ? frame->client()->GetResourceFetcher() : nullptr,
      request, client);
}

void ServiceWorkerRunner::DidEnd() {
  // The container owns its runners by version id and may drop this one in response, so nothing of
  // the runner should be used after this call.
  if (container_) container_->RunnerEnded(version_id_);
}

}  // namespace blink
