#ifndef BLINK_RENDERER_CORE_WORKERS_SHARED_WORKER_H_
#define BLINK_RENDERER_CORE_WORKERS_SHARED_WORKER_H_

#include <string>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/events/event_target.h"
#include "blink/renderer/core/workers/dedicated_worker.h"

namespace blink {

class ExceptionState;
class LocalDOMWindow;
class MessagePort;
class SharedWorkerHost;

// The page's SharedWorker object: a connection (its port) to the one
// worker of its URL, name and origin that the frames of this renderer
// share. The worker lives while a window that connected to it does.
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
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_WORKERS_SHARED_WORKER_H_
