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

struct WorkerOptions {
  std::string type = "classic";
  std::string name;
  std::string credentials = "same-origin";
};

// The page's Worker object: it starts the worker's thread, carries
// messages both ways and hears of the worker's errors. It stays alive for
// script while the worker runs; the window's going ends the worker.
class DedicatedWorker final : public EventTarget {
 public:
  // Resolves `url` against the window's document; a URL of another origin
  // throws SecurityError, one that does not parse SyntaxError.
  static scoped_refptr<DedicatedWorker> Create(LocalDOMWindow* window,
                                               const std::string& url,
                                               const WorkerOptions& options,
                                               ExceptionState& es);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  void PostMessage(WorkerMessage message);
  void terminate();

  // From the worker, on the page's thread.
  void DidReceiveMessage(WorkerMessage message);
  void DidReceiveError(const std::string& message, const std::string& filename,
                       unsigned lineno, unsigned colno);
  void DidFailToLoad();
  void AddConsoleMessage(ConsoleLevel level, const std::string& message,
                         int line, const std::string& source);
  void LoadForWorker(const ResourceRequest& request,
                     base::OnceCallback<void(FetchResult)> reply);
  // The worker's thread is gone.
  void DidEnd();
  void WindowGone();

 private:
  class WindowGuard;
  explicit DedicatedWorker(LocalDOMWindow* window);
  ~DedicatedWorker() override;
  void SetKeptAlive(bool kept);
  // Events from the worker come in tasks of their own.
  void RunMicrotasks();

  LocalDOMWindow* window_;
  WindowGuard* guard_ = nullptr;
  scoped_refptr<WorkerMessagingProxy> proxy_;
  std::vector<std::unique_ptr<BufferedResourceLoader>> loads_;
  bool kept_alive_ = false;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_WORKERS_DEDICATED_WORKER_H_
