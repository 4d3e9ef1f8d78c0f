#ifndef BLINK_PUBLIC_WEB_WEB_WORKER_CONTEXT_OBSERVER_H_
#define BLINK_PUBLIC_WEB_WEB_WORKER_CONTEXT_OBSERVER_H_

#include "v8.h"

namespace blink {

// The embedder's view of each worker's script context, called on the
// worker's own thread: once the context is made and its script is about
// to run, and once before the context goes (also when the script never
// ran). Set once, on the main thread, before any worker starts.
class WebWorkerContextObserver {
 public:
  virtual ~WebWorkerContextObserver() = default;
  virtual void WorkerScriptReadyForEvaluation(
      v8::Local<v8::Context> context) = 0;
  virtual void WillDestroyWorkerContext(v8::Local<v8::Context> context) = 0;

  static void Set(WebWorkerContextObserver* observer);
  static WebWorkerContextObserver* Get();
};

}  // namespace blink

#endif  // BLINK_PUBLIC_WEB_WEB_WORKER_CONTEXT_OBSERVER_H_
