#ifndef BASE_TASK_THREAD_LOOP_STATE_H_
#define BASE_TASK_THREAD_LOOP_STATE_H_

#include <atomic>
#include <cstdint>
#include <vector>

namespace base {
namespace internal {

class GLibTaskRunner;

// Per-thread bookkeeping shared by RunLoop and the GMainContext task runner:
// which loops are running, how deep task execution is nested, and which
// runner serves the thread. Only ever touched by its own thread.
struct ThreadLoopState {
  struct Frame {
    // Set once the loop has been asked to quit.
    const std::atomic<bool>* quit_requested;
    // Whether the loop runs (nestable) tasks when it is nested.
    bool allows_nested_tasks;
    // ThreadLoopState::task_depth when the loop started.
    int task_depth_at_start;
    // Tasks posted before this order count as work for a quit when idle,
    // whatever posted them (set when such a quit is first seen).
    uint64_t pending_limit = 0;
    // Tasks this loop ran that count as work for a quit when idle.
    uint64_t work_tasks_run = 0;
  };

  static ThreadLoopState& Get();

  // A task may run here when the innermost run loop is the outermost one,
  // or is a nested loop that allows tasks and was started directly by the
  // running task (not by a native loop the task spun up).
  bool CanRunNestableTasks() const;
  // Non-nestable tasks only run at the outermost level.
  bool CanRunNonNestableTasks() const {
    return task_depth == 0 && frames.size() <= 1;
  }
  // Whether a task is running inside the innermost run loop (rather than
  // that loop dispatching some other source, or no loop running).
  bool IsRunningTaskInInnermostLoop() const {
    return task_depth >
           (frames.empty() ? 0 : frames.back().task_depth_at_start);
  }
  // True when the innermost run loop wants to stop, so a batch of tasks
  // should end early.
  bool ShouldYield() const {
    return !frames.empty() &&
           frames.back().quit_requested->load(std::memory_order_acquire);
  }

  std::vector<Frame> frames;
  int task_depth = 0;
  // Raised by CurrentThread::ScopedAllowApplicationTasksInNativeNestedLoop.
  int native_nested_allowances = 0;
  GLibTaskRunner* task_runner = nullptr;
};

}  // namespace internal
}  // namespace base

#endif  // BASE_TASK_THREAD_LOOP_STATE_H_
