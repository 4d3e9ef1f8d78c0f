#ifndef SHELL_RENDERER_WORKER_NODE_OBSERVER_H_
#define SHELL_RENDERER_WORKER_NODE_OBSERVER_H_

#include <memory>
#include <set>

#include "shell/common/node_bindings.h"
#include "v8.h"

namespace kestrune {

class KestruneBindings;

// Node in one dedicated worker: its own Node bindings (with a libuv loop
// of their own, driven from the worker thread's message loop), process
// extensions and the worker's environment, whose main script is the
// worker bundle. At most one per worker thread, owned by the thread.
class WorkerNodeObserver {
 public:
  // The calling thread's observer, or null.
  static WorkerNodeObserver* GetCurrent();
  // A new observer in the calling thread's slot (replacing, and deleting,
  // the one there).
  static WorkerNodeObserver* Create();

  WorkerNodeObserver(const WorkerNodeObserver&) = delete;
  WorkerNodeObserver& operator=(const WorkerNodeObserver&) = delete;
  ~WorkerNodeObserver();

  void WorkerScriptReadyForEvaluation(v8::Local<v8::Context> context);
  // Emits "exit" on the environment's process, frees it and then this
  // observer.
  void ContextWillDestroy(v8::Local<v8::Context> context);

 private:
  WorkerNodeObserver();

  std::unique_ptr<NodeBindings> node_bindings_;
  std::unique_ptr<KestruneBindings> kestrune_bindings_;
  std::set<NodeBindings::EnvironmentHandle> environments_;
  // The environment's process, as it was made (script may replace the
  // global's).
  v8::Global<v8::Object> process_;
};

}  // namespace kestrune

#endif  // SHELL_RENDERER_WORKER_NODE_OBSERVER_H_
