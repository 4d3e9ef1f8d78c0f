#ifndef BLINK_RENDERER_CORE_WORKERS_WORKER_THREAD_H_
#define BLINK_RENDERER_CORE_WORKERS_WORKER_THREAD_H_

#include <map>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "base/memory/ref_counted.h"
#include "base/memory/scoped_refptr.h"
#include "base/task/single_thread_task_runner.h"
#include "base/time/time.h"
#include "base/threading/thread.h"
#include "blink/renderer/bindings/core/thread_script_host.h"
#include "blink/renderer/core/workers/worker_message.h"
#include "blink/renderer/platform/loader/fetch/resource_fetcher.h"
#include "url/gurl.h"
#include "url/origin.h"
#include "uv.h"
#include "v8.h"

namespace gin {
class IsolateHolder;
class UvLoopPump;
}  // namespace gin

namespace blink {

class IDBBackend;
class ScriptLoad;

class WorkerGlobalScope;
class WorkerThread;

struct WorkerStartInfo {
  // A shared worker's scope takes connections instead of messages.
  bool shared = false;
  GURL script_url;
  std::string name;
  bool module = false;
  CredentialsMode credentials = CredentialsMode::kSameOrigin;
  // The page's: a worker runs in its owner's origin.
  url::Origin origin;
  bool secure_context = false;
  // The owner page's own user agent; empty: the process's.
  std::string user_agent;
  // A service worker's version: its script comes with it (as the browser
  // fetched it), and its scope from its registration.
  bool service_worker = false;
  std::string source;
  GURL scope;
};

// The page's side of a worker, on the page's thread.
class WorkerObjectHost {
 public:
  virtual void DidReceiveMessage(WorkerMessage message) = 0;
  virtual void DidReceiveError(const std::string& message,
                               const std::string& filename, unsigned lineno,
                               unsigned colno) = 0;
  virtual void DidFailToLoad() = 0;
  // A service worker's script ran (`ok`: without throwing).
  virtual void DidEvaluateScript(bool ok) {}
  virtual void AddConsoleMessage(ConsoleLevel level, const std::string& message,
                                 int line, const std::string& source) = 0;
  // Loads for the worker through a page's loader; `reply` runs once.
  virtual void LoadForWorker(const ResourceRequest& request,
                             base::OnceCallback<void(FetchResult)> reply) = 0;
  // Streams a load for the worker through a page's loader, as
  // ResourceFetcher::Fetch does; the handle cancels it.
  virtual std::unique_ptr<FetchHandle> StreamForWorker(
      const ResourceRequest& request, FetchClient* client) = 0;
  // The worker's thread is gone.
  virtual void DidEnd() = 0;
  // IndexedDB of the worker (through the owner's); null: none.
  virtual IDBBackend* GetIndexedDB() { return nullptr; }

 protected:
  virtual ~WorkerObjectHost() = default;
};

// Loads made for a worker through a page's fetcher, cancelled with this.
class WorkerLoads {
 public:
  WorkerLoads();
  WorkerLoads(const WorkerLoads&) = delete;
  WorkerLoads& operator=(const WorkerLoads&) = delete;
  ~WorkerLoads();
  // http(s), file: and data: URLs only; `fetcher` null fails the load.
  void Load(ResourceFetcher* fetcher, const ResourceRequest& request,
            base::OnceCallback<void(FetchResult)> reply);
  // The same URLs, the body handed over as it arrives.
  static std::unique_ptr<FetchHandle> Stream(ResourceFetcher* fetcher,
                                             const ResourceRequest& request,
                                             FetchClient* client);
  void CancelAll() { loads_.clear(); }

