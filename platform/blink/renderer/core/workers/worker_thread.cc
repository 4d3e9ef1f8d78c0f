#include "blink/renderer/core/workers/worker_thread.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "base/check.h"
#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/memory/weak_ptr.h"
#include "base/task/sequenced_task_runner.h"
#include "blink/bindings/wrapper_type_infos.h"
#include "blink/public/web/blink.h"
#include "blink/public/web/web_security_policy.h"
#include "blink/public/web/web_worker_bridge.h"
#include "blink/public/web/web_worker_context_observer.h"
#include "blink/renderer/bindings/core/console.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/bindings/core/v8_per_isolate_data.h"
#include "blink/renderer/bindings/core/wrapper_store.h"
#include "blink/renderer/core/dom/dom_exception.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/messaging/message_port.h"
#include "blink/renderer/core/script/modulator.h"
#include "blink/renderer/core/script/script_mime_types.h"
#include "blink/renderer/core/service_worker/service_worker_global_scope.h"
#include "blink/renderer/core/workers/dedicated_worker.h"
#include "blink/renderer/core/indexeddb/indexed_db_bindings.h"
#include "blink/renderer/core/streams/streams_bindings.h"
#include "blink/renderer/core/xmlhttprequest/worker_xhr.h"
#include "blink/renderer/core/indexeddb/worker_idb_backend.h"
#include "blink/renderer/core/workers/worker_global_scope.h"
#include "gin/public/isolate_holder.h"
#include "gin/public/uv_loop_pump.h"
#include "net/base/net_errors.h"
#include "node.h"

namespace blink {

namespace {

thread_local WorkerThread* g_current_worker = nullptr;

// A worker may use this much of the JavaScript heap; near it the worker is
// ended (with an error at its page) rather than the whole renderer.
constexpr size_t kMaxOldGenerationBytes = 1024u << 20;

WebWorkerContextObserver* g_observer = nullptr;

}  // namespace

void WebWorkerContextObserver::Set(WebWorkerContextObserver* observer) {
  g_observer = observer;
}

WebWorkerBridge::WebWorkerBridge() = default;
WebWorkerBridge::WebWorkerBridge(const WebWorkerBridge&) = default;
WebWorkerBridge& WebWorkerBridge::operator=(const WebWorkerBridge&) = default;
WebWorkerBridge::~WebWorkerBridge() = default;

// static
bool WebWorkerBridge::ForCurrentWorker(WebWorkerBridge* bridge) {
  WorkerThread* thread = WorkerThread::Current();
  if (!thread) return false;
  bridge->proxy_ = thread->proxy();
  bridge->script_url_ = thread->info().script_url;
  bridge->service_worker_ = thread->info().service_worker;
  return true;
}

void WebWorkerBridge::PostToPage(base::OnceClosure task) const {
  if (proxy_) proxy_->PostToPage(std::move(task));
}

void WebWorkerBridge::PostToWorker(base::OnceClosure task) const {
  if (proxy_) proxy_->PostToWorker(std::move(task));
}

WebWorkerContextObserver* WebWorkerContextObserver::Get() {
  return g_observer;
}

// --- WorkerMessagingProxy -----------------------------------------------------

namespace {

bool FetchableForWorker(const GURL& url) {
  // The embedder's schemes that pages may fetch from, or that have service
  // workers of their own, load as the page would load them.
  return url.SchemeIsHTTPOrHTTPS() || url.SchemeIsFile() ||
         url.SchemeIs("data") || url.SchemeIs("blob") ||
         WebSecurityPolicy::ShouldURLSchemeSupportFetchAPI(url.scheme()) ||
         WebSecurityPolicy::ShouldURLSchemeAllowServiceWorkers(url.scheme());
}

}  // namespace

WorkerLoads::WorkerLoads() = default;
WorkerLoads::~WorkerLoads() = default;

void WorkerLoads::Load(ResourceFetcher* fetcher, const ResourceRequest& request,
                       base::OnceCallback<void(FetchResult)> reply) {
  if (!fetcher || !FetchableForWorker(request.url)) {
    FetchResult failed;
    failed.net_error = fetcher ? net::ERR_UNKNOWN_URL_SCHEME : net::ERR_ABORTED;
    std::move(reply).Run(std::move(failed));
    return;
  }
  auto loader = std::make_unique<BufferedResourceLoader>();
  BufferedResourceLoader* raw = loader.get();
  loads_.push_back(std::move(loader));
  raw->Start(
      fetcher, request,
      base::BindOnce(
          [](WorkerLoads* loads, BufferedResourceLoader* loader,
             base::OnceCallback<void(FetchResult)> reply, FetchResult result) {
            std::move(reply).Run(std::move(result));
            auto& list = loads->loads_;
            auto it = std::find_if(list.begin(), list.end(),
                                   [&](const auto& l) { return l.get() == loader; });
            if (it != list.end())
              list.erase(it);
          },
          base::Unretained(this), raw, std::move(reply)));
}

namespace {

// A load that fails without starting, still from a task of its own.
class FailedFetch final : public FetchHandle {
 public:
  FailedFetch(FetchClient* client, int net_error) {
    base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE, base::BindOnce(
                       [](base::WeakPtr<FailedFetch> self, FetchClient* client,
                          int net_error) {
                         if (self)
                           client->DidFinishLoading(net_error);
                       },
                       weak_factory_.GetWeakPtr(), client, net_error));
  }

 private:
  base::WeakPtrFactory<FailedFetch> weak_factory_{this};
};


}  // namespace

// static
std::unique_ptr<FetchHandle> WorkerLoads::Stream(ResourceFetcher* fetcher,
                                                 const ResourceRequest& request,
                                                 FetchClient* client) {
  if (!fetcher || !FetchableForWorker(request.url))
    return std::make_unique<FailedFetch>(
        client, fetcher ? net::ERR_UNKNOWN_URL_SCHEME : net::ERR_ABORTED);
  ResourceRequest streamed = request;
  streamed.stream_body = true;
  return fetcher->Fetch(streamed, client);
}

