#ifndef BLINK_RENDERER_CORE_SERVICE_WORKER_SERVICE_WORKER_GLOBAL_SCOPE_H_
#define BLINK_RENDERER_CORE_SERVICE_WORKER_SERVICE_WORKER_GLOBAL_SCOPE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/fetch/response.h"
#include "blink/renderer/core/storage/cache_storage.h"
#include "blink/renderer/core/workers/worker_global_scope.h"
#include "blink/renderer/core/workers/worker_thread.h"
#include "blink/renderer/platform/loader/fetch/resource_fetcher.h"
#include "v8.h"

namespace blink {

class ServiceWorkerContainer;

// waitUntil() of install, activate and message: the event's promises,
// awaited once its listeners ran.
class ExtendableEvent : public Event {
 public:
  static scoped_refptr<ExtendableEvent> Create(const std::string& type);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  // False (the caller throws InvalidStateError) once the event is over.
  bool AddPromise(v8::Isolate* isolate, v8::Local<v8::Value> value);
  std::vector<v8::Global<v8::Value>>& promises() { return promises_; }
  void SetOver() { over_ = true; }
  bool over() const { return over_; }

 protected:
  explicit ExtendableEvent(const std::string& type);

 private:
  std::vector<v8::Global<v8::Value>> promises_;
  bool over_ = false;
};

class FetchEvent final : public ExtendableEvent {
 public:
  static scoped_refptr<FetchEvent> Create(scoped_refptr<Request> request,
                                          std::string client_id);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  Request* GetRequest() const { return request_.get(); }
  const std::string& clientId() const { return client_id_; }
  std::string resultingClientId() const { return ""; }
  // False (InvalidStateError) when it was answered already or is over.
  bool RespondWith(v8::Isolate* isolate, v8::Local<v8::Value> value);
  v8::Global<v8::Value>& response() { return response_; }
  bool responded() const { return responded_; }

 private:
  FetchEvent(scoped_refptr<Request> request, std::string client_id);
  scoped_refptr<Request> request_;
  std::string client_id_;
  v8::Global<v8::Value> response_;
  bool responded_ = false;
};

// self.registration inside the worker.
class ServiceWorkerRegistrationInfo final : public ScriptWrappable {
 public:
  explicit ServiceWorkerRegistrationInfo(GURL scope) : scope_(std::move(scope)) {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  std::string scope() const { return scope_.spec(); }

 private:
  GURL scope_;
};

// A window the worker serves.
class Client final : public ScriptWrappable {
 public:
  Client(GURL url, std::string id) : url_(std::move(url)), id_(std::move(id)) {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  std::string url() const { return url_.spec(); }
  const std::string& id() const { return id_; }
  std::string type() const { return "window"; }
  std::string frameType() const { return "top-level"; }

 private:
  GURL url_;
  std::string id_;
};

class Clients final : public ScriptWrappable {
 public:
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
};

// The global object of a service worker's context. What it asks of its
// window (messages, claims, the window's caches) goes through its thread's
// proxy; the answers come back as tasks on the worker's thread.
class ServiceWorkerGlobalScope final : public WorkerGlobalScope {
 public:
  struct ClientInfo {
    GURL url;
    std::string id;
    bool controlled = false;
  };

  static scoped_refptr<ServiceWorkerGlobalScope> Create(WorkerThread* thread,
                                                        const GURL& url,
                                                        const GURL& scope);
  // The calling thread's, or null.
  static ServiceWorkerGlobalScope* Current();
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  Clients* clients() const { return clients_.get(); }
  ServiceWorkerRegistrationInfo* registration() const { return registration_.get(); }
  CacheStorage* caches();
  CacheStorageClient* cache_client() { return cache_client_.get(); }

  // Worker thread: fires `type` ("install", "activate") and runs `done`
  // with whether every waitUntil() promise fulfilled.
  void DispatchExtendable(const std::string& type,
                          base::OnceCallback<void(bool)> done);
  // Worker thread: fires "fetch"; `done` gets the response given to
  // respondWith(), or nothing (the page goes to the network).
  void DispatchFetch(const ResourceRequest& request, const std::string& client_id,
                     base::OnceCallback<void(std::optional<FetchResult>)> done);

  // Page <-> worker requests with promises, by number.
  int AddPending(v8::Local<v8::Promise::Resolver> resolver);
  v8::Local<v8::Promise::Resolver> TakePending(int id);
  void SetClients(std::vector<ClientInfo> clients) { clients_info_ = std::move(clients); }
  const std::vector<ClientInfo>& clients_info() const { return clients_info_; }

 private:
  ServiceWorkerGlobalScope(WorkerThread* thread, const GURL& url,
                           const GURL& scope);
  ~ServiceWorkerGlobalScope() override;

  scoped_refptr<Clients> clients_;
  scoped_refptr<ServiceWorkerRegistrationInfo> registration_;
  scoped_refptr<CacheStorage> caches_;
  std::unique_ptr<CacheStorageClient> cache_client_;
  std::map<int, v8::Global<v8::Promise::Resolver>> pending_;
  int next_pending_ = 1;
  std::vector<ClientInfo> clients_info_;
};

// The page's side of one running version: the worker's thread, and the
// requests the window and the worker make of each other. Page thread.
class ServiceWorkerRunner final : public WorkerObjectHost {
 public:
  ServiceWorkerRunner(ServiceWorkerContainer* container, int64_t version_id,
                      WorkerStartInfo info);
  ~ServiceWorkerRunner() override;

  // Starts the thread; `evaluated` hears whether the script ran without
  // throwing. False when no thread could be made.
  bool Start(base::OnceCallback<void(bool)> evaluated);
  bool evaluated() const { return evaluated_; }
  int64_t version_id() const { return version_id_; }
  WorkerMessagingProxy* proxy() const { return proxy_.get(); }
  ServiceWorkerContainer* container() const { return container_; }

  void DispatchExtendable(const std::string& type,
                          base::OnceCallback<void(bool)> done);
  void DispatchFetch(const ResourceRequest& request,
                     base::OnceCallback<void(std::optional<FetchResult>)> done);
  void PostMessage(WorkerMessage message);

  // WorkerObjectHost
  void DidReceiveMessage(WorkerMessage message) override;
  void DidReceiveError(const std::string& message, const std::string& filename,
                       unsigned lineno, unsigned colno) override;
  void DidFailToLoad() override;
  void DidEvaluateScript(bool ok) override;
  void AddConsoleMessage(ConsoleLevel level, const std::string& message,
                         int line, const std::string& source) override;
  void LoadForWorker(const ResourceRequest& request,
                     base::OnceCallback<void(FetchResult)> reply) override;
  std::unique_ptr<FetchHandle> StreamForWorker(const ResourceRequest& request,
                                               FetchClient* client) override;
  void DidEnd() override;
  // The worker's IndexedDB: its page's (the same origin and partition).
  IDBBackend* GetIndexedDB() override;

 private:
  ServiceWorkerContainer* container_;
  const int64_t version_id_;
  scoped_refptr<WorkerMessagingProxy> proxy_;
  WorkerLoads loads_;
  base::OnceCallback<void(bool)> evaluated_callback_;
  bool evaluated_ = false;
  // Work asked before the script ran waits for it.
  std::vector<base::OnceClosure> queued_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_SERVICE_WORKER_SERVICE_WORKER_GLOBAL_SCOPE_H_
