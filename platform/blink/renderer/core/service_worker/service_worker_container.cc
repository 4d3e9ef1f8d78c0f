/*
 * Backs a window's service worker API: it keeps the script-visible registration and worker objects
 * and runs worker versions, while the embedder's client, Host, answers lookups and says when a
 * version may activate. A new version passes through OnRegistered, RunNewVersion, Installed and
 * Activate, each step waiting for an answer from the host or the runner. Loads of a controlled
 * document go through Fetcher and DispatchFetch to the controller's runner, and on to the network
 * when it leaves them. Objects, scripts and runners are kept by id, and a script outlasts its
 * runner so that the version can be started again. Replies that touch the container hold weak
 * pointers to it.
 */
#include "blink/renderer/core/service_worker/service_worker_container.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/task/single_thread_task_runner.h"
#include "base/uuid.h"
#include "blink/renderer/bindings/core/custom/pending_promise.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/dom_exception.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/navigator.h"
#include "blink/renderer/core/messaging/message_port.h"
#include "blink/renderer/core/service_worker/service_worker_global_scope.h"
#include "blink/renderer/platform/network/web_socket_channel.h"
#include "net/base/net_errors.h"

namespace blink {

namespace {

using Host = ServiceWorkerContainerClient;

// The host sends states as plain numbers. One outside 0 to 5, such as -1 or 6, becomes kRedundant,
// so that no invalid enum value reaches state().
ServiceWorker::State StateOf(int state) {
  if (state < 0 || state > 5) return ServiceWorker::State::kRedundant;
  return static_cast<ServiceWorker::State>(state);
}

// Maps the host's error kinds to what the page's promise rejects with. Kind 2, which this code
// uses for its own failures, has no case and becomes a TypeError like any other kind not listed.
v8::Local<v8::Value> ErrorValue(v8::Isolate* isolate, const Host::Error& error) {
  switch (error.kind) {
    case 1:
      return bindings::CreateDOMException(isolate, DOMExceptionCode::kSecurityError, error.message);
    case 3:
      return bindings::CreateDOMException(isolate, DOMExceptionCode::kInvalidStateError,
                                error.message);
    case 4:
      return bindings::CreateDOMException(isolate, DOMExceptionCode::kNotFoundError, error.message);
    default:
      return v8::Exception::TypeError(bindings::V8String(isolate, error.message));
  }
}

// Runs from host callbacks, where no script context need be entered, so it enters the promise's
// own. The checkpoint at the end lets the page's reactions run now instead of waiting for some
// later script.
void Reject(std::unique_ptr<PendingPromise> pending, const Host::Error& error) {
  v8::HandleScope scope(pending->isolate);
  v8::Local<v8::Context> context = pending->context.Get(pending->isolate);
  v8::Context::Scope context_scope(context);
  pending->resolver.Get(pending->isolate)
      ->Reject(context, ErrorValue(pending->isolate, error))
      .Check();
  pending->isolate->PerformMicrotaskCheckpoint();
}

// A null value settles the promise with undefined; GetRegistration relies on this when nothing
// matches.
void Resolve(std::unique_ptr<PendingPromise> pending, ScriptWrappable* value) {
  pending->Settle(
      [&]() -> v8::Local<v8::Value> {
        if (!value) return v8::Undefined(pending->isolate);
        return bindings::ToV8(pending->isolate, value);
      },
      "");
}

}  // namespace

// Carries a page's promise through the host's asynchronous steps. Each step moves it on, so one
// owner at a time can settle it. Where a reply is bound to the container and the container has
// gone, the promise is dropped unsettled.
struct ServiceWorkerContainer::Pending {
  std::unique_ptr<PendingPromise> promise;
};

// --- ServiceWorker ----------------------------------------------------------

ServiceWorker::ServiceWorker(ServiceWorkerContainer* container, int64_t version_id,
                             GURL script_url, State state)
    : container_(container),
      version_id_(version_id),
      script_url_(std::move(script_url)),
      state_(state) {}

std::string ServiceWorker::state() const {
  switch (state_) {
    case State::kParsed: return "parsed";
    case State::kInstalling: return "installing";
    case State::kInstalled: return "installed";
    case State::kActivating: return "activating";
    case State::kActivated: return "activated";
    case State::kRedundant: return "redundant";
  }
  return "redundant";
}

// The new state is stored before the event, so that a statechange listener reads it. Setting the
// same state again fires nothing, which lets callers repeat a state the host already reported.
void ServiceWorker::SetState(State state) {
  if (state == state_) return;
  state_ = state;
  // A listener may drop the last other reference to this worker while the event is being
  // dispatched.
  scoped_refptr<ServiceWorker> protect(this);
  scoped_refptr<Event> event = Event::Create("statechange");
  event->SetTrusted(true);
  DispatchEvent(*event);
}

// Once the container is gone the message is dropped: only the container can find or start the
// version's runner.
void ServiceWorker::PostMessage(WorkerMessage message) {
  if (container_) container_->PostMessageToWorker(version_id_, std::move(message));
}

// --- ServiceWorkerRegistration ----------------------------------------------

ServiceWorkerRegistration::ServiceWorkerRegistration(ServiceWorkerContainer* container,
                                                     int64_t id, GURL scope)
    : container_(container), id_(id), scope_(std::move(scope)) {}

void ServiceWorkerRegistration::SetInstalling(scoped_refptr<ServiceWorker> worker) {
  installing_ = std::move(worker);
}
void ServiceWorkerRegistration::SetWaiting(scoped_refptr<ServiceWorker> worker) {
  waiting_ = std::move(worker);
}
void ServiceWorkerRegistration::SetActive(scoped_refptr<ServiceWorker> worker) {
  active_ = std::move(worker);
}

// --- ServiceWorkerContainer -------------------------------------------------

// A controlled document's loads: each goes to the controller first, and
// to the network when the worker leaves it.
class ServiceWorkerContainer::Fetcher final : public ResourceFetcher {
 public:
  explicit Fetcher(ServiceWorkerContainer* container) : container_(container) {}
  void SetInner(ResourceFetcher* inner) { inner_ = inner; }