// One streamed load of a worker, between the two threads. The page's half
// (the page loader's handle, the calls of its client) lives on the page's
// thread, the worker's half (the worker's client) on the worker's; each
// call crosses as a task, and the worker's client hears nothing once its
// handle went.
class WorkerMessagingProxy::StreamedLoad final
    : public base::RefCountedThreadSafe<StreamedLoad>,
      public FetchClient {
 public:
  StreamedLoad(scoped_refptr<WorkerMessagingProxy> proxy, FetchClient* client)
      : proxy_(std::move(proxy)), client_(client) {}

  // Page thread.
  void Start(std::unique_ptr<FetchHandle> handle) {
    if (!cancelled_)
      page_handle_ = std::move(handle);
  }
  void CancelOnPage() {
    cancelled_ = true;
    page_handle_.reset();
  }

  // FetchClient, on the page thread: each goes on to the worker.
  void DidReceiveResponse(const ResourceResponse& response) override {
    ToWorker(base::BindOnce(&StreamedLoad::ResponseOnWorker, Self(), response));
  }
  void DidReceiveData(std::string_view data) override {
    ToWorker(base::BindOnce(&StreamedLoad::DataOnWorker, Self(), std::string(data)));
  }
  void DidFinishLoading(int net_error) override {
    ToWorker(base::BindOnce(&StreamedLoad::FinishOnWorker, Self(), net_error));
    page_handle_.reset();
  }

  // The worker's end: going, it cancels the page's.
  class Handle final : public FetchHandle {
   public:
    explicit Handle(scoped_refptr<StreamedLoad> load) : load_(std::move(load)) {}
    ~Handle() override {
      load_->client_ = nullptr;
      load_->proxy_->PostToPage(base::BindOnce(&StreamedLoad::CancelOnPage, load_));
    }

   private:
    const scoped_refptr<StreamedLoad> load_;
  };

 private:
  friend class base::RefCountedThreadSafe<StreamedLoad>;
  ~StreamedLoad() override = default;

  scoped_refptr<StreamedLoad> Self() { return scoped_refptr<StreamedLoad>(this); }
  void ToWorker(base::OnceClosure task) {
    if (!cancelled_)
      proxy_->PostToWorker(std::move(task));
  }

  void ResponseOnWorker(const ResourceResponse& response) {
    if (client_)
      client_->DidReceiveResponse(response);
  }
  void DataOnWorker(const std::string& data) {
    if (client_)
      client_->DidReceiveData(data);
  }
  void FinishOnWorker(int net_error) {
    if (FetchClient* client = client_) {
      client_ = nullptr;
      client->DidFinishLoading(net_error);
    }
  }

  const scoped_refptr<WorkerMessagingProxy> proxy_;
  // Worker thread.
  FetchClient* client_;
  // Page thread.
  std::unique_ptr<FetchHandle> page_handle_;
  bool cancelled_ = false;
};

WorkerMessagingProxy::WorkerMessagingProxy(WorkerObjectHost* object,
                                           WorkerStartInfo info)
    : object_(object),
      info_(std::move(info)),
      page_runner_(base::SingleThreadTaskRunner::GetCurrentDefault()) {}

WorkerMessagingProxy::~WorkerMessagingProxy() = default;

bool WorkerMessagingProxy::Start() {
  thread_ = std::make_unique<WorkerThread>(this, info_);
  if (!thread_->Start()) {
    thread_.reset();
    std::lock_guard<std::mutex> guard(lock_);
    terminated_ = true;
    return false;
  }
  std::lock_guard<std::mutex> guard(lock_);
  worker_runner_ = thread_->task_runner();
  return true;
}

void WorkerMessagingProxy::Terminate() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (terminated_)
      return;
    terminated_ = true;
    // Script that spins forever stops here.
    if (isolate_)
      isolate_->TerminateExecution();
  }
  loads_done_.notify_all();
  if (thread_)
    thread_->StopSoon();
}

void WorkerMessagingProxy::TerminateAndJoin() {
  Terminate();
  if (thread_) {
    thread_->Stop();
    thread_.reset();
  }
}

bool WorkerMessagingProxy::IsTerminated() {
  std::lock_guard<std::mutex> guard(lock_);
  return terminated_;
}

void WorkerMessagingProxy::PostToWorker(base::OnceClosure task) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!terminated_ && worker_runner_)
    worker_runner_->PostTask(FROM_HERE, std::move(task));
}

void WorkerMessagingProxy::PostToPage(base::OnceClosure task) {
  page_runner_->PostTask(FROM_HERE, std::move(task));
}

void WorkerMessagingProxy::SetIsolate(v8::Isolate* isolate) {
  std::lock_guard<std::mutex> guard(lock_);
  isolate_ = isolate;
  if (isolate_ && terminated_)
    isolate_->TerminateExecution();
}

void WorkerMessagingProxy::ThreadEnded() {
  PostToPage(base::BindOnce(&WorkerMessagingProxy::ReapThread,
                            scoped_refptr<WorkerMessagingProxy>(this)));
}

void WorkerMessagingProxy::ReapThread() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    terminated_ = true;
    worker_runner_ = nullptr;
  }
  if (thread_) {
    thread_->Stop();
    thread_.reset();
  }
  if (object_)
    object_->DidEnd();
}

void WorkerMessagingProxy::Load(const ResourceRequest& request,
                                base::OnceCallback<void(FetchResult)> callback) {
  scoped_refptr<WorkerMessagingProxy> self(this);
  auto reply = base::BindOnce(
      [](scoped_refptr<WorkerMessagingProxy> proxy,
         base::OnceCallback<void(FetchResult)> callback, FetchResult result) {
        proxy->PostToWorker(
            base::BindOnce(std::move(callback), std::move(result)));
      },
      self, std::move(callback));
  PostToPage(base::BindOnce(&WorkerMessagingProxy::LoadOnPage, self, request,
                            std::move(reply)));
}

FetchResult WorkerMessagingProxy::LoadAndWait(const ResourceRequest& request) {
  struct State {
    bool done = false;
    FetchResult result;
  };
  auto state = std::make_shared<State>();
  scoped_refptr<WorkerMessagingProxy> self(this);
  auto reply = base::BindOnce(
      [](scoped_refptr<WorkerMessagingProxy> proxy,
         std::shared_ptr<State> state, FetchResult result) {
        {
          std::lock_guard<std::mutex> guard(proxy->lock_);
          state->result = std::move(result);
          state->done = true;
        }
        proxy->loads_done_.notify_all();
      },
      self, state);
  PostToPage(base::BindOnce(&WorkerMessagingProxy::LoadOnPage, self, request,
                            std::move(reply)));
  std::unique_lock<std::mutex> guard(lock_);
  loads_done_.wait(guard, [&] { return state->done || terminated_; });
  if (!state->done) {
    FetchResult aborted;
    aborted.net_error = net::ERR_ABORTED;
    return aborted;
  }
  return std::move(state->result);
}

