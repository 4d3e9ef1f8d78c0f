#ifndef BLINK_RENDERER_CORE_SERVICE_WORKER_SERVICE_WORKER_CONTAINER_H_
#define BLINK_RENDERER_CORE_SERVICE_WORKER_SERVICE_WORKER_CONTAINER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "blink/renderer/core/events/event_target.h"
#include "blink/renderer/core/workers/worker_message.h"
#include "blink/renderer/platform/loader/fetch/resource_fetcher.h"
#include "url/gurl.h"
#include "v8.h"

namespace blink {

class LocalDOMWindow;
class LocalFrame;
struct PendingPromise;
class ServiceWorkerContainer;
class ServiceWorkerRegistration;
class ServiceWorkerRunner;
class WindowHold;

// Where a page's service worker calls go (the browser, through the
// renderer). A connection that closes first leaves the callbacks unrun.
class ServiceWorkerContainerClient {
 public:
  struct VersionInfo {
    int64_t id = 0;
    GURL script_url;
    int state = 0;
  };
  struct RegistrationInfo {
    int64_t id = 0;
    GURL scope;
    std::optional<VersionInfo> installing;
    std::optional<VersionInfo> waiting;
    std::optional<VersionInfo> active;
  };
  struct Script {
    int64_t version_id = 0;
    int64_t registration_id = 0;
    GURL scope;
    GURL script_url;
    std::string source;
    bool module = false;
  };
  // `kind`: 0 none, 1 SecurityError, 2 TypeError, 3 InvalidStateError,
  // 4 NotFoundError.
  struct Error {
    int kind = 0;
    std::string message;
  };
  using RegisterCallback =
      base::OnceCallback<void(Error, std::optional<RegistrationInfo>,
                              std::optional<Script>)>;
  using RegistrationCallback =
      base::OnceCallback<void(std::optional<RegistrationInfo>)>;

  virtual ~ServiceWorkerContainerClient() = default;
  virtual void Register(const GURL& script_url, const GURL& scope, bool module,
                        RegisterCallback callback) = 0;
  virtual void Update(int64_t registration_id, RegisterCallback callback) = 0;
  virtual void GetRegistration(const GURL& client_url,
                               RegistrationCallback callback) = 0;
  virtual void GetRegistrations(
      base::OnceCallback<void(std::vector<RegistrationInfo>)> callback) = 0;
  virtual void Unregister(int64_t registration_id,
                          base::OnceCallback<void(bool)> callback) = 0;
  // Waits for the browser: the active version that controls a new
  // document, and its script; false for none.
  virtual bool GetController(const GURL& document_url,
                             RegistrationInfo* registration,
                             Script* script) = 0;
  virtual void DidEvaluateScript(int64_t version_id, bool ok,
                                 const std::string& error,
                                 RegistrationCallback callback) = 0;
  virtual void SetVersionState(int64_t version_id, int state,
                               base::OnceCallback<void(bool)> callback) = 0;
  virtual void SkipWaiting(int64_t version_id,
                           base::OnceCallback<void(bool)> callback) = 0;
  virtual void WorkerStarted(int64_t version_id) = 0;
  virtual void WorkerStopped(int64_t version_id) = 0;
  virtual void ReportConsoleMessage(int64_t version_id, int source, int level,
                                    const std::string& message, int line,
                                    const std::string& source_url) = 0;
};

// One version as a page sees it.
class ServiceWorker final : public EventTarget {
 public:
  enum class State { kParsed, kInstalling, kInstalled, kActivating, kActivated, kRedundant };
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  ServiceWorker(ServiceWorkerContainer* container, int64_t version_id,
                GURL script_url, State state);
  std::string scriptURL() const { return script_url_.spec(); }
  std::string state() const;
  int64_t version_id() const { return version_id_; }
  State GetState() const { return state_; }
  // Fires statechange when it changes.
  void SetState(State state);
  void PostMessage(WorkerMessage message);
  void ContainerGone() { container_ = nullptr; }

 private:
  ServiceWorkerContainer* container_;
  const int64_t version_id_;
  const GURL script_url_;
  State state_;
};

class ServiceWorkerRegistration final : public EventTarget {
 public:
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  ServiceWorkerRegistration(ServiceWorkerContainer* container, int64_t id,
                            GURL scope);

  ServiceWorker* installing() const { return installing_.get(); }
  ServiceWorker* waiting() const { return waiting_.get(); }
  ServiceWorker* active() const { return active_.get(); }
  std::string scope() const { return scope_.spec(); }
  std::string updateViaCache() const { return "imports"; }
  int64_t id() const { return id_; }
  const GURL& scope_url() const { return scope_; }
  ServiceWorkerContainer* container() const { return container_; }
  void ContainerGone() { container_ = nullptr; }

  // The browser's record, or this renderer's own progress.
  void Update(const ServiceWorkerContainerClient::RegistrationInfo& info);
  void SetInstalling(scoped_refptr<ServiceWorker> worker);
  void SetWaiting(scoped_refptr<ServiceWorker> worker);
  void SetActive(scoped_refptr<ServiceWorker> worker);