  std::unique_ptr<FetchHandle> Fetch(const ResourceRequest& request,
                                     FetchClient* client) override {
    if (!request.url.SchemeIsHTTPOrHTTPS() || !inner_) return inner_->Fetch(request, client);
    // The handle goes to the caller and stands for the whole load, whether the worker or the
    // network ends up answering it.
    auto handle = std::make_unique<Handle>(request, client, inner_);
    // The answer is bound weakly, so a caller that drops the handle cancels its interest. It may
    // also come before this call returns: DispatchFetch replies at once when there is no runner.
    container_->DispatchFetch(
        request, base::BindOnce(&Handle::OnAnswer, handle->GetWeakPtr()));
    return handle;
  }
  std::unique_ptr<WebSocketChannel> ConnectWebSocket(
      const GURL& url, const std::vector<std::string>& protocols,
      WebSocketChannelClient* client) override {
    return inner_ ? inner_->ConnectWebSocket(url, protocols, client) : nullptr;
  }

 private:
  class Handle final : public FetchHandle {
   public:
    Handle(const ResourceRequest& request, FetchClient* client, ResourceFetcher* inner)
        : request_(request), client_(client), inner_(inner) {}
    base::WeakPtr<Handle> GetWeakPtr() { return weak_factory_.GetWeakPtr(); }

    // Without a result the worker left the request alone, and the same request goes to the network
    // with the same client. Otherwise the worker's result is replayed to the client in the order
    // of a network load: response, data, finish.
    void OnAnswer(std::optional<FetchResult> result) {
      if (!result) {
        // Keeping the network handle here ties the fallback load to the handle that the caller
        // owns.
        network_ = inner_->Fetch(request_, client_);
        return;
      }
      // Each client call may destroy this handle, and client_ with it, so the weak pointer is
      // checked before the next one.
      base::WeakPtr<Handle> self = GetWeakPtr();
      if (result->net_error == net::OK) {
        client_->DidReceiveResponse(result->response);
        if (!self) return;
        if (!result->body.empty()) client_->DidReceiveData(result->body);
        if (!self) return;
      }
      // A failed result comes straight here: the client gets the error without a response or data.
      client_->DidFinishLoading(result->net_error);
    }

   private:
    ResourceRequest request_;
    FetchClient* client_;
    // Taken when the load starts, so a later SetInner does not change where this load falls back
    // to.
    ResourceFetcher* inner_;
    std::unique_ptr<FetchHandle> network_;
    base::WeakPtrFactory<Handle> weak_factory_{this};
  };