// A load a worker waits for with a time limit: the page's thread gathers
// the body (under the proxy's lock), and the worker's may give up on it,
// which cancels the page's load.
class WorkerMessagingProxy::WaitedLoad final
    : public base::RefCountedThreadSafe<WaitedLoad>,
      public FetchClient {
 public:
  explicit WaitedLoad(scoped_refptr<WorkerMessagingProxy> proxy)
      : proxy_(std::move(proxy)) {}

  // Page thread.
  void Start(std::unique_ptr<FetchHandle> handle) {
    if (!cancelled_)
      handle_ = std::move(handle);
  }
  void Cancel() {
    cancelled_ = true;
    handle_.reset();
  }
  void DidReceiveResponse(const ResourceResponse& response) override {
    std::lock_guard<std::mutex> guard(proxy_->lock_);
    result_.response = response;
  }
  void DidReceiveData(std::string_view data) override {
    {
      std::lock_guard<std::mutex> guard(proxy_->lock_);
      if (result_.body.size() + data.size() <=
          BufferedResourceLoader::kDefaultMaxBytes) {
        result_.body.append(data);
        return;
      }
    }
    // A worker cannot make its renderer hold what it likes.
    DidFinishLoading(net::ERR_INSUFFICIENT_RESOURCES);
  }
  void DidFinishLoading(int net_error) override {
    handle_.reset();
    {
      std::lock_guard<std::mutex> guard(proxy_->lock_);
      result_.net_error = net_error;
      if (net_error != net::OK)
        result_.body.clear();
      done_ = true;
    }
    proxy_->loads_done_.notify_all();
  }

  // With the proxy's lock.
  bool done() const { return done_; }
  FetchResult TakeResult() { return std::move(result_); }

 private:
  friend class base::RefCountedThreadSafe<WaitedLoad>;
  ~WaitedLoad() override = default;

  const scoped_refptr<WorkerMessagingProxy> proxy_;
  // Page thread.
  std::unique_ptr<FetchHandle> handle_;
  bool cancelled_ = false;
  // The proxy's lock.
  FetchResult result_;
  bool done_ = false;
};

FetchResult WorkerMessagingProxy::LoadAndWait(const ResourceRequest& request,
                                              base::TimeDelta timeout,
                                              bool* timed_out) {
  *timed_out = false;
  auto load = base::MakeRefCounted<WaitedLoad>(this);
  PostToPage(base::BindOnce(
      [](scoped_refptr<WorkerMessagingProxy> proxy, ResourceRequest request,
         scoped_refptr<WaitedLoad> load) {
        if (!proxy->object_ || proxy->IsTerminated()) {
          load->DidFinishLoading(net::ERR_ABORTED);
          return;
        }
        load->Start(proxy->object_->StreamForWorker(request, load.get()));
      },
      scoped_refptr<WorkerMessagingProxy>(this), request, load));
  const auto deadline =
      std::chrono::steady_clock::now() +
      std::chrono::microseconds(timeout.InMicroseconds());
  std::unique_lock<std::mutex> guard(lock_);
  const bool ended = loads_done_.wait_until(
      guard, deadline, [&] { return load->done() || terminated_; });
  if (load->done())
    return load->TakeResult();
  guard.unlock();
  if (!ended)
    *timed_out = true;
  // The load is given up: it stops on the page's side too.
  PostToPage(base::BindOnce(&WaitedLoad::Cancel, load));
  FetchResult failed;
  failed.net_error = ended ? net::ERR_ABORTED : net::ERR_TIMED_OUT;
  return failed;
}

std::unique_ptr<FetchHandle> WorkerMessagingProxy::Stream(
    const ResourceRequest& request, FetchClient* client) {
  auto load = base::MakeRefCounted<StreamedLoad>(this, client);
  PostToPage(base::BindOnce(&WorkerMessagingProxy::StreamOnPage,
                            scoped_refptr<WorkerMessagingProxy>(this), request,
                            load));
  return std::make_unique<StreamedLoad::Handle>(load);
}

void WorkerMessagingProxy::StreamOnPage(ResourceRequest request,
                                        scoped_refptr<StreamedLoad> load) {
  if (!object_ || IsTerminated()) {
    load->DidFinishLoading(net::ERR_ABORTED);
    return;
  }
  load->Start(object_->StreamForWorker(request, load.get()));
}

void WorkerMessagingProxy::LoadOnPage(
    ResourceRequest request, base::OnceCallback<void(FetchResult)> reply) {
  if (!object_ || IsTerminated()) {
    FetchResult aborted;
    aborted.net_error = net::ERR_ABORTED;
    std::move(reply).Run(std::move(aborted));
    return;
  }
  object_->LoadForWorker(request, std::move(reply));
}

void WorkerMessagingProxy::SendMessageToPage(WorkerMessage message) {
  PostToPage(base::BindOnce(
      [](scoped_refptr<WorkerMessagingProxy> proxy, WorkerMessage message) {
        if (proxy->object_ && !proxy->IsTerminated())
          proxy->object_->DidReceiveMessage(std::move(message));
      },
      scoped_refptr<WorkerMessagingProxy>(this), std::move(message)));
}

void WorkerMessagingProxy::SendErrorToPage(const std::string& message,
                                           const std::string& filename,
                                           unsigned lineno, unsigned colno) {
  PostToPage(base::BindOnce(
      [](scoped_refptr<WorkerMessagingProxy> proxy, std::string message,
         std::string filename, unsigned lineno, unsigned colno) {
        if (proxy->object_ && !proxy->IsTerminated())
          proxy->object_->DidReceiveError(message, filename, lineno, colno);
      },
      scoped_refptr<WorkerMessagingProxy>(this), message, filename, lineno,
      colno));
}

void WorkerMessagingProxy::SendConsoleMessageToPage(ConsoleLevel level,
                                                    const std::string& message,
                                                    int line,
                                                    const std::string& source) {
  PostToPage(base::BindOnce(
      [](scoped_refptr<WorkerMessagingProxy> proxy, ConsoleLevel level,
         std::string message, int line, std::string source) {
        if (proxy->object_)
          proxy->object_->AddConsoleMessage(level, message, line, source);
      },
      scoped_refptr<WorkerMessagingProxy>(this), level, message, line, source));
}

void WorkerMessagingProxy::SendLoadFailureToPage() {
  PostToPage(base::BindOnce(
      [](scoped_refptr<WorkerMessagingProxy> proxy) {
        if (proxy->object_ && !proxy->IsTerminated())
          proxy->object_->DidFailToLoad();
      },
      scoped_refptr<WorkerMessagingProxy>(this)));
}

void WorkerMessagingProxy::SendEvaluatedToPage(bool ok) {
  PostToPage(base::BindOnce(
      [](scoped_refptr<WorkerMessagingProxy> proxy, bool ok) {
        if (proxy->object_ && !proxy->IsTerminated())
          proxy->object_->DidEvaluateScript(ok);
      },
      scoped_refptr<WorkerMessagingProxy>(this), ok));
}

