#ifndef BLINK_RENDERER_CORE_WORKERS_SHARED_WORKER_H_
#define BLINK_RENDERER_CORE_WORKERS_SHARED_WORKER_H_

#include <string>

#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "blink/renderer/core/events/event_target.h"
#include "blink/renderer/core/workers/dedicated_worker.h"

namespace blink {

class ExceptionState;
class LocalDOMWindow;
class MessagePort;
class SharedWorkerHost;
class SharedWorkerClientLink;

// The page's SharedWorker object: a connection (its port) to the one
// worker of its URL, name and origin. Where the browser keeps the workers,
// every window of the origin in the storage partition shares it, whatever
// its renderer; without one, the frames of this renderer do. The worker
// lives while a window that connected to it does.
class SharedWorker final : public EventTarget {
 public:
  static scoped_refptr<SharedWorker> Create(LocalDOMWindow* window,
                                            const std::string& url,
                                            const WorkerOptions& options,
                                            ExceptionState& es);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  MessagePort* port() const { return port_.get(); }
  // The worker's script could not be loaded: a plain error event here.
  void DidFailToLoad();
  void HostGone() { host_ = nullptr; }

 private:
  SharedWorker();
  ~SharedWorker() override;

  scoped_refptr<MessagePort> port_;
  SharedWorkerHost* host_ = nullptr;
  base::WeakPtr<SharedWorkerClientLink> link_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_WORKERS_SHARED_WORKER_H_