  ServiceWorkerContainer* container_;
  ResourceFetcher* inner_ = nullptr;
};

ServiceWorkerContainer::ServiceWorkerContainer(LocalDOMWindow* window)
    : window_(window), client_id_(base::Uuid::GenerateRandomV4().AsLowercaseString()) {
  if (window_) {
    // The callback holds a raw pointer, so the destructor has to release the hold while the window
    // is still there.
    ServiceWorkerContainer* raw = this;
    guard_ = WindowHold::Add(*window_, [raw] { raw->WindowGone(); });
  }
  // A document's controller is the one of its start: later registrations
  // take it only through clients.claim().
  FindController();
}

ServiceWorkerContainer::ServiceWorkerContainer(LocalFrame* frame)
    : window_(nullptr),
      navigation_frame_(frame),
      client_id_(base::Uuid::GenerateRandomV4().AsLowercaseString()) {
  // There is no document to look a controller up for; FetchForNavigation sets the controller
  // script itself.
  controller_looked_up_ = true;
}

// Containers made for a navigation have no window and use the frame they were given. After
// WindowGone both are null, which makes client() null as well.
LocalFrame* ServiceWorkerContainer::frame() const {
  return window_ ? window_->frame() : navigation_frame_;
}

// static
scoped_refptr<ServiceWorkerContainer> ServiceWorkerContainer::FetchForNavigation(
    LocalFrame& frame, const Host::Script& script, const ResourceRequest& request,
    base::OnceCallback<void(std::optional<FetchResult>)> reply) {
  // Fetches a document that has no window yet. The caller has to keep the returned container until
  // the reply: the runner lives in it, and dropping it stops the worker. The reply may run before
  // this returns if no runner can be started.
  auto container = base::MakeRefCounted<ServiceWorkerContainer>(&frame);
  container->scripts_[script.version_id] = script;
  container->controller_script_ = script;
  container->DispatchFetch(request, std::move(reply));
  return container;
}

ServiceWorkerContainer::~ServiceWorkerContainer() {
  // Skipped when the window went first, because WindowGone has then cleared window_.
  if (window_) WindowHold::Release(*window_, guard_);
  WindowGone();
}

// Stops all runners and cuts the script-visible objects loose, which may live on in the page's
// hands. Runs when the window goes and again from the destructor; the second time there are no
// runners left to report.
void ServiceWorkerContainer::WindowGone() {
  guard_ = nullptr;
  // The versions this window ran stop with it.
  std::map<int64_t, std::unique_ptr<ServiceWorkerRunner>> runners = std::move(runners_);
  // The runners were moved out first, so that a call coming back into the container during the
  // reports finds none of them.
  for (auto& [id, runner] : runners) {
    if (Host* c = client()) c->WorkerStopped(id);
  }
  runners.clear();
  for (auto& [id, registration] : registrations_) registration->ContainerGone();
  for (auto& [id, worker] : workers_) worker->ContainerGone();
  // Cleared last, since client() above reaches the host through the window or the frame.
  window_ = nullptr;
  navigation_frame_ = nullptr;
}

// static
ServiceWorkerContainer* ServiceWorkerContainer::From(LocalDOMWindow* window) {
  Navigator* navigator = window ? window->navigator() : nullptr;
  return navigator ? navigator->serviceWorker() : nullptr;
}

// Null once the frame is gone or when the embedder offers no service workers. Callers look it up
// anew in each step, because the frame can go away between two replies.
Host* ServiceWorkerContainer::client() const {
  LocalFrame* frame = this->frame();
  return frame && frame->client() ? frame->client()->GetServiceWorkerContainerClient()
                                  : nullptr;
}

// static
ResourceFetcher* ServiceWorkerContainer::ControlledFetcher(LocalFrame& frame,
                                                           ResourceFetcher* inner) {
  // Returns null when the document's loads should not pass through a worker, which covers pages
  // that are not HTTP or HTTPS, insecure contexts, embedders without a client and documents
  // without a controller.
  LocalDOMWindow* window = frame.DomWindow();
  Document* document = window ? window->document() : nullptr;
  if (!document || !document->url().SchemeIsHTTPOrHTTPS() || !window->isSecureContext() ||
      !frame.client() || !frame.client()->GetServiceWorkerContainerClient())
    return nullptr;
  ServiceWorkerContainer* container = From(window);
  if (!container) return nullptr;
  // Repeated here because the constructor may have run before the window had a document.
  container->FindController();
  if (!container->controller_) return nullptr;
  if (!container->fetcher_) container->fetcher_ = std::make_unique<Fetcher>(container);
  // One Fetcher serves the container for good, so the inner fetcher is refreshed on each call.
  container->fetcher_->SetInner(inner);
  return container->fetcher_.get();
}

// Asks the host at most once. Without a document it returns before setting the flag, so that a
// later call can still do the lookup.
void ServiceWorkerContainer::FindController() {
  if (controller_looked_up_ || !window_ || !window_->document()) return;
  controller_looked_up_ = true;
  Host* c = client();
  Host::RegistrationInfo registration;
  Host::Script script;
  if (!c || !c->GetController(window_->document()->url(), &registration, &script)) return;
  // Done before the check for an active version, so the registration object is filled in even if
  // it gives no controller.
  RegistrationFor(registration);
  if (!registration.active) return;
  controller_ = WorkerFor(*registration.active);
  scripts_[script.version_id] = script;
  controller_script_ = script;
}

ServiceWorker* ServiceWorkerContainer::controller() {
  FindController();
  return controller_.get();
}

bool ServiceWorkerContainer::IsControlledBy(int64_t version_id) const {
  return controller_ && controller_->version_id() == version_id;
}

// Keeps one object per registration id, so that the page gets the same object each time. Each call
// overwrites all three slots with the host's view: a version missing from info empties its slot.
// No event fires here.
ServiceWorkerRegistration* ServiceWorkerContainer::RegistrationFor(
    const Host::RegistrationInfo& info) {
  scoped_refptr<ServiceWorkerRegistration>& registration = registrations_[info.id];
  if (!registration)
    registration = base::MakeRefCounted<ServiceWorkerRegistration>(this, info.id, info.scope);
  auto worker = [&](const std::optional<Host::VersionInfo>& version)
      -> scoped_refptr<ServiceWorker> {
    return version ? scoped_refptr<ServiceWorker>(WorkerFor(*version)) : nullptr;
  };
  registration->SetInstalling(worker(info.installing));
  registration->SetWaiting(worker(info.waiting));
  registration->SetActive(worker(info.active));
  return registration.get();
}

// The state in info counts only when the object is created. A known worker keeps its own state,
// which changes through SetState so that statechange fires.
ServiceWorker* ServiceWorkerContainer::WorkerFor(const Host::VersionInfo& info) {
  scoped_refptr<ServiceWorker>& worker = workers_[info.id];
  if (!worker)
    worker = base::MakeRefCounted<ServiceWorker>(this, info.id, info.script_url,
                                                 StateOf(info.state));
  return worker.get();
}

void ServiceWorkerContainer::Register(const GURL& script_url, const GURL& scope,
                                      bool module,
                                      std::unique_ptr<PendingPromise> pending) {
  // Without a host the promise is rejected at once with an InvalidStateError, which is what kind 3
  // maps to.
  Host* c = client();
  if (!c) {
    Reject(std::move(pending),
           {3, "Failed to register a ServiceWorker: The document is in an invalid state."});
    return;
  }
  auto held = std::make_unique<Pending>();
  held->promise = std::move(pending);
  c->Register(script_url, scope, module,
              base::BindOnce(&ServiceWorkerContainer::OnRegistered,
                             weak_factory_.GetWeakPtr(), std::move(held),
                             "Failed to register a ServiceWorker."));
}

// Shared by Register and UpdateRegistration, which differ only in the fallback text. There are
// three outcomes: an error rejects, a registration without a script resolves at once because there
// is nothing new to run, and a script goes on to RunNewVersion, which takes over the promise.
void ServiceWorkerContainer::OnRegistered(std::unique_ptr<Pending> pending,
                                          const char* fallback, Host::Error error,
                                          std::optional<Host::RegistrationInfo> registration,
                                          std::optional<Host::Script> script) {
  if (error.kind || !registration) {
    // No error and yet no registration counts as a failure too: kind 0 becomes kind 2 with the
    // caller's text, so the page gets a TypeError.
    if (!error.kind) error = {2, fallback};
    Reject(std::move(pending->promise), error);
    return;
  }
  ServiceWorkerRegistration* object = RegistrationFor(*registration);
  if (!script) {
    Resolve(std::move(pending->promise), object);
    return;
  }
  RunNewVersion(std::move(*script), std::move(pending));
}

// Finds the version's runner or starts one. Null means that there is no frame or that Start
// failed.
ServiceWorkerRunner* ServiceWorkerContainer::RunnerFor(
    const Host::Script& script, base::OnceCallback<void(bool)> evaluated) {
  auto it = runners_.find(script.version_id);
  // A runner that already exists is returned as it is, and `evaluated` is dropped without being
  // run.
  if (it != runners_.end()) return it->second.get();
  if (!frame()) return nullptr;
  WorkerStartInfo info;
  info.service_worker = true;
  info.script_url = script.script_url;
  info.source = script.source;
  info.scope = script.scope;
  info.origin = url::Origin::Create(script.script_url);
  info.secure_context = true;
  auto runner = std::make_unique<ServiceWorkerRunner>(this, script.version_id, info);
  ServiceWorkerRunner* raw = runner.get();
  // Entered in the map before Start, so that code called during the start can find the runner by
  // its version. The raw pointer stays valid because only the owning pointer moves.
  runners_[script.version_id] = std::move(runner);
  const int64_t version_id = script.version_id;
  if (!raw->Start(base::BindOnce(
          [](base::WeakPtr<ServiceWorkerContainer> self, int64_t version_id,
             base::OnceCallback<void(bool)> evaluated, bool ok) {
            if (!self) return;
            if (Host* c = self->client()) {
              // The host hears of the start only after the script evaluated without failing.
              if (ok) c->WorkerStarted(version_id);
            }
            // Empty when the caller does not wait for the script, as in PostMessageToWorker and
            // DispatchFetch.
            if (evaluated) std::move(evaluated).Run(ok);
          },
          weak_factory_.GetWeakPtr(), version_id, std::move(evaluated)))) {
    // Takes back the early entry, so that a later call tries to start the version afresh.
    runners_.erase(version_id);
    return nullptr;
  }
  return raw;
}

// Takes a new version from its script to its install event. The order is: evaluate, report to the
// host, show the version as installing, settle the promise, fire updatefound, record the state
// with the host, and only then dispatch install.
void ServiceWorkerContainer::RunNewVersion(Host::Script script,
                                           std::unique_ptr<Pending> pending) {
  // Kept for the time after the runner ends: PostMessageToWorker starts the version again from
  // this copy.
  scripts_[script.version_id] = script;
  const int64_t version_id = script.version_id;
  const GURL scope = script.scope;
  const GURL script_url = script.script_url;
  auto evaluated = base::BindOnce(
      [](base::WeakPtr<ServiceWorkerContainer> self, std::unique_ptr<Pending> pending,
         int64_t version_id, GURL scope, GURL script_url, bool ok) {
        if (!self) return;
        Host* c = self->client();
        if (!c) return;
        const std::string prefix = "Failed to register a ServiceWorker for scope ('" +
                                   scope.spec() + "') with script ('" +
                                   script_url.spec() + "'): ";
        if (!ok) self->runners_.erase(version_id);
        c->DidEvaluateScript(
            version_id, ok, ok ? "" : "ServiceWorker script evaluation failed",
            base::BindOnce(
                [](base::WeakPtr<ServiceWorkerContainer> self,
                   std::unique_ptr<Pending> pending, int64_t version_id, bool ok,
                   std::string prefix,
                   std::optional<Host::RegistrationInfo> registration) {
                  if (!self) return;
                  // The host must confirm the version as well. A script that ran fine but got no
                  // registration back rejects with the same message.
                  if (!ok || !registration) {
                    Reject(std::move(pending->promise),
                           {2, prefix + "ServiceWorker script evaluation failed"});
                    return;
                  }
                  ServiceWorkerRegistration* object = self->RegistrationFor(*registration);
                  scoped_refptr<ServiceWorker> worker = self->workers_[version_id];
                  // RegistrationFor makes workers only for the versions the host lists. If this
                  // one is not among them, the page still gets its registration, and no install
                  // follows.
                  if (!worker) {
                    Resolve(std::move(pending->promise), object);
                    return;
                  }
                  // The page sees the new version installing when its promise
                  // settles; updatefound follows.
                  object->SetInstalling(worker);
                  // Comes before the promise settles, so that the page's reactions read
                  // 'installing'. Fires statechange only if the host had reported another state.
                  worker->SetState(ServiceWorker::State::kInstalling);
                  Resolve(std::move(pending->promise), object);
                  scoped_refptr<Event> found = Event::Create("updatefound");
                  found->SetTrusted(true);
                  object->DispatchEvent(*found);
                  self->client()->SetVersionState(
                      version_id, 1,
                      base::BindOnce(
                          [](base::WeakPtr<ServiceWorkerContainer> self,
                             int64_t version_id, bool) {
                            if (!self) return;
                            // Looked up again because the runner may have ended while the host was
                            // answering. Then there is nobody to send install to.
                            auto it = self->runners_.find(version_id);
                            if (it == self->runners_.end()) return;
                            it->second->DispatchExtendable(
                                "install",
                                base::BindOnce(&ServiceWorkerContainer::Installed,
                                               self, version_id));
                          },
                          self, version_id));
                },
                self, std::move(pending), version_id, ok, prefix));
      },
      weak_factory_.GetWeakPtr(), std::move(pending), version_id, scope, script_url);
  // A runner that could not start fails the registration as a script that
  // threw does.
  auto shared = std::make_shared<decltype(evaluated)>(std::move(evaluated));
  // The callback is shared because RunnerFor consumes what it is given. Running a OnceCallback
  // empties it, so the checks of *shared let it run just once: if Start fails without calling back
  // it is still set and runs here with false; if Start did call back it is empty and is not run
  // again.
  if (!RunnerFor(script, base::BindOnce(
                             [](std::shared_ptr<decltype(evaluated)> shared, bool ok) {
                               if (*shared) std::move(*shared).Run(ok);
                             },
                             shared)) &&
      *shared)
    std::move(*shared).Run(false);
}

// Ends the install event. Success moves the version to waiting and asks the host whether it may
// activate; failure makes it redundant and stops its runner.
void ServiceWorkerContainer::Installed(int64_t version_id, bool ok) {
  Host* c = client();
  scoped_refptr<ServiceWorker> worker = workers_[version_id];
  if (!c || !worker) return;
  // A worker does not know its registration, so the one that has it in the installing slot is
  // searched for. It may be missing if the slots were refreshed from the host meanwhile; the state
  // still changes then.
  ServiceWorkerRegistration* registration = nullptr;
  for (auto& [id, r] : registrations_) {
    if (r->installing() == worker.get()) registration = r.get();
  }
  if (!ok) {
    if (registration) registration->SetInstalling(nullptr);
    worker->SetState(ServiceWorker::State::kRedundant);
    runners_.erase(version_id);
    c->WorkerStopped(version_id);
    c->SetVersionState(version_id, 5, base::BindOnce([](bool) {}));
    return;
  }
  // The slots move before SetState, so that a statechange listener finds the worker under waiting
  // and no longer under installing.
  if (registration) {
    registration->SetInstalling(nullptr);
    registration->SetWaiting(worker);
  }
  worker->SetState(ServiceWorker::State::kInstalled);
  c->SetVersionState(version_id, 2,
                     base::BindOnce(
                         [](base::WeakPtr<ServiceWorkerContainer> self,
                            int64_t version_id, bool activate) {
                           // The host may say no, for example while it wants the version to wait.
                           // Then the version stays installed until SkipWaitingFromWorker gets a
                           // yes.
                           if (self && activate) self->Activate(version_id);
                         },
                         weak_factory_.GetWeakPtr(), version_id));
}

// Both Installed and SkipWaitingFromWorker can lead here for the same version. The state check
// makes the second call harmless: the first has already moved the worker from kInstalled to
// kActivating.
void ServiceWorkerContainer::Activate(int64_t version_id) {
  Host* c = client();
  scoped_refptr<ServiceWorker> worker = workers_[version_id];
  if (!c || !worker || worker->GetState() != ServiceWorker::State::kInstalled) return;
  for (auto& [id, r] : registrations_) {
    if (r->waiting() != worker.get()) continue;
    // The version being replaced becomes redundant before the new one takes its slot, since a
    // registration has one active version at a time.
    if (ServiceWorker* old = r->active()) {
      old->SetState(ServiceWorker::State::kRedundant);
      const int64_t old_id = old->version_id();
      // erase returns 0 when the old version was not running here, and the host is then told of no
      // stop.
      if (runners_.erase(old_id)) c->WorkerStopped(old_id);
    }
    r->SetWaiting(nullptr);
    r->SetActive(worker);
  }
  // Set after the slots, so that listeners already see this worker as the registration's active
  // one.
  worker->SetState(ServiceWorker::State::kActivating);
  c->SetVersionState(
      version_id, 3,
      base::BindOnce(
          [](base::WeakPtr<ServiceWorkerContainer> self, int64_t version_id, bool) {
            if (!self) return;
            // As with install, the event waits for the host's answer, and the runner may have
            // ended by then.
            auto it = self->runners_.find(version_id);
            if (it == self->runners_.end()) return;
            it->second->DispatchExtendable(
                "activate",
                base::BindOnce(
                    [](base::WeakPtr<ServiceWorkerContainer> self, int64_t version_id,
                       bool) {
                      // A failed activate handler leaves the version active.
                      if (!self) return;
                      scoped_refptr<ServiceWorker> worker = self->workers_[version_id];
                      if (worker) worker->SetState(ServiceWorker::State::kActivated);
                      if (Host* c = self->client())
                        c->SetVersionState(version_id, 4, base::BindOnce([](bool) {}));
                      // The registration now has an active worker, which is what a waiting ready
                      // promise needs.
                      self->MaybeResolveReady();
                    },
                    self, version_id));
          },
          weak_factory_.GetWeakPtr(), version_id));
}

// Asking early does no harm: if the host agrees while the version is still installing, Activate
// finds a state other than kInstalled and returns, and the host's answer to Installed decides.
void ServiceWorkerContainer::SkipWaitingFromWorker(int64_t version_id) {
  Host* c = client();
  if (!c) return;
  c->SkipWaiting(version_id, base::BindOnce(
                                 [](base::WeakPtr<ServiceWorkerContainer> self,
                                    int64_t version_id, bool activate) {
                                   if (self && activate) self->Activate(version_id);
                                 },
                                 weak_factory_.GetWeakPtr(), version_id));
}

// Lets a worker take control of this window's document without a reload. Returns false when the
// version is unknown, not yet active, or not the active version of a registration whose scope
// covers the document.
bool ServiceWorkerContainer::ClaimFromWorker(int64_t version_id) {
  scoped_refptr<ServiceWorker> worker = workers_[version_id];
  Document* document = window_ ? window_->document() : nullptr;
  // The active worker may claim from its activate handler on.
  if (!worker || !document ||
      (worker->GetState() != ServiceWorker::State::kActivating &&
       worker->GetState() != ServiceWorker::State::kActivated))
    return false;
  bool in_scope = false;
  for (auto& [id, r] : registrations_) {
    // rfind with position 0 tests for a prefix: a scope ending in /app/ covers a document at
    // /app/page but not one at /other.
    if (r->active() == worker.get() &&
        document->url().spec().rfind(r->scope_url().spec(), 0) == 0)
      in_scope = true;
  }
  if (!in_scope) return false;
  // Claiming a document it already controls succeeds, but fires no second controllerchange.
  if (controller_ == worker) return true;
  controller_ = worker;
  // Keeps a later FindController from replacing the claimed controller with the host's answer.
  controller_looked_up_ = true;
  auto script = scripts_.find(version_id);
  // DispatchFetch starts the controller from this copy, so it has to change together with
  // controller_.
  if (script != scripts_.end()) controller_script_ = script->second;
  scoped_refptr<Event> event = Event::Create("controllerchange");
  event->SetTrusted(true);
  // A controllerchange listener may drop the last other reference to the container.
  scoped_refptr<ServiceWorkerContainer> protect(this);
  DispatchEvent(*event);
  return true;
}

// Settles the promise that Ready handed out, if one is waiting and a registration with an active
// worker covers the document. Otherwise it leaves the promise pending, so it can be called after
// any change.
void ServiceWorkerContainer::MaybeResolveReady() {
  if (ready_.IsEmpty() || !window_ || !window_->document()) return;
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  const std::string url = window_->document()->url().spec();
  for (auto& [id, r] : registrations_) {
    if (!r->active() || url.rfind(r->scope_url().spec(), 0) != 0) continue;
    v8::HandleScope scope(isolate);
    // Callers come from host and runner callbacks, so the context saved with the promise is
    // entered here.
    v8::Local<v8::Context> context = ready_context_.Get(isolate);
    v8::Context::Scope context_scope(context);
    ready_.Get(isolate)->Resolve(context, bindings::ToV8(isolate, r.get())).Check();
    ready_.Reset();
    ready_context_.Reset();
    isolate->PerformMicrotaskCheckpoint();
    return;
  }
}

// While the promise is pending, repeated calls share one resolver. A missing registration does not
// reject it: it waits until some version becomes active.
v8::Local<v8::Promise> ServiceWorkerContainer::Ready(v8::Isolate* isolate) {
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  if (ready_.IsEmpty()) {
    v8::Local<v8::Promise::Resolver> resolver;
    if (!v8::Promise::Resolver::New(context).ToLocal(&resolver)) return {};
    ready_.Reset(isolate, resolver);
    // Saved next to the resolver because the promise settles later, when this context is no longer
    // the current one.
    ready_context_.Reset(isolate, context);
    // What the browser already has may answer at once.
    if (Host* c = client(); c && window_ && window_->document()) {
      c->GetRegistration(window_->document()->url(),
                         base::BindOnce(
                             [](base::WeakPtr<ServiceWorkerContainer> self,
                                std::optional<Host::RegistrationInfo> info) {
                               // No registration yet is no failure. The promise stays pending, and
                               // the end of an activation tries again.
                               if (!self || !info) return;
                               self->RegistrationFor(*info);
                               self->MaybeResolveReady();
                             },
                             weak_factory_.GetWeakPtr()));
    }
  }
  return ready_.Get(isolate)->GetPromise();
}

// Finding nothing is a normal answer: the promise then resolves with undefined. Only a missing
// host rejects it.
void ServiceWorkerContainer::GetRegistration(const GURL& client_url,
                                             std::unique_ptr<PendingPromise> pending) {
  Host* c = client();
  if (!c) {
    Reject(std::move(pending), {3, "Failed to get a ServiceWorkerRegistration: The "
                                   "document is in an invalid state."});
    return;
  }
  auto held = std::make_unique<Pending>();
  held->promise = std::move(pending);
  c->GetRegistration(client_url,
                     base::BindOnce(
                         [](base::WeakPtr<ServiceWorkerContainer> self,
                            std::unique_ptr<Pending> pending,
                            std::optional<Host::RegistrationInfo> info) {
                           if (!self) return;
                           Resolve(std::move(pending->promise),
                                   info ? self->RegistrationFor(*info) : nullptr);
                         },
                         weak_factory_.GetWeakPtr(), std::move(held)));
}

void ServiceWorkerContainer::GetRegistrations(std::unique_ptr<PendingPromise> pending) {
  Host* c = client();
  if (!c) {
    Reject(std::move(pending), {3, "Failed to get ServiceWorkerRegistration objects: "
                                   "The document is in an invalid state."});
    return;
  }
  auto held = std::make_unique<Pending>();
  held->promise = std::move(pending);
  c->GetRegistrations(base::BindOnce(
      [](base::WeakPtr<ServiceWorkerContainer> self, std::unique_ptr<Pending> pending,
         std::vector<Host::RegistrationInfo> list) {
        if (!self) return;
        std::vector<scoped_refptr<ServiceWorkerRegistration>> objects;
        // Goes through RegistrationFor, so the page gets the objects it already knows, with their
        // slots brought up to date. An empty list gives an empty array.
        for (const auto& info : list) objects.push_back(self->RegistrationFor(info));
        PendingPromise* p = pending->promise.get();
        p->Settle(
            [&]() -> v8::Local<v8::Value> {
              // Takes the current context, so it relies on Settle having entered the promise's
              // context before it asks for the value.
              v8::Local<v8::Context> context = p->isolate->GetCurrentContext();
              v8::Local<v8::Array> array =
                  v8::Array::New(p->isolate, static_cast<int>(objects.size()));
              for (size_t i = 0; i < objects.size(); ++i)
                array
                    ->Set(context, static_cast<uint32_t>(i),
                          bindings::ToV8(p->isolate, objects[i].get()))
                    .Check();
              return array;
            },
            "");
      },
      weak_factory_.GetWeakPtr(), std::move(held)));
}

// Shares OnRegistered with Register: an update that brings no new script resolves with the
// registration, and a new script is installed like a first one.
void ServiceWorkerContainer::UpdateRegistration(ServiceWorkerRegistration* registration,
                                                std::unique_ptr<PendingPromise> pending) {
  Host* c = client();
  if (!c) {
    Reject(std::move(pending), {3, "Failed to update a ServiceWorker: The document is "
                                   "in an invalid state."});
    return;
  }
  auto held = std::make_unique<Pending>();
  held->promise = std::move(pending);
  c->Update(registration->id(),
            base::BindOnce(&ServiceWorkerContainer::OnRegistered,
                           weak_factory_.GetWeakPtr(), std::move(held),
                           "Failed to update a ServiceWorker."));
}

void ServiceWorkerContainer::Unregister(ServiceWorkerRegistration* registration,
                                        std::unique_ptr<PendingPromise> pending) {
  Host* c = client();
  if (!c) {
    Reject(std::move(pending), {3, "Failed to unregister a ServiceWorkerRegistration: "
                                   "The document is in an invalid state."});
    return;
  }
  auto held = std::make_unique<Pending>();
  held->promise = std::move(pending);
  c->Unregister(registration->id(),
                base::BindOnce(
                    [](std::unique_ptr<Pending> pending, bool found) {
                      PendingPromise* p = pending->promise.get();
                      p->Settle([&] { return v8::Boolean::New(p->isolate, found).As<v8::Value>(); },
                                "");
                    },
                    std::move(held)));
}

// Sending a message wakes a version whose runner has ended, as long as its script is known. For a
// version without a stored script the message is dropped.
void ServiceWorkerContainer::PostMessageToWorker(int64_t version_id,
                                                 WorkerMessage message) {
  auto it = runners_.find(version_id);
  if (it == runners_.end()) {
    auto script = scripts_.find(version_id);
    if (script == scripts_.end()) return;
    RunnerFor(script->second);
    // Searched again because a failed start leaves no entry in the map; the message is then
    // dropped.
    it = runners_.find(version_id);
    if (it == runners_.end()) return;
  }
  it->second->PostMessage(std::move(message));
}

// Delivers at once what queued up while the page was not ready to listen.
void ServiceWorkerContainer::startMessages() {
  messages_started_ = true;
  DispatchMessages();
}

// Each message goes through the queue, even if it can be delivered now, so that it does not
// overtake earlier ones still held.
void ServiceWorkerContainer::DidReceiveMessageFromWorker(int64_t version_id,
                                                         WorkerMessage message) {
  queued_messages_.emplace_back(version_id, std::move(message));
  // A page that listens hears at once; others once they start messages.
  if (HasEventListeners("message")) messages_started_ = true;
  DispatchMessages();
}

// Returns with the queue untouched while messages have not been started or the window has no
// usable script context; a later call delivers them.
void ServiceWorkerContainer::DispatchMessages() {
  if (!messages_started_ || !window_ || !window_->frame()) return;
  ScriptState* state = window_->frame()->GetScriptState(0);
  if (!state || !state->ContextIsValid()) return;
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  v8::HandleScope handle_scope(isolate);
  v8::Context::Scope context_scope(state->context());
  scoped_refptr<ServiceWorkerContainer> protect(this);
  // Taken out whole before dispatching: a listener can cause new messages, and adding to the list
  // being walked would break the loop. Those go into the emptied member instead.
  auto queued = std::move(queued_messages_);
  for (auto& [id, message] : queued)
    DispatchEvent(*CreateWorkerMessageEvent(isolate, state->world(), message));
  // Promise reactions run once after the whole batch, and not at all when script execution is
  // being terminated.
  if (!isolate->IsExecutionTerminating()) isolate->PerformMicrotaskCheckpoint();
}

void ServiceWorkerContainer::WorkerConsoleMessage(int64_t version_id, int source,
                                                  int level, const std::string& message,
                                                  int line, const std::string& url) {
  if (Host* c = client())
    c->ReportConsoleMessage(version_id, source, level, message, line, url);
}

// Called by a runner that is finishing. Erasing it here would destroy it while its own code is
// still on the stack, so the removal is posted as a task.
void ServiceWorkerContainer::RunnerEnded(int64_t version_id) {
  // Not from inside the runner's own call.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](base::WeakPtr<ServiceWorkerContainer> self, int64_t version_id) {
                       // The version may have been stopped another way before the task runs, for
                       // example by Activate replacing it. erase then returns 0, and the stop is
                       // not reported twice.
                       if (self && self->runners_.erase(version_id)) {
                         if (Host* c = self->client()) c->WorkerStopped(version_id);
                       }
                     },
                     weak_factory_.GetWeakPtr(), version_id));
}

// Shared by the loads of a controlled document and by FetchForNavigation. It starts the
// controller's runner when none is running, so a fetch also wakes an ended worker.
void ServiceWorkerContainer::DispatchFetch(
    const ResourceRequest& request,
    base::OnceCallback<void(std::optional<FetchResult>)> reply) {
  ServiceWorkerRunner* runner =
      controller_script_ ? RunnerFor(*controller_script_) : nullptr;
  if (!runner) {
    // An empty answer means that the worker did not handle the request. Fetcher's handle then goes
    // to the network, so a worker that cannot start does not block the page's loads.
    std::move(reply).Run(std::nullopt);
    return;
  }
  runner->DispatchFetch(request, std::move(reply));
}

}  // namespace blink