void WorkerMessagingProxy::SendCloseToPage() {
  PostToPage(base::BindOnce(&WorkerMessagingProxy::Terminate,
                            scoped_refptr<WorkerMessagingProxy>(this)));
}

void WorkerMessagingProxy::SendConnectToWorker(
    mojo::MessagePortDescriptor port) {
  WorkerThread* thread = thread_.get();
  if (!thread)
    return;
  PostToWorker(base::BindOnce(&WorkerThread::Connect, base::Unretained(thread),
                              std::move(port)));
}

void WorkerMessagingProxy::SendMessageToWorker(WorkerMessage message) {
  WorkerThread* thread = thread_.get();
  if (!thread)
    return;
  PostToWorker(base::BindOnce(&WorkerThread::DeliverMessage,
                              base::Unretained(thread), std::move(message)));
}

// --- WorkerThread -----------------------------------------------------------

struct WorkerThread::Timer {
  v8::Global<v8::Function> function;
  std::string code;
  std::vector<v8::Global<v8::Value>> arguments;
  int delay_ms = 0;
  bool repeat = false;
  uint64_t generation = 0;
};

struct WorkerThread::Module {
  GURL url;
  v8::Global<v8::Module> record;
  std::map<std::string, GURL> resolved;  // specifier -> URL
};

ResourceRequest WorkerThread::ScriptRequest(const GURL& url,
                                            RequestMode mode) const {
  ResourceRequest request;
  request.url = url;
  request.destination = RequestDestination::kScript;
  request.initiator = info_.origin;
  request.mode = mode;
  request.credentials = info_.credentials;
  return request;
}

WorkerThread::WorkerThread(scoped_refptr<WorkerMessagingProxy> proxy,
                           WorkerStartInfo info)
    : base::Thread(info.shared ? "SharedWorker" : "DedicatedWorker"),
      proxy_(std::move(proxy)),
      info_(std::move(info)),
      base_url_(info_.script_url) {}

WorkerThread::~WorkerThread() {
  Stop();
}

WorkerThread* WorkerThread::Current() {
  return g_current_worker;
}

namespace {

// A worker's loads, through its page's loader.
class WorkerResourceFetcher final : public ResourceFetcher {
 public:
  explicit WorkerResourceFetcher(WorkerMessagingProxy* proxy) : proxy_(proxy) {}
  std::unique_ptr<FetchHandle> Fetch(const ResourceRequest& request,
                                     FetchClient* client) override {
    return proxy_->Stream(request, client);
  }

 private:
  WorkerMessagingProxy* const proxy_;
};

}  // namespace

ResourceFetcher* WorkerThread::fetcher() {
  if (!fetcher_)
    fetcher_ = std::make_unique<WorkerResourceFetcher>(proxy_.get());
  return fetcher_.get();
}

void WorkerThread::AddScriptLoad(std::unique_ptr<ScriptLoad> load) {
  script_loads_.push_back(std::move(load));
}

std::unique_ptr<ScriptLoad> WorkerThread::TakeScriptLoad(ScriptLoad* load) {
  for (auto it = script_loads_.begin(); it != script_loads_.end(); ++it) {
    if (it->get() != load)
      continue;
    std::unique_ptr<ScriptLoad> taken = std::move(*it);
    script_loads_.erase(it);
    return taken;
  }
  return nullptr;
}

v8::Isolate* WorkerThread::isolate() const {
  return holder_ ? holder_->isolate() : nullptr;
}

v8::Local<v8::Context> WorkerThread::context() const {
  return context_.Get(isolate());
}

void WorkerThread::Init() {
  g_current_worker = this;
  ThreadScriptHost::SetCurrent(this);
  node::MultiIsolatePlatform* platform = MainThreadPlatform();
  CHECK_EQ(0, uv_loop_init(&loop_));
  pump_ = std::make_unique<gin::UvLoopPump>(&loop_);
  v8::Isolate* isolate = v8::Isolate::Allocate();
  platform->RegisterIsolate(isolate, &loop_);
  auto params = gin::IsolateHolder::getDefaultIsolateParams();
  // A worker's buffers count against the renderer's limit with its page's.
  if (v8::ArrayBuffer::Allocator* allocator = RendererArrayBufferAllocator())
    params->array_buffer_allocator = allocator;
  params->constraints.ConfigureDefaultsFromHeapSize(0, kMaxOldGenerationBytes);
  holder_ = std::make_unique<gin::IsolateHolder>(
      isolate, gin::IsolateHolder::kUseLocker, std::move(params));
  locker_ = std::make_unique<v8::Locker>(isolate);
  isolate_scope_ = std::make_unique<v8::Isolate::Scope>(isolate);
  isolate->AddNearHeapLimitCallback(&WorkerThread::NearHeapLimit, this);
  isolate->SetMicrotasksPolicy(v8::MicrotasksPolicy::kExplicit);
  isolate->SetPromiseRejectCallback(&WorkerThread::PromiseRejected);

  v8::HandleScope handle_scope(isolate);
  V8PerIsolateData& data = V8PerIsolateData::EnsureForWorker(isolate);
  const WrapperTypeInfo* global_type =
      info_.service_worker ? &kServiceWorkerGlobalScopeWrapperTypeInfo
      : info_.shared       ? &kSharedWorkerGlobalScopeWrapperTypeInfo
                           : &kDedicatedWorkerGlobalScopeWrapperTypeInfo;
  v8::Local<v8::FunctionTemplate> global_template =
      data.InterfaceTemplate(global_type);
  v8::Local<v8::Context> context =
      v8::Context::New(isolate, nullptr, global_template->InstanceTemplate());
  CHECK(!context.IsEmpty()) << "cannot make a worker's context";
  context_.Reset(isolate, context);
  v8::Context::Scope context_scope(context);
  DOMWrapperWorld* world = &data.MainWorld();
  script_state_ = std::make_unique<ScriptState>(context, world, nullptr);
  if (info_.service_worker)
    scope_ = ServiceWorkerGlobalScope::Create(this, info_.script_url, info_.scope);
  else if (info_.shared)
    scope_ = SharedWorkerGlobalScope::Create(this, info_.script_url, info_.name);
  else
    scope_ = DedicatedWorkerGlobalScope::Create(this, info_.script_url, info_.name);
  v8::Local<v8::Object> proxy = context->Global();
  v8::Local<v8::Object> global = proxy->GetPrototype().As<v8::Object>();
  global->SetAlignedPointerInInternalField(
      kWrapperTypeInfoField, const_cast<WrapperTypeInfo*>(global_type));
  global->SetAlignedPointerInInternalField(kWrapperObjectField, scope_.get());
  WrapperStore::Associate(isolate, scope_.get(), global_type, world, proxy);
  data.AddRoot(scope_.get());
  InstallConsole(context);
  InstallIndexedDB(context, &WorkerIDBBackend);
  InstallStreams(context);
  InstallWorkerXMLHttpRequest(context);
  proxy_->SetIsolate(isolate);
  task_runner()->PostTask(FROM_HERE, base::BindOnce(&WorkerThread::StartScript,
                                                    base::Unretained(this)));
}