 private:
  std::vector<std::unique_ptr<BufferedResourceLoader>> loads_;
};

// What a page and one of its workers share, reachable from both threads.
// The page's side (the Worker object) lives on the page's thread; the
// worker's thread, its isolate and global scope on their own. Everything
// either side asks of the other goes as a task to the other's thread.
class WorkerMessagingProxy
    : public base::RefCountedThreadSafe<WorkerMessagingProxy> {
 public:
  // Page thread. `object` hears of the worker until it says it is gone.
  WorkerMessagingProxy(WorkerObjectHost* object, WorkerStartInfo info);

  // Page thread: starts the worker's thread; false when no thread could
  // be made.
  bool Start();
  // Page thread: ends the worker (script that runs is stopped where it
  // is); later calls do nothing.
  void Terminate();
  void ObjectGone() { object_ = nullptr; }
  // Page thread: the worker's object, null once it went.
  WorkerObjectHost* object() const { return object_; }
  // The owner's thread (a parent worker's, as it ends): ends the worker
  // and waits for its thread.
  void TerminateAndJoin();

  // Either thread.
  bool IsTerminated();
  void PostToWorker(base::OnceClosure task);
  void PostToPage(base::OnceClosure task);

  // Worker thread: its isolate, so that the page can stop its script.
  void SetIsolate(v8::Isolate* isolate);
  // Worker thread, as it ends: the page's thread joins it.
  void ThreadEnded();

  // Worker thread: loads through the page's loader. The callback runs on
  // the worker thread (not at all once the worker has ended).
  void Load(const ResourceRequest& request,
            base::OnceCallback<void(FetchResult)> callback);
  // Worker thread: the same, waiting; ERR_ABORTED when the worker is
  // terminated meanwhile.
  FetchResult LoadAndWait(const ResourceRequest& request);
  // Worker thread: the same, given up after `timeout` (the load is then
  // cancelled, and `timed_out` set).
  FetchResult LoadAndWait(const ResourceRequest& request,
                          base::TimeDelta timeout, bool* timed_out);
  // Worker thread: streams a load through the page's loader; `client`
  // hears of it on the worker thread, in a fetcher client's order, until
  // the handle goes.
  std::unique_ptr<FetchHandle> Stream(const ResourceRequest& request,
                                      FetchClient* client);

  // Worker thread -> page.
  void SendMessageToPage(WorkerMessage message);
  void SendErrorToPage(const std::string& message, const std::string& filename,
                       unsigned lineno, unsigned colno);
  void SendConsoleMessageToPage(ConsoleLevel level, const std::string& message,
                                int line, const std::string& source);
  // The main script could not be loaded: a plain error event at the page.
  void SendLoadFailureToPage();
  void SendEvaluatedToPage(bool ok);
  // self.close(): the page's side ends the worker.
  void SendCloseToPage();

  // Page -> worker thread.
  void SendMessageToWorker(WorkerMessage message);
  // A shared worker's new connection ("connect" with the port).
  void SendConnectToWorker(mojo::MessagePortDescriptor port);

 private:
  friend class base::RefCountedThreadSafe<WorkerMessagingProxy>;
  ~WorkerMessagingProxy();

  // Page thread.
  void LoadOnPage(ResourceRequest request,
                  base::OnceCallback<void(FetchResult)> reply);
  class StreamedLoad;
  class WaitedLoad;
  void StreamOnPage(ResourceRequest request,
                    scoped_refptr<StreamedLoad> load);
  void ReapThread();

  // Page thread only.
  WorkerObjectHost* object_;
  const WorkerStartInfo info_;
  std::unique_ptr<WorkerThread> thread_;
  const scoped_refptr<base::SingleThreadTaskRunner> page_runner_;

  std::mutex lock_;
  std::condition_variable loads_done_;  // With lock_.
  scoped_refptr<base::SingleThreadTaskRunner> worker_runner_;  // lock_.
  v8::Isolate* isolate_ = nullptr;  // lock_.
  bool terminated_ = false;         // lock_.
};

// The thread of one dedicated worker with its isolate, its one context
// (global: a DedicatedWorkerGlobalScope), the platform's loop for the
// isolate and the worker's timers. Made and ended by its proxy.
class WorkerThread final : public base::Thread, public ThreadScriptHost {
 public:
  WorkerThread(scoped_refptr<WorkerMessagingProxy> proxy, WorkerStartInfo info);
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  ~WorkerThread() override;

  // The calling thread's worker, or null.
  static WorkerThread* Current();

  // Worker thread.
  v8::Isolate* isolate() const;
  v8::Local<v8::Context> context() const;
  WorkerGlobalScope* global_scope() const { return scope_.get(); }
  WorkerMessagingProxy* proxy() const { return proxy_.get(); }
  const WorkerStartInfo& info() const { return info_; }
  bool closing() const { return closing_; }

