#ifndef BLINK_RENDERER_CORE_WORKERS_DEDICATED_WORKER_H_
#define BLINK_RENDERER_CORE_WORKERS_DEDICATED_WORKER_H_

#include <memory>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/events/event_target.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/workers/worker_message.h"
#include "blink/renderer/core/workers/worker_thread.h"
#include "blink/renderer/platform/loader/fetch/resource_fetcher.h"

namespace blink {

class ExceptionState;
class LocalDOMWindow;
class WindowHold;

struct WorkerOptions {
  std::string type = "classic";
  std::string name;
  std::string credentials = "same-origin";
};

// The page's Worker object: it starts the worker's thread, carries
// messages both ways and hears of the worker's errors. It stays alive for
// script while the worker runs; the window's going ends the worker.
class DedicatedWorker final : public EventTarget, public WorkerObjectHost {
 public:
  // Resolves `url` against the window's document; a URL of another origin
  // throws SecurityError, one that does not parse SyntaxError.
  static scoped_refptr<DedicatedWorker> Create(LocalDOMWindow* window,
                                               const std::string& url,
                                               const WorkerOptions& options,
                                               ExceptionState& es);
  // A worker made by a worker (on `parent`'s thread): of its origin, and
  // loading through it.
  static scoped_refptr<DedicatedWorker> CreateNested(
      WorkerThread* parent, const std::string& url,
      const WorkerOptions& options, ExceptionState& es);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  // The script URL of a worker the window makes: resolved, of the
  // window's origin; invalid (with `es` set) otherwise.
  static GURL ResolveScriptURL(LocalDOMWindow* window, const std::string& url,
                               ExceptionState& es);
  static bool CheckScriptURL(const GURL& script_url, const std::string& url,
                             const url::Origin& origin, bool owner_is_file,
                             ExceptionState& es);
  static WorkerStartInfo StartInfo(LocalDOMWindow* window,
                                   const GURL& script_url,
                                   const WorkerOptions& options);

  void PostMessage(WorkerMessage message);
  void terminate();

  // WorkerObjectHost
  void DidReceiveMessage(WorkerMessage message) override;
  void DidReceiveError(const std::string& message, const std::string& filename,
                       unsigned lineno, unsigned colno) override;
  void DidFailToLoad() override;
  IDBBackend* GetIndexedDB() override;
  void AddConsoleMessage(ConsoleLevel level, const std::string& message,
                         int line, const std::string& source) override;
  std::unique_ptr<FetchHandle> StreamForWorker(const ResourceRequest& request,
                                               FetchClient* client) override;
  void LoadForWorker(const ResourceRequest& request,
                     base::OnceCallback<void(FetchResult)> reply) override;
  void DidEnd() override;

  void WindowGone();

 private:
  DedicatedWorker(LocalDOMWindow* window, WorkerThread* parent);
  ~DedicatedWorker() override;
  void SetKeptAlive(bool kept);
  // Events from the worker come in tasks of their own.
  void RunMicrotasks();

  LocalDOMWindow* window_;
  // Set for a worker's own worker.
  WorkerThread* parent_;
  WindowHold* guard_ = nullptr;
  scoped_refptr<WorkerMessagingProxy> proxy_;
  WorkerLoads loads_;
  bool kept_alive_ = false;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_WORKERS_DEDICATED_WORKER_H_