void WorkerThread::AddChild(scoped_refptr<WorkerMessagingProxy> child) {
  children_.push_back(std::move(child));
}

void WorkerThread::CleanUp() {
  v8::Isolate* isolate = this->isolate();
  // Workers of this worker go first: their threads post to this one.
  for (auto& child : children_)
    child->TerminateAndJoin();
  children_.clear();
  proxy_->SetIsolate(nullptr);
  {
    v8::HandleScope handle_scope(isolate);
    v8::Local<v8::Context> context = this->context();
    v8::Context::Scope context_scope(context);
    // The embedder's environment goes while the context still works.
    if (observer_told_ && g_observer) {
      isolate->CancelTerminateExecution();
      g_observer->WillDestroyWorkerContext(context);
    }
    timers_.clear();
    // Loads in flight hold handles of the context: they go with it.
    std::vector<std::unique_ptr<ScriptLoad>> loads = std::move(script_loads_);
    loads.clear();
    modules_.clear();
    rejections_.clear();
    early_messages_.clear();
    early_connects_.clear();
    if (V8PerIsolateData* data = V8PerIsolateData::From(isolate))
      data->RemoveRoot(scope_.get());
    script_state_->DisposeContext();
  }
  context_.Reset();
  V8PerIsolateData::Dispose(isolate);
  scope_ = nullptr;
  script_state_.reset();
  isolate->RemoveNearHeapLimitCallback(&WorkerThread::NearHeapLimit, 0);
  isolate_scope_.reset();
  locker_.reset();
  MainThreadPlatform()->UnregisterIsolate(isolate);
  holder_.reset();
  pump_.reset();
  // The platform's last handles for the isolate close through the loop.
  while (uv_run(&loop_, UV_RUN_NOWAIT) != 0) {
  }
  uv_loop_close(&loop_);
  ThreadScriptHost::SetCurrent(nullptr);
  g_current_worker = nullptr;
  proxy_->ThreadEnded();
}

size_t WorkerThread::NearHeapLimit(void* data, size_t current, size_t) {
  auto* thread = static_cast<WorkerThread*>(data);
  // Room to unwind; the worker ends instead of the renderer.
  thread->isolate()->TerminateExecution();
  if (!thread->closing_) {
    thread->closing_ = true;
    thread->proxy_->SendErrorToPage("Uncaught RangeError: Out of memory",
                                    thread->info_.script_url.spec(), 0, 0);
    thread->proxy_->SendCloseToPage();
  }
  return current + (64u << 20);
}

void WorkerThread::PromiseRejected(v8::PromiseRejectMessage message) {
  WorkerThread* thread = WorkerThread::Current();
  if (!thread || !thread->holder_)
    return;
  v8::Isolate* isolate = thread->isolate();
  v8::Local<v8::Promise> promise = message.GetPromise();
  auto& list = thread->rejections_;
  if (message.GetEvent() == v8::kPromiseHandlerAddedAfterReject) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Rejection& r) {
                                return r.promise.Get(isolate) == promise;
                              }),
               list.end());
    return;
  }
  if (message.GetEvent() != v8::kPromiseRejectWithNoHandler)
    return;
  Rejection rejection;
  rejection.promise.Reset(isolate, promise);
  v8::Local<v8::Value> reason = message.GetValue();
  if (!reason.IsEmpty()) {
    rejection.reason.Reset(isolate, reason);
    rejection.message.Reset(isolate, v8::Exception::CreateMessage(isolate, reason));
  }
  list.push_back(std::move(rejection));
  if (!thread->rejections_check_posted_) {
    thread->rejections_check_posted_ = true;
    thread->task_runner()->PostTask(
        FROM_HERE, base::BindOnce(&WorkerThread::ReportUnhandledRejections,
                                  base::Unretained(thread)));
  }
}

void WorkerThread::ReportUnhandledRejections() {
  rejections_check_posted_ = false;
  std::vector<Rejection> list = std::move(rejections_);
  if (list.empty() || proxy_->IsTerminated())
    return;
  v8::Isolate* isolate = this->isolate();
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Context> context = this->context();
  v8::Context::Scope context_scope(context);
  for (Rejection& rejection : list) {
    std::string text = "Uncaught (in promise)";
    int line = 0;
    std::string source;
    if (!rejection.reason.IsEmpty()) {
      v8::Local<v8::Value> reason = rejection.reason.Get(isolate);
      v8::Local<v8::String> described;
      v8::TryCatch try_catch(isolate);
      if (reason->ToString(context).ToLocal(&described))
        text += " " + bindings::ToStdString(isolate, described);
    }
    if (!rejection.message.IsEmpty()) {
      v8::Local<v8::Message> message = rejection.message.Get(isolate);
      line = message->GetLineNumber(context).FromMaybe(0);
      source = bindings::ToStdString(isolate, message->GetScriptResourceName());
    }
    AddConsoleMessage(ConsoleLevel::kError, text, line, source);
  }
}

void WorkerThread::StartScript() {
  if (proxy_->IsTerminated())
    return;
  if (info_.service_worker && info_.module) {
    // The browser fetched the main module; its imports load from here.
    RunModuleScript(info_.script_url);
    return;
  }
  if (info_.service_worker) {
    FetchResult given;
    given.response.url = info_.script_url;
    given.body = info_.source;
    OnMainScriptLoaded(std::move(given));
    return;
  }
  if (info_.module) {
    RunModuleScript(info_.script_url);
    return;
  }
  proxy_->Load(ScriptRequest(info_.script_url, RequestMode::kSameOrigin), base::BindOnce(&WorkerThread::OnMainScriptLoaded,
                                       base::Unretained(this)));
}

void WorkerThread::OnMainScriptLoaded(FetchResult result) {
  if (proxy_->IsTerminated())
    return;
  if (result.net_error != net::OK ||
      (result.response.http_status_code &&
       (result.response.http_status_code < 200 ||
        result.response.http_status_code > 299))) {
    proxy_->SendLoadFailureToPage();
    Close();
    return;
  }
  if (result.response.url.is_valid())
    base_url_ = result.response.url;
  v8::Isolate* isolate = this->isolate();
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Context> context = this->context();
  v8::Context::Scope context_scope(context);
  if (g_observer) {
    observer_told_ = true;
    g_observer->WorkerScriptReadyForEvaluation(context);
  }
  const bool ran = RunClassicScript(result.body, info_.script_url, false);
  isolate->PerformMicrotaskCheckpoint();
  if (info_.service_worker)
    proxy_->SendEvaluatedToPage(ran);
  RunQueued();
}