  void DeliverMessage(WorkerMessage message);
  // A worker this worker made: ended with it.
  void AddChild(scoped_refptr<WorkerMessagingProxy> child);
  void Connect(mojo::MessagePortDescriptor port);
  void Close();
  // The fetcher of the worker's own loads (fetch()): bodies stream from
  // the page's loader.
  ResourceFetcher* fetcher();
  // Loads the worker's script started, ended (cancelled) with it.
  void AddScriptLoad(std::unique_ptr<ScriptLoad> load);
  std::unique_ptr<ScriptLoad> TakeScriptLoad(ScriptLoad* load);

  // importScripts(): loads and runs each in turn; false with the exception
  // pending when one fails.
  bool ImportScripts(const std::vector<GURL>& urls);

  // Timers: setTimeout / setInterval with a function (and its arguments)
  // or a string of code.
  int SetTimer(v8::Local<v8::Value> handler, int delay_ms,
               std::vector<v8::Local<v8::Value>> arguments, bool repeat);
  void ClearTimer(int id);

  // ThreadScriptHost
  void ReportException(v8::Local<v8::Context> context,
                       v8::Local<v8::Value> exception,
                       v8::Local<v8::Message> message) override;
  void AddConsoleMessage(ConsoleLevel level, const std::string& message,
                         int line, const std::string& source) override;
  GURL BaseURL() const override;

  // Module scripts of this worker (static and dynamic import).
  struct Module;
  Module* ModuleFor(v8::Local<v8::Module> record);
  v8::MaybeLocal<v8::Module> LoadModuleGraph(const GURL& url,
                                             std::string* error);

 protected:
  // base::Thread
  void Init() override;
  void CleanUp() override;

 private:
  struct Timer;

  ResourceRequest ScriptRequest(const GURL& url, RequestMode mode) const;
  void StartScript();
  void OnMainScriptLoaded(FetchResult result);
  // Runs classic script source; what it throws is reported.
  bool RunClassicScript(const std::string& source, const GURL& url,
                        bool rethrow);
  void RunModuleScript(const GURL& url);
  void FireTimer(int id, uint64_t generation);
  void DispatchMessage(WorkerMessage message);
  static size_t NearHeapLimit(void* data, size_t current, size_t initial);
  // Rejections nobody handled by the end of the task go to the console.
  static void PromiseRejected(v8::PromiseRejectMessage message);
  void ReportUnhandledRejections();
  struct Rejection {
    v8::Global<v8::Promise> promise;
    v8::Global<v8::Value> reason;
    v8::Global<v8::Message> message;
  };
  std::vector<Rejection> rejections_;
  bool rejections_check_posted_ = false;

  const scoped_refptr<WorkerMessagingProxy> proxy_;
  const WorkerStartInfo info_;
  GURL base_url_;

  uv_loop_t loop_;
  std::unique_ptr<gin::UvLoopPump> pump_;
  std::unique_ptr<gin::IsolateHolder> holder_;
  std::unique_ptr<v8::Locker> locker_;
  std::unique_ptr<v8::Isolate::Scope> isolate_scope_;
  v8::Global<v8::Context> context_;
  std::unique_ptr<class ScriptState> script_state_;
  scoped_refptr<WorkerGlobalScope> scope_;

  bool script_ran_ = false;
  bool closing_ = false;
  bool reporting_exception_ = false;
  bool observer_told_ = false;
  std::vector<WorkerMessage> early_messages_;
  std::vector<mojo::MessagePortDescriptor> early_connects_;
  void DispatchConnect(mojo::MessagePortDescriptor port);
  void RunQueued();

  int next_timer_id_ = 1;
  uint64_t timer_generation_ = 0;
  std::map<int, std::unique_ptr<Timer>> timers_;

  std::map<std::string, std::unique_ptr<Module>> modules_;
  std::vector<scoped_refptr<WorkerMessagingProxy>> children_;
  std::unique_ptr<ResourceFetcher> fetcher_;
  std::vector<std::unique_ptr<ScriptLoad>> script_loads_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_WORKERS_WORKER_THREAD_H_
