#ifndef SHELL_COMMON_API_KESTRUNE_BINDINGS_H_
#define SHELL_COMMON_API_KESTRUNE_BINDINGS_H_

#include <memory>

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/node_includes.h"

namespace base {
class ProcessMetrics;
}

namespace kestrune {

class UvLoopActivator;

// The framework's extra methods on a Node environment's `process` object:
// diagnostics (heap, memory, CPU and I/O figures), crash and hang on
// request, heap snapshots, the descriptor limit and loop activation.
//
// One per NodeBindings, made with that object's loop and living as long as
// it; install on each environment's `process` after creating the
// environment and before loading it. Owning thread only.
class KestruneBindings {
 public:
  explicit KestruneBindings(uv_loop_t* loop);
  KestruneBindings(const KestruneBindings&) = delete;
  KestruneBindings& operator=(const KestruneBindings&) = delete;
  virtual ~KestruneBindings();

  // The common methods, then takeHeapSnapshot, setFdLimit and
  // activateUvLoop. Needs the isolate's current context to be the one that
  // `process` belongs to.
  void InstallOnProcess(v8::Isolate* isolate, v8::Local<v8::Object> process);

  // The methods every process kind gets, the sandboxed renderer's preload
  // `process` included: crash, hang, getCreationTime, getHeapStatistics,
  // getBlinkMemoryInfo, getSystemMemoryInfo, getSystemVersion,
  // getIOCounters, getCPUUsage, and in the browser process
  // getProcessMemoryInfo. getCPUUsage reads `metrics`, which must outlive
  // the functions (it keeps the state that makes CPU usage a figure since
  // the previous call).
  static void InstallCommonProcessMethods(gin_helper::Dictionary process,
                                          base::ProcessMetrics* metrics);

  // process.activateUvLoop(): makes the next libuv run drain the next-tick
  // queue and microtasks of the environment of the isolate's current
  // context. Queues each environment once.
  void ActivateUvLoop(v8::Isolate* isolate);

  // Forgets an environment that is being destroyed.
  void RemoveEnvironment(node::Environment* env);

 private:
  std::unique_ptr<UvLoopActivator> activator_;
  std::unique_ptr<base::ProcessMetrics> metrics_;
  base::WeakPtrFactory<KestruneBindings> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_COMMON_API_KESTRUNE_BINDINGS_H_