void WorkerThread::RunQueued() {
  script_ran_ = true;
  std::vector<WorkerMessage> queued = std::move(early_messages_);
  for (WorkerMessage& message : queued)
    DispatchMessage(std::move(message));
  std::vector<mojo::MessagePortDescriptor> connects = std::move(early_connects_);
  for (mojo::MessagePortDescriptor& port : connects)
    DispatchConnect(std::move(port));
}

void WorkerThread::Connect(mojo::MessagePortDescriptor port) {
  if (closing_ || proxy_->IsTerminated())
    return;
  if (!script_ran_) {
    early_connects_.push_back(std::move(port));
    return;
  }
  DispatchConnect(std::move(port));
}

void WorkerThread::DispatchConnect(mojo::MessagePortDescriptor port) {
  if (closing_ || proxy_->IsTerminated())
    return;
  v8::Isolate* isolate = this->isolate();
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Context> context = this->context();
  v8::Context::Scope context_scope(context);
  MessageEventInit init;
  init.ports.push_back(MessagePort::Create(std::move(port)));
  scoped_refptr<MessageEvent> event =
      MessageEvent::Create("connect", std::move(init));
  event->SetTrusted(true);
  event->data().Set(isolate, script_state_->world(),
                    bindings::V8String(isolate, ""));
  scope_->DispatchEvent(*event);
  isolate->PerformMicrotaskCheckpoint();
}

bool WorkerThread::RunClassicScript(const std::string& source, const GURL& url,
                                    bool rethrow) {
  v8::Isolate* isolate = this->isolate();
  v8::Local<v8::Context> context = this->context();
  v8::TryCatch try_catch(isolate);
  v8::ScriptOrigin origin(isolate, bindings::V8String(isolate, url.spec()));
  v8::ScriptCompiler::Source script_source(bindings::V8String(isolate, source),
                                           origin);
  v8::Local<v8::Script> script;
  v8::Local<v8::Value> result;
  if (v8::ScriptCompiler::Compile(context, &script_source).ToLocal(&script) &&
      script->Run(context).ToLocal(&result))
    return true;
  if (try_catch.HasCaught() && !try_catch.HasTerminated()) {
    if (rethrow)
      try_catch.ReThrow();
    else
      ReportException(context, try_catch.Exception(), try_catch.Message());
  } else if (rethrow && try_catch.HasTerminated()) {
    try_catch.ReThrow();
  }
  return false;
}

bool WorkerThread::ImportScripts(const std::vector<GURL>& urls) {
  v8::Isolate* isolate = this->isolate();
  for (const GURL& url : urls) {
    FetchResult result =
        proxy_->LoadAndWait(ScriptRequest(url, RequestMode::kNoCors));
    if (proxy_->IsTerminated()) {
      isolate->TerminateExecution();
      return false;
    }
    if (result.net_error != net::OK ||
        (result.response.http_status_code &&
         (result.response.http_status_code < 200 ||
          result.response.http_status_code > 299))) {
      bindings::ThrowDOMException(
          isolate, DOMExceptionCode::kNetworkError,
          "Failed to execute 'importScripts' on 'WorkerGlobalScope': The "
          "script at '" + url.spec() + "' failed to load.");
      return false;
    }
    if (!result.response.mime_type.empty() &&
        !IsJavaScriptMimeType(result.response.mime_type)) {
      bindings::ThrowDOMException(
          isolate, DOMExceptionCode::kNetworkError,
          "Failed to execute 'importScripts' on 'WorkerGlobalScope': The "
          "script at '" + url.spec() + "' failed to load: its MIME type ('" +
              result.response.mime_type + "') is not executable.");
      return false;
    }
    if (!RunClassicScript(result.body, url, true))
      return false;
  }
  return true;
}

// Modules: the whole graph is loaded (each module waiting for its bytes;
// the worker has nothing else to do meanwhile), then linked and run.
WorkerThread::Module* WorkerThread::ModuleFor(v8::Local<v8::Module> record) {
  v8::Isolate* isolate = this->isolate();
  for (auto& [url, module] : modules_) {
    if (module->record.Get(isolate) == record)
      return module.get();
  }
  return nullptr;
}

v8::MaybeLocal<v8::Module> WorkerThread::LoadModuleGraph(const GURL& url,
                                                         std::string* error) {
  v8::Isolate* isolate = this->isolate();
  v8::EscapableHandleScope scope(isolate);
  if (auto it = modules_.find(url.spec()); it != modules_.end())
    return scope.Escape(it->second->record.Get(isolate));
  if (modules_.size() >= Modulator::kMaxModulesPerGraph) {
    *error = "Failed to load module script: too many modules.";
    return v8::MaybeLocal<v8::Module>();
  }
  FetchResult result;
  if (info_.service_worker && url == info_.script_url) {
    result.response.url = url;
    result.response.mime_type = "text/javascript";
    result.body = info_.source;
  } else {
    result = proxy_->LoadAndWait(ScriptRequest(url, RequestMode::kCors));
  }
  if (proxy_->IsTerminated())
    return v8::MaybeLocal<v8::Module>();
  if (result.net_error != net::OK ||
      (result.response.http_status_code &&
       (result.response.http_status_code < 200 ||
        result.response.http_status_code > 299))) {
    *error = "Failed to fetch module script: " + url.spec();
    return v8::MaybeLocal<v8::Module>();
  }
  if (!IsJavaScriptMimeType(result.response.mime_type)) {
    *error =
        "Failed to load module script: Expected a JavaScript module script "
        "but the server responded with a MIME type of \"" +
        result.response.mime_type + "\".";
    return v8::MaybeLocal<v8::Module>();
  }
  GURL base = result.response.url.is_valid() ? result.response.url : url;
  v8::ScriptOrigin origin(isolate, bindings::V8String(isolate, url.spec()), 0,
                          0, false, -1, v8::Local<v8::Value>(), false, false,
                          true);
  v8::ScriptCompiler::Source source(bindings::V8String(isolate, result.body),
                                    origin);
  v8::Local<v8::Module> record;
  if (!v8::ScriptCompiler::CompileModule(isolate, &source).ToLocal(&record))
    return v8::MaybeLocal<v8::Module>();
  auto module = std::make_unique<Module>();
  module->url = url;
  module->record.Reset(isolate, record);
  Module* raw = module.get();
  modules_[url.spec()] = std::move(module);
  v8::Local<v8::Context> context = this->context();
  v8::Local<v8::FixedArray> requests = record->GetModuleRequests();
  for (int i = 0; i < requests->Length(); ++i) {
    v8::Local<v8::ModuleRequest> request_item =
        requests->Get(context, i).As<v8::ModuleRequest>();
    std::string specifier =
        bindings::ToStdString(isolate, request_item->GetSpecifier());
    std::string resolve_error;
    GURL resolved = Modulator::Resolve(specifier, base, &resolve_error);
    if (!resolved.is_valid()) {
      bindings::ThrowTypeError(isolate, resolve_error);
      return v8::MaybeLocal<v8::Module>();
    }
    raw->resolved[specifier] = resolved;
    v8::Local<v8::Module> dependency;
    if (!LoadModuleGraph(resolved, error).ToLocal(&dependency))
      return v8::MaybeLocal<v8::Module>();
  }
  return scope.Escape(record);
}

