/*
 * Connects SharedWorker objects to one worker per origin, script URL and name, in one of two ways.
 * If the frame's client offers a connector, Create leaves a SharedWorkerClientLink with the window
 * and asks the browser to connect; a non-zero start id in the reply makes this renderer run the
 * instance in a SharedWorkerRunner. Otherwise a SharedWorkerHost, found by key in a map, runs the
 * worker for this renderer alone. Both ways hand one end of a message port pair to the worker and
 * keep the other in the SharedWorker. Windows, not SharedWorker objects, keep a worker going.
 */
#include "blink/renderer/core/workers/shared_worker.h"

#include <map>
#include <memory>
#include <set>
#include <utility>

#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/loader/frame_loader.h"
#include "blink/renderer/core/messaging/message_port.h"
#include "blink/renderer/core/workers/worker_thread.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"
#include "mojo/public/cpp/bindings/receiver.h"

namespace blink {

// One shared worker of this renderer: its thread, the windows that
// connected to it (it ends when the last one goes) and its SharedWorker
// objects. Page thread only.
class SharedWorkerHost final : public WorkerObjectHost {
 public:
  static SharedWorkerHost* FindOrStart(LocalDOMWindow* window,
                                       const WorkerStartInfo& info);
  void AddClient(SharedWorker* client, LocalDOMWindow* window);
  // Losing a client does not end the worker, even if it was the last one: WindowGone looks at
  // windows_, not clients_.
  void RemoveClient(SharedWorker* client) { clients_.erase(client); }
  WorkerMessagingProxy* proxy() const { return proxy_.get(); }
  void WindowGone(LocalDOMWindow* window);

  // WorkerObjectHost
  void DidReceiveMessage(WorkerMessage message) override {}
  // Uncaught errors of a shared worker go to the console only.
  void DidReceiveError(const std::string&, const std::string&, unsigned,
                       unsigned) override {}
  void DidFailToLoad() override;
  void AddConsoleMessage(ConsoleLevel level, const std::string& message,
                         int line, const std::string& source) override;
  void LoadForWorker(const ResourceRequest& request,
                     base::OnceCallback<void(FetchResult)> reply) override;
  std::unique_ptr<FetchHandle> StreamForWorker(const ResourceRequest& request,
                                               FetchClient* client) override {
    LocalFrame* frame = AnyFrame();
    return WorkerLoads::Stream(frame ? frame->Loader().Fetcher() : nullptr,
                               request, client);
  }
  // Deletes the host from inside its own callback, so the caller must not touch it afterwards. The
  // destructor clears the clients' pointers to it.
  void DidEnd() override { delete this; }

 private:
  class WindowGuard;
  explicit SharedWorkerHost(std::string key) : key_(std::move(key)) {}
  ~SharedWorkerHost() override;
  LocalFrame* AnyFrame() const;

  // Holds raw pointers. Each host takes its own entry out in its destructor, so a host found here
  // has not been destroyed.
  static std::map<std::string, SharedWorkerHost*>& Hosts() {
    static std::map<std::string, SharedWorkerHost*> hosts;
    return hosts;
  }

  const std::string key_;
  scoped_refptr<WorkerMessagingProxy> proxy_;
  // The guards are owned by their windows; these pointers are only for releasing them when the
  // host goes first.
  std::map<LocalDOMWindow*, WindowGuard*> windows_;
  std::set<SharedWorker*> clients_;
  WorkerLoads loads_;
};

// Reports a window's end by being destroyed: the window owns it as a ScriptLoad and drops it when
// it goes. If the host dies first it calls Release, and the later destruction does nothing.
class SharedWorkerHost::WindowGuard final : public ScriptLoad {
 public:
  WindowGuard(SharedWorkerHost* host, LocalDOMWindow* window)
      : host_(host), window_(window) {}
  ~WindowGuard() override {
    if (host_)
      host_->WindowGone(window_);
  }
  void Release() { host_ = nullptr; }