 private:
  ServiceWorkerContainer* container_;
  const int64_t id_;
  const GURL scope_;
  scoped_refptr<ServiceWorker> installing_;
  scoped_refptr<ServiceWorker> waiting_;
  scoped_refptr<ServiceWorker> active_;
};

// navigator.serviceWorker of one window: its registrations, its
// controller, and the versions this window runs on threads of their own.
class ServiceWorkerContainer final : public EventTarget {
 public:
  explicit ServiceWorkerContainer(LocalDOMWindow* window);
  // A container of no window yet: it runs the worker that gives the
  // document of `frame`'s navigation.
  explicit ServiceWorkerContainer(LocalFrame* frame);
  ~ServiceWorkerContainer() override;
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  ServiceWorker* controller();
  void startMessages();

  // The window's container when it has one or may (a secure document);
  // null otherwise.
  static ServiceWorkerContainer* From(LocalDOMWindow* window);
  // The fetcher of a document this window's controller answers for, over
  // `inner`; null when the document has no controller.
  static ResourceFetcher* ControlledFetcher(LocalFrame& frame,
                                            ResourceFetcher* inner);

  LocalDOMWindow* window() const { return window_; }
  LocalFrame* frame() const;

  // The document of a navigation to `request.url` from the active version
  // of `script`: `reply` gets the worker's response, or nothing when it
  // leaves the load to the network. The caller keeps the container (and so
  // the worker) until then, and drops it before `frame` goes.
  static scoped_refptr<ServiceWorkerContainer> FetchForNavigation(
      LocalFrame& frame, const ServiceWorkerContainerClient::Script& script,
      const ResourceRequest& request,
      base::OnceCallback<void(std::optional<FetchResult>)> reply);
  // The window as its workers' clients name it.
  const std::string& ClientId() const { return client_id_; }
  ServiceWorkerContainerClient* client() const;

  // Script calls; each settles `pending` later.
  void Register(const GURL& script_url, const GURL& scope, bool module,
                std::unique_ptr<PendingPromise> pending);
  void GetRegistration(const GURL& client_url,
                       std::unique_ptr<PendingPromise> pending);
  void GetRegistrations(std::unique_ptr<PendingPromise> pending);
  void UpdateRegistration(ServiceWorkerRegistration* registration,
                          std::unique_ptr<PendingPromise> pending);
  void Unregister(ServiceWorkerRegistration* registration,
                  std::unique_ptr<PendingPromise> pending);
  v8::Local<v8::Promise> Ready(v8::Isolate* isolate);

  // From the versions this window runs.
  void PostMessageToWorker(int64_t version_id, WorkerMessage message);
  void DidReceiveMessageFromWorker(int64_t version_id, WorkerMessage message);
  void SkipWaitingFromWorker(int64_t version_id);
  // clients.claim(): the window takes `version_id` as its controller when
  // it lies in its scope; false when it does not.
  bool ClaimFromWorker(int64_t version_id);
  bool IsControlledBy(int64_t version_id) const;
  void WorkerConsoleMessage(int64_t version_id, int source, int level,
                            const std::string& message, int line,
                            const std::string& source_url);
  void RunnerEnded(int64_t version_id);

  // A subresource through the controller: `reply` gets the worker's
  // response, or nothing when the page's load goes to the network.
  void DispatchFetch(const ResourceRequest& request,
                     base::OnceCallback<void(std::optional<FetchResult>)> reply);

 private:
  class Fetcher;
  struct Pending;

  ServiceWorkerRegistration* RegistrationFor(
      const ServiceWorkerContainerClient::RegistrationInfo& info);
  ServiceWorker* WorkerFor(const ServiceWorkerContainerClient::VersionInfo& info);
  // The browser's answer to a registration or an update.
  void OnRegistered(std::unique_ptr<Pending> pending, const char* fallback,
                    ServiceWorkerContainerClient::Error error,
                    std::optional<ServiceWorkerContainerClient::RegistrationInfo> registration,
                    std::optional<ServiceWorkerContainerClient::Script> script);
  // Runs the new version the browser gave: evaluate, install, activate.
  void RunNewVersion(ServiceWorkerContainerClient::Script script,
                     std::unique_ptr<Pending> pending);
  void Installed(int64_t version_id, bool ok);
  void Activate(int64_t version_id);
  void MaybeResolveReady();
  void FindController();
  // The runner of `script`'s version in this window, started when new;
  // `evaluated` hears whether a new one's script ran.
  ServiceWorkerRunner* RunnerFor(const ServiceWorkerContainerClient::Script& script,
                                 base::OnceCallback<void(bool)> evaluated = {});
  void WindowGone();
  void DispatchMessages();

  LocalDOMWindow* window_;
  LocalFrame* navigation_frame_ = nullptr;
  WindowHold* guard_ = nullptr;
  std::map<int64_t, scoped_refptr<ServiceWorkerRegistration>> registrations_;
  std::map<int64_t, scoped_refptr<ServiceWorker>> workers_;
  std::map<int64_t, std::unique_ptr<ServiceWorkerRunner>> runners_;
  // The scripts of versions this window may run.
  std::map<int64_t, ServiceWorkerContainerClient::Script> scripts_;
  scoped_refptr<ServiceWorker> controller_;
  std::optional<ServiceWorkerContainerClient::Script> controller_script_;
  bool controller_looked_up_ = false;
  std::unique_ptr<Fetcher> fetcher_;
  v8::Global<v8::Promise::Resolver> ready_;
  v8::Global<v8::Context> ready_context_;
  bool messages_started_ = false;
  std::string client_id_;
  std::vector<std::pair<int64_t, WorkerMessage>> queued_messages_;
  base::WeakPtrFactory<ServiceWorkerContainer> weak_factory_{this};
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_SERVICE_WORKER_SERVICE_WORKER_CONTAINER_H_