namespace {

v8::MaybeLocal<v8::Module> ResolveWorkerModule(
    v8::Local<v8::Context> context, v8::Local<v8::String> specifier,
    v8::Local<v8::FixedArray>, v8::Local<v8::Module> referrer) {
  WorkerThread* thread = WorkerThread::Current();
  v8::Isolate* isolate = context->GetIsolate();
  WorkerThread::Module* module = thread ? thread->ModuleFor(referrer) : nullptr;
  std::string text = bindings::ToStdString(isolate, specifier);
  std::string error;
  if (module) {
    auto it = module->resolved.find(text);
    if (it != module->resolved.end())
      return thread->LoadModuleGraph(it->second, &error);
  }
  bindings::ThrowTypeError(isolate, "Failed to resolve module specifier \"" +
                                        text + "\".");
  return v8::MaybeLocal<v8::Module>();
}

// Links and runs a loaded graph; the module's namespace, or empty with the
// exception pending.
v8::MaybeLocal<v8::Value> EvaluateWorkerModule(v8::Local<v8::Context> context,
                                               v8::Local<v8::Module> record) {
  if (!record->InstantiateModule(context, ResolveWorkerModule).FromMaybe(false))
    return v8::MaybeLocal<v8::Value>();
  return record->Evaluate(context);
}

v8::MaybeLocal<v8::Promise> ImportInWorker(
    v8::Local<v8::Context> context, v8::Local<v8::Data>,
    v8::Local<v8::Value> resource_name, v8::Local<v8::String> specifier,
    v8::Local<v8::FixedArray>) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::EscapableHandleScope scope(isolate);
  v8::Local<v8::Promise::Resolver> resolver;
  if (!v8::Promise::Resolver::New(context).ToLocal(&resolver))
    return v8::MaybeLocal<v8::Promise>();
  WorkerThread* thread = WorkerThread::Current();
  GURL base = thread ? thread->BaseURL() : GURL();
  if (resource_name->IsString()) {
    GURL referrer(bindings::ToStdString(isolate, resource_name));
    if (referrer.is_valid())
      base = referrer;
  }
  std::string error;
  GURL url = Modulator::Resolve(bindings::ToStdString(isolate, specifier),
                                base, &error);
  v8::TryCatch try_catch(isolate);
  v8::Local<v8::Module> record;
  v8::Local<v8::Value> evaluation;
  if (!url.is_valid()) {
    resolver->Reject(context, v8::Exception::TypeError(
                                  bindings::V8String(isolate, error)))
        .Check();
  } else if (!thread || !thread->LoadModuleGraph(url, &error).ToLocal(&record) ||
             !EvaluateWorkerModule(context, record).ToLocal(&evaluation)) {
    if (try_catch.HasTerminated())
      return v8::MaybeLocal<v8::Promise>();
    v8::Local<v8::Value> reason =
        try_catch.HasCaught()
            ? try_catch.Exception()
            : v8::Exception::TypeError(bindings::V8String(
                  isolate, error.empty() ? "Failed to fetch dynamically "
                                           "imported module: " + url.spec()
                                         : error));
    try_catch.Reset();
    resolver->Reject(context, reason).Check();
  } else {
    v8::Local<v8::Value> ns = record->GetModuleNamespace();
    if (evaluation->IsPromise()) {
      // Settles with the namespace once a top-level await is done.
      v8::Local<v8::Promise> done = evaluation.As<v8::Promise>();
      v8::Local<v8::Function> on_done;
      v8::Local<v8::Promise> chained;
      if (v8::Function::New(
              context,
              [](const v8::FunctionCallbackInfo<v8::Value>& info) {
                info.GetReturnValue().Set(info.Data());
              },
              ns)
              .ToLocal(&on_done) &&
          done->Then(context, on_done).ToLocal(&chained)) {
        resolver->Resolve(context, chained).Check();
      }
    } else {
      resolver->Resolve(context, ns).Check();
    }
  }
  return scope.Escape(resolver->GetPromise());
}

// import.meta.url: the module's own URL.
void InitializeWorkerImportMeta(v8::Local<v8::Context> context,
                                v8::Local<v8::Module> module,
                                v8::Local<v8::Object> meta) {
  WorkerThread* thread = WorkerThread::Current();
  WorkerThread::Module* record = thread ? thread->ModuleFor(module) : nullptr;
  if (!record)
    return;
  v8::Isolate* isolate = context->GetIsolate();
  meta->CreateDataProperty(context, bindings::V8AtomicString(isolate, "url"),
                           bindings::V8String(isolate, record->url.spec()))
      .Check();
}

}  // namespace

void WorkerThread::RunModuleScript(const GURL& url) {
  v8::Isolate* isolate = this->isolate();
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Context> context = this->context();
  v8::Context::Scope context_scope(context);
  isolate->SetHostImportModuleDynamicallyCallback(ImportInWorker);
  isolate->SetHostInitializeImportMetaObjectCallback(InitializeWorkerImportMeta);
  if (g_observer) {
    observer_told_ = true;
    g_observer->WorkerScriptReadyForEvaluation(context);
  }
  v8::TryCatch try_catch(isolate);
  std::string error;
  v8::Local<v8::Module> record;
  v8::Local<v8::Value> evaluation;
  bool ran = false;
  if (!LoadModuleGraph(url, &error).ToLocal(&record)) {
    if (proxy_->IsTerminated())
      return;
    if (!try_catch.HasCaught() && info_.service_worker) {
      AddConsoleMessage(ConsoleLevel::kError, error, 0, url.spec());
    } else if (!try_catch.HasCaught()) {
      // Nothing ran: the page hears of it as of a script that never came.
      AddConsoleMessage(ConsoleLevel::kError, error, 0, url.spec());
      proxy_->SendLoadFailureToPage();
      Close();
      return;
    }
    ReportException(context, try_catch.Exception(), try_catch.Message());
  } else if (!EvaluateWorkerModule(context, record).ToLocal(&evaluation)) {
    if (try_catch.HasCaught() && !try_catch.HasTerminated())
      ReportException(context, try_catch.Exception(), try_catch.Message());
  } else if (evaluation->IsPromise()) {
    isolate->PerformMicrotaskCheckpoint();
    v8::Local<v8::Promise> promise = evaluation.As<v8::Promise>();
    ran = promise->State() != v8::Promise::kRejected;
    if (!ran) {
      v8::Local<v8::Message> message =
          v8::Exception::CreateMessage(isolate, promise->Result());
      ReportException(context, promise->Result(), message);
    }
  } else {
    ran = true;
  }
  isolate->PerformMicrotaskCheckpoint();
  if (info_.service_worker)
    proxy_->SendEvaluatedToPage(ran);
  RunQueued();
}