 private:
  SharedWorkerHost* host_;
  LocalDOMWindow* window_;
};

SharedWorkerHost* SharedWorkerHost::FindOrStart(LocalDOMWindow* window,
                                                const WorkerStartInfo& info) {
  // Two pages of one origin asking for the same script under the names "a" and "b" get two
  // workers; with the same name they share one. The other fields of `info` are not part of the
  // key, so a running worker keeps the type and credentials it was started with.
  const std::string key = info.origin.Serialize() + " " +
                          info.script_url.spec() + " " + info.name;
  auto it = Hosts().find(key);
  if (it != Hosts().end())
    return it->second;
  auto* host = new SharedWorkerHost(key);
  host->proxy_ = base::MakeRefCounted<WorkerMessagingProxy>(host, info);
  // Entered before Start; if that fails, the destructor takes the entry out again. A host returned
  // from here has no windows yet, so the caller must follow with AddClient for a window's end to
  // reach it.
  Hosts()[key] = host;
  if (!host->proxy_->Start()) {
    delete host;
    return nullptr;
  }
  return host;
}

SharedWorkerHost::~SharedWorkerHost() {
  Hosts().erase(key_);
  if (proxy_) {
    proxy_->ObjectGone();
    proxy_->Terminate();
  }
  // Each guard is released before it is taken from its window. Otherwise its destructor would call
  // WindowGone, which erases from windows_ under this loop and could delete the host a second
  // time.
  for (auto& [window, guard] : windows_) {
    guard->Release();
    window->TakeScriptLoad(guard);
  }
  for (SharedWorker* client : clients_)
    client->HostGone();
}

// A window gets one guard however many SharedWorker objects it makes: a second object adds to
// clients_ and stops there. So one call to WindowGone accounts for the whole window.
void SharedWorkerHost::AddClient(SharedWorker* client, LocalDOMWindow* window) {
  clients_.insert(client);
  if (windows_.contains(window))
    return;
  auto guard = std::make_unique<WindowGuard>(this, window);
  windows_[window] = guard.get();
  window->AddScriptLoad(std::move(guard));
}

// Runs from the guard's destructor. The entry must be erased before the host is deleted, or the
// host's destructor would reach for the guard that is being destroyed. The host may be gone on
// return.
void SharedWorkerHost::WindowGone(LocalDOMWindow* window) {
  windows_.erase(window);
  if (windows_.empty())
    delete this;
}

// The worker has no frame of its own, so loads and console messages borrow one from whichever
// connected window still has it. The answer is looked up on each call because windows come and go;
// null means none is left.
LocalFrame* SharedWorkerHost::AnyFrame() const {
  for (const auto& [window, guard] : windows_) {
    if (window->frame())
      return window->frame();
  }
  return nullptr;
}

void SharedWorkerHost::DidFailToLoad() {
  std::set<SharedWorker*> clients = clients_;
  for (SharedWorker* client : clients)
    client->DidFailToLoad();
}

void SharedWorkerHost::AddConsoleMessage(ConsoleLevel level,
                                         const std::string& message, int line,
                                         const std::string& source) {
  LocalFrame* frame = AnyFrame();
  if (frame && frame->client())
    frame->client()->AddConsoleMessage(level, message, line, source);
}

void SharedWorkerHost::LoadForWorker(
    const ResourceRequest& request,
    base::OnceCallback<void(FetchResult)> reply) {
  LocalFrame* frame = AnyFrame();
  loads_.Load(frame ? frame->Loader().Fetcher() : nullptr, request,
              std::move(reply));
}


// One SharedWorker object's connection to the browser's instance, held by
// its window: closing it (the window's going) tells the browser this
// client went. Page thread only.
class SharedWorkerClientLink final : public ScriptLoad,
                                     public mojom::SharedWorkerClient {
 public:
  // Registers itself under the key. The map is a multimap because two SharedWorker objects for the
  // same worker each have their own link.
  SharedWorkerClientLink(LocalDOMWindow* window, SharedWorker* worker,
                         WorkerStartInfo info, std::string key)
      : window_(window), worker_(worker), info_(std::move(info)),
        key_(std::move(key)) {
    Links().emplace(key_, this);
  }
  ~SharedWorkerClientLink() override {
    // Several links can share the key, so the entry is found by pointer; erasing by key would drop
    // the others too. The loop stops at once because the erased iterator can't be advanced.
    for (auto it = Links().lower_bound(key_);
         it != Links().end() && it->first == key_; ++it) {
      if (it->second == this) {
        Links().erase(it);
        break;
      }
    }
  }

  // To be called once per link, since a receiver binds to one pipe at a time.
  mojo::PendingRemote<mojom::SharedWorkerClient> BindNewPipe() {
    return receiver_.BindNewPipeAndPassRemote();
  }
  // The window owns the link, which can outlive the SharedWorker object. From then on a load
  // failure is ignored here, but the pipe stays open and the window still counts as a client.
  void WorkerGone() { worker_ = nullptr; }
  base::WeakPtr<SharedWorkerClientLink> GetWeakPtr() {
    return weak_factory_.GetWeakPtr();
  }
  // The browser chose this renderer to run the instance.
  void StartWorker(int64_t start_id);

  // A frame of this renderer whose window is a client of `key`.
  static LocalFrame* AnyFrame(const std::string& key) {
    for (auto it = Links().lower_bound(key);
         it != Links().end() && it->first == key; ++it) {
      if (LocalFrame* frame = it->second->window_->frame())
        return frame;
    }
    return nullptr;
  }

  // mojom::SharedWorkerClient
  void ScriptLoadFailed() override {
    if (worker_)
      worker_->DidFailToLoad();
  }

 private:
  // Never destroyed: links may outlive the exit's static destructors.
  static std::multimap<std::string, SharedWorkerClientLink*>& Links() {
    static auto* links = new std::multimap<std::string, SharedWorkerClientLink*>();
    return *links;
  }

  LocalDOMWindow* const window_;
  SharedWorker* worker_;
  // Kept for the whole life of the link, because the browser's reply asking for a start comes
  // after Create has returned.
  const WorkerStartInfo info_;
  const std::string key_;
  mojo::Receiver<mojom::SharedWorkerClient> receiver_{this};
  // Declared last so that it is destroyed first: weak pointers turn null before the other members
  // go.
  base::WeakPtrFactory<SharedWorkerClientLink> weak_factory_{this};
};

// An instance the browser runs in this renderer: its thread, and the
// connections the browser hands to it from clients of any renderer. It
// ends when the browser lets go of it (its last client went) or the worker
// closes itself. Page thread only.
class SharedWorkerRunner final : public WorkerObjectHost,
                                 public mojom::SharedWorkerHost {
 public:
  static void Start(LocalFrame* frame, const WorkerStartInfo& info,
                    const std::string& key, int64_t start_id) {
    mojom::SharedWorkerConnector* connector =
        frame->client() ? frame->client()->GetSharedWorkerConnector() : nullptr;
    if (!connector)
      return;
    auto* runner = new SharedWorkerRunner(key, start_id);
    runner->proxy_ = base::MakeRefCounted<WorkerMessagingProxy>(runner, info);
    // The runner is deleted before the browser hears of the failure. Its receiver is not bound yet
    // at this point, so the start id is what tells the browser which attempt failed.
    if (!runner->proxy_->Start()) {
      delete runner;
      connector->Failed(start_id);
      return;
    }
    // The receiver has to be bound before it can take a disconnect handler. Unretained fits
    // because the receiver is a member of the runner: once the runner is deleted, for instance by
    // DidEnd, the handler can no longer run.
    connector->Started(start_id, runner->receiver_.BindNewPipeAndPassRemote());
    runner->receiver_.set_disconnect_handler(base::BindOnce(
        [](SharedWorkerRunner* runner) { delete runner; },
        base::Unretained(runner)));
  }

  // mojom::SharedWorkerHost
  void Connect(mojo::MessagePortDescriptor port) override {
    proxy_->SendConnectToWorker(std::move(port));
  }

  // WorkerObjectHost
  void DidReceiveMessage(WorkerMessage message) override {}
  // Uncaught errors of a shared worker go to the console only.
  void DidReceiveError(const std::string&, const std::string&, unsigned,
                       unsigned) override {}
  void DidFailToLoad() override {
    // The browser tells every client, then lets go of this instance.
    LocalFrame* frame = SharedWorkerClientLink::AnyFrame(key_);
    if (frame && frame->client()) {
      if (auto* connector = frame->client()->GetSharedWorkerConnector())
        connector->Failed(start_id_);
    }
  }
  void AddConsoleMessage(ConsoleLevel level, const std::string& message,
                         int line, const std::string& source) override {
    LocalFrame* frame = SharedWorkerClientLink::AnyFrame(key_);
    if (frame && frame->client())
      frame->client()->AddConsoleMessage(level, message, line, source);
  }
  void LoadForWorker(const ResourceRequest& request,
                     base::OnceCallback<void(FetchResult)> reply) override {
    LocalFrame* frame = SharedWorkerClientLink::AnyFrame(key_);
    loads_.Load(frame ? frame->Loader().Fetcher() : nullptr, request,
                std::move(reply));
  }
  std::unique_ptr<FetchHandle> StreamForWorker(const ResourceRequest& request,
                                               FetchClient* client) override {
    LocalFrame* frame = SharedWorkerClientLink::AnyFrame(key_);
    return WorkerLoads::Stream(frame ? frame->Loader().Fetcher() : nullptr,
                               request, client);
  }
  // The worker closed itself: dropping the pipe tells the browser.
  void DidEnd() override { delete this; }

 private:
  SharedWorkerRunner(std::string key, int64_t start_id)
      : key_(std::move(key)), start_id_(start_id) {}
  // The proxy is ref-counted and may outlive the runner, so it must forget its raw pointer to it
  // before being stopped.
  ~SharedWorkerRunner() override {
    if (proxy_) {
      proxy_->ObjectGone();
      proxy_->Terminate();
    }
  }

  // Must be built exactly like the links' key, as AnyFrame finds a frame for loading and logging
  // by comparing the two. StartWorker ensures this by passing on the link's own key.
  const std::string key_;
  const int64_t start_id_;
  scoped_refptr<WorkerMessagingProxy> proxy_;
  WorkerLoads loads_;
  mojo::Receiver<mojom::SharedWorkerHost> receiver_{this};
};

// Defined down here because it needs the complete SharedWorkerRunner. If the window has lost its
// frame by now, no instance is started.
void SharedWorkerClientLink::StartWorker(int64_t start_id) {
  if (LocalFrame* frame = window_->frame())
    SharedWorkerRunner::Start(frame, info_, key_, start_id);
}

SharedWorker::SharedWorker() = default;

// At most one of the two is set, depending on how Create connected. host_ is a raw pointer that
// HostGone clears when the host dies first; link_ is weak and turns null by itself once the window
// drops the link.
SharedWorker::~SharedWorker() {
  if (host_)
    host_->RemoveClient(this);
  if (link_)
    link_->WorkerGone();
}

scoped_refptr<SharedWorker> SharedWorker::Create(LocalDOMWindow* window,
                                                 const std::string& url,
                                                 const WorkerOptions& options,
                                                 ExceptionState& es) {
  GURL script_url = DedicatedWorker::ResolveScriptURL(window, url, es);
  // The exception is already set by ResolveScriptURL. Success also means that the window has a
  // frame, which the lines below use unchecked.
  if (!script_url.is_valid())
    return nullptr;
  WorkerStartInfo info = DedicatedWorker::StartInfo(window, script_url, options);
  info.shared = true;
  LocalFrame* frame = window->frame();
  if (mojom::SharedWorkerConnector* connector =
          frame->client() ? frame->client()->GetSharedWorkerConnector()
                          : nullptr) {
    scoped_refptr<SharedWorker> worker(new SharedWorker());
    scoped_refptr<MessagePort> theirs;
    MessagePort::CreatePair(&worker->port_, &theirs);
    const std::string key = info.origin.Serialize() + " " +
                            info.script_url.spec() + " " + info.name;
    auto link = std::make_unique<SharedWorkerClientLink>(window, worker.get(),
                                                         info, key);
    // The weak pointer and the pipe are both taken before the link moves into the window, after
    // which the local pointer is empty.
    worker->link_ = link->GetWeakPtr();
    mojo::PendingRemote<mojom::SharedWorkerClient> client = link->BindNewPipe();
    window->AddScriptLoad(std::move(link));
    // The reply comes later, and a start id of 0 means that this renderer has nothing to start.
    // The object is returned without waiting, so a script that fails to load shows up as an error
    // event through ScriptLoadFailed, not as an exception.
    connector->Connect(
        script_url.spec(), info.name, theirs->Disentangle(), std::move(client),
        base::BindOnce(
            [](base::WeakPtr<SharedWorkerClientLink> link, int64_t start_id) {
              // A window gone meanwhile closed its client: the browser
              // drops the instance it asked this one to run.
              if (link && start_id)
                link->StartWorker(start_id);
            },
            worker->link_));
    return worker;
  }
  // Without a connector the worker is limited to this renderer. Here a thread that fails to start
  // is known at once and becomes an exception, before any SharedWorker object exists.
  SharedWorkerHost* host = SharedWorkerHost::FindOrStart(window, info);
  if (!host) {
    es.ThrowDOMException(DOMExceptionCode::kOperationError,
                         "The worker could not be started.");
    return nullptr;
  }
  scoped_refptr<SharedWorker> worker(new SharedWorker());
  scoped_refptr<MessagePort> theirs;
  MessagePort::CreatePair(&worker->port_, &theirs);
  worker->host_ = host;
  // The window is registered before the port is sent, so that its end is tied to the host from the
  // moment the worker has a connection.
  host->AddClient(worker.get(), window);
  host->proxy()->SendConnectToWorker(theirs->Disentangle());
  return worker;
}

// Makes the port reachable from this object, so script that holds only the SharedWorker does not
// lose the port's wrapper to garbage collection.
void SharedWorker::Trace(ScriptWrappableVisitor& visitor) const {
  EventTarget::Trace(visitor);
  visitor.Trace(port_.get());
}

// Holds a reference across the dispatch, as a listener may drop the last other one. Microtasks are
// run only when no script is on the stack, so that they never cut into running code.
void SharedWorker::DidFailToLoad() {
  scoped_refptr<SharedWorker> protect(this);
  EventInit init;
  init.cancelable = true;
  scoped_refptr<Event> event = Event::Create("error", init);
  event->SetTrusted(true);
  DispatchEvent(*event);
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  if (isolate && !isolate->InContext() && !isolate->IsExecutionTerminating())
    isolate->PerformMicrotaskCheckpoint();
}

}  // namespace blink
