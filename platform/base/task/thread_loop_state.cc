#include "base/task/thread_loop_state.h"

namespace base {
namespace internal {

// static
ThreadLoopState& ThreadLoopState::Get() {
  static thread_local ThreadLoopState state;
  return state;
}

bool ThreadLoopState::CanRunNestableTasks() const {
  if (CanRunNonNestableTasks())
    return true;
  if (!frames.empty() && frames.back().task_depth_at_start == task_depth) {
    // The innermost loop is what is iterating the context right now.
    return frames.back().allows_nested_tasks;
  }
  // Something other than a RunLoop (a modal dialog, a direct context
  // iteration) is pumping inside a task.
  return native_nested_allowances > 0;
}

}  // namespace internal
}  // namespace base