void WorkerThread::DeliverMessage(WorkerMessage message) {
  if (closing_ || proxy_->IsTerminated())
    return;
  if (!script_ran_) {
    early_messages_.push_back(std::move(message));
    return;
  }
  DispatchMessage(std::move(message));
}

void WorkerThread::DispatchMessage(WorkerMessage message) {
  if (closing_ || proxy_->IsTerminated())
    return;
  v8::Isolate* isolate = this->isolate();
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Context> context = this->context();
  v8::Context::Scope context_scope(context);
  scope_->DispatchEvent(
      *CreateWorkerMessageEvent(isolate, script_state_->world(), message));
  isolate->PerformMicrotaskCheckpoint();
}

void WorkerThread::Close() {
  if (closing_)
    return;
  closing_ = true;
  timers_.clear();
  proxy_->SendCloseToPage();
}

int WorkerThread::SetTimer(v8::Local<v8::Value> handler, int delay_ms,
                           std::vector<v8::Local<v8::Value>> arguments,
                           bool repeat) {
  v8::Isolate* isolate = this->isolate();
  auto timer = std::make_unique<Timer>();
  if (handler->IsFunction()) {
    timer->function.Reset(isolate, handler.As<v8::Function>());
    for (v8::Local<v8::Value> argument : arguments)
      timer->arguments.emplace_back(isolate, argument);
  } else {
    timer->code = bindings::ToStdString(isolate, handler);
  }
  timer->delay_ms = std::max(0, delay_ms);
  timer->repeat = repeat;
  timer->generation = ++timer_generation_;
  const int id = next_timer_id_++;
  const uint64_t generation = timer->generation;
  const int delay = timer->delay_ms;
  timers_[id] = std::move(timer);
  if (!closing_) {
    task_runner()->PostDelayedTask(
        FROM_HERE,
        base::BindOnce(&WorkerThread::FireTimer, base::Unretained(this), id,
                       generation),
        base::Milliseconds(delay));
  }
  return id;
}

void WorkerThread::ClearTimer(int id) {
  timers_.erase(id);
}

void WorkerThread::FireTimer(int id, uint64_t generation) {
  auto it = timers_.find(id);
  if (it == timers_.end() || it->second->generation != generation ||
      closing_ || proxy_->IsTerminated())
    return;
  Timer* timer = it->second.get();
  v8::Isolate* isolate = this->isolate();
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Context> context = this->context();
  v8::Context::Scope context_scope(context);
  if (timer->repeat) {
    timer->generation = ++timer_generation_;
    task_runner()->PostDelayedTask(
        FROM_HERE,
        base::BindOnce(&WorkerThread::FireTimer, base::Unretained(this), id,
                       timer->generation),
        base::Milliseconds(std::max(1, timer->delay_ms)));
  }
  v8::Local<v8::Function> function;
  std::vector<v8::Local<v8::Value>> arguments;
  std::string code;
  if (!timer->function.IsEmpty()) {
    function = timer->function.Get(isolate);
    for (auto& argument : timer->arguments)
      arguments.push_back(argument.Get(isolate));
  } else {
    code = timer->code;
  }
  if (!timer->repeat)
    timers_.erase(it);
  if (!function.IsEmpty()) {
    bindings::InvokeAndReport(context, function, context->Global(),
                              static_cast<int>(arguments.size()),
                              arguments.data());
  } else {
    RunClassicScript(code, base_url_, false);
  }
  isolate->PerformMicrotaskCheckpoint();
}

void WorkerThread::ReportException(v8::Local<v8::Context> context,
                                   v8::Local<v8::Value> exception,
                                   v8::Local<v8::Message> message) {
  v8::Isolate* isolate = this->isolate();
  v8::HandleScope scope(isolate);
  std::string text = "Uncaught";
  unsigned line = 0, column = 0;
  std::string source;
  if (const WrapperTypeInfo* type = WrapperStore::TypeOf(exception);
      type == &kDOMExceptionWrapperTypeInfo) {
    auto* dom_exception = static_cast<DOMException*>(
        WrapperStore::ToScriptWrappable(exception, type));
    text = "Uncaught " + dom_exception->name() + ": " + dom_exception->message();
  } else if (!message.IsEmpty()) {
    text = bindings::ToStdString(isolate, message->Get());
  }
  if (!message.IsEmpty()) {
    line = static_cast<unsigned>(message->GetLineNumber(context).FromMaybe(0));
    column =
        static_cast<unsigned>(message->GetStartColumn(context).FromMaybe(0) + 1);
    source = bindings::ToStdString(isolate, message->GetScriptResourceName());
  }
  bool canceled = false;
  if (!reporting_exception_ && scope_) {
    // First the worker's own error event; what it leaves goes to the
    // Worker object at the page, and to the console.
    reporting_exception_ = true;
    ErrorEventInit init;
    init.cancelable = true;
    init.message = text;
    init.filename = source;
    init.lineno = line;
    init.colno = column;
    scoped_refptr<ErrorEvent> event = ErrorEvent::Create("error", init);
    event->SetTrusted(true);
    event->error().Set(isolate, script_state_->world(), exception);
    canceled = !scope_->DispatchEvent(*event);
    reporting_exception_ = false;
  }
  if (canceled)
    return;
  proxy_->SendConsoleMessageToPage(ConsoleLevel::kError, text,
                                   static_cast<int>(line), source);
  proxy_->SendErrorToPage(text, source, line, column);
}

void WorkerThread::AddConsoleMessage(ConsoleLevel level,
                                     const std::string& message, int line,
                                     const std::string& source) {
  proxy_->SendConsoleMessageToPage(level, message, line, source);
}

GURL WorkerThread::BaseURL() const {
  return base_url_;
}

}  // namespace blink
