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

namespace blink {

// One shared worker of this renderer: its thread, the windows that
// connected to it (it ends when the last one goes) and its SharedWorker
// objects. Page thread only.
class SharedWorkerHost final : public WorkerObjectHost {
 public:
  static SharedWorkerHost* FindOrStart(LocalDOMWindow* window,
                                       const WorkerStartInfo& info);
  void AddClient(SharedWorker* client, LocalDOMWindow* window);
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
  void DidEnd() override { delete this; }

 private:
  class WindowGuard;
  explicit SharedWorkerHost(std::string key) : key_(std::move(key)) {}
  ~SharedWorkerHost() override;
  LocalFrame* AnyFrame() const;

  static std::map<std::string, SharedWorkerHost*>& Hosts() {
    static std::map<std::string, SharedWorkerHost*> hosts;
    return hosts;
  }

  const std::string key_;
  scoped_refptr<WorkerMessagingProxy> proxy_;
  std::map<LocalDOMWindow*, WindowGuard*> windows_;
  std::set<SharedWorker*> clients_;
  WorkerLoads loads_;
};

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
  const std::string key = info.origin.Serialize() + " " +
                          info.script_url.spec() + " " + info.name;
  auto it = Hosts().find(key);
  if (it != Hosts().end())
    return it->second;
  auto* host = new SharedWorkerHost(key);
  host->proxy_ = base::MakeRefCounted<WorkerMessagingProxy>(host, info);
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
  for (auto& [window, guard] : windows_) {
    guard->Release();
    window->TakeScriptLoad(guard);
  }
  for (SharedWorker* client : clients_)
    client->HostGone();
}

void SharedWorkerHost::AddClient(SharedWorker* client, LocalDOMWindow* window) {
  clients_.insert(client);
  if (windows_.contains(window))
    return;
  auto guard = std::make_unique<WindowGuard>(this, window);
  windows_[window] = guard.get();
  window->AddScriptLoad(std::move(guard));
}

void SharedWorkerHost::WindowGone(LocalDOMWindow* window) {
  windows_.erase(window);
  if (windows_.empty())
    delete this;
}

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

SharedWorker::SharedWorker() = default;

SharedWorker::~SharedWorker() {
  if (host_)
    host_->RemoveClient(this);
}

scoped_refptr<SharedWorker> SharedWorker::Create(LocalDOMWindow* window,
                                                 const std::string& url,
                                                 const WorkerOptions& options,
                                                 ExceptionState& es) {
  GURL script_url = DedicatedWorker::ResolveScriptURL(window, url, es);
  if (!script_url.is_valid())
    return nullptr;
  WorkerStartInfo info = DedicatedWorker::StartInfo(window, script_url, options);
  info.shared = true;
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
  host->AddClient(worker.get(), window);
  host->proxy()->SendConnectToWorker(theirs->Disentangle());
  return worker;
}

void SharedWorker::Trace(ScriptWrappableVisitor& visitor) const {
  EventTarget::Trace(visitor);
  visitor.Trace(port_.get());
}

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
