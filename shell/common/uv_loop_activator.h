#ifndef SHELL_COMMON_UV_LOOP_ACTIVATOR_H_
#define SHELL_COMMON_UV_LOOP_ACTIVATOR_H_

#include <memory>
#include <vector>

#include "shell/common/node_includes.h"

namespace kestrune {

// What process.activateUvLoop() does. JavaScript that queues Node work from
// outside any Node callback (process.nextTick, a timer, an immediate, from a
// UI task say) leaves Node's next-tick queue waiting for the next callback.
// ActivateUvLoop() remembers the environment and sends an async handle on
// the loop, so that the next libuv run (which the async handle also
// triggers, through the embed thread) opens and closes a Node callback
// scope in it; closing the scope runs the tick queue and the microtasks.
//
// Owning thread only. Destroy while the loop is still run afterwards, so
// that the handle's close completes.
class UvLoopActivator {
 public:
  explicit UvLoopActivator(uv_loop_t* loop);
  UvLoopActivator(const UvLoopActivator&) = delete;
  UvLoopActivator& operator=(const UvLoopActivator&) = delete;
  ~UvLoopActivator();

  // For the environment of the isolate's current context; nothing when that
  // context has no Node environment, or when it is already queued.
  void ActivateUvLoop(v8::Isolate* isolate);

  // Forgets an environment that is going away.
  void RemoveEnvironment(node::Environment* env);

  size_t pending_count_for_testing() const { return pending_.size(); }

 private:
  struct Pending {
    node::Environment* env;
    v8::Isolate* isolate;
    v8::Global<v8::Context> context;
  };

  static void RunPendingTicks(uv_async_t* handle);

  uv_async_t* const tick_handle_;
  std::vector<Pending> pending_;
};

}  // namespace kestrune

#endif  // SHELL_COMMON_UV_LOOP_ACTIVATOR_H_
