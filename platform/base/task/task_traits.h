#ifndef BASE_TASK_TASK_TRAITS_H_
#define BASE_TASK_TASK_TRAITS_H_

#include <cstdint>
#include <type_traits>

namespace base {

// Pool threads take higher-priority work first.
enum class TaskPriority : uint8_t {
  LOWEST = 0,
  BEST_EFFORT = LOWEST,
  USER_VISIBLE,
  USER_BLOCKING,
  HIGHEST = USER_BLOCKING,
};

// What ThreadPoolInstance::Shutdown() does with a task.
enum class TaskShutdownBehavior : uint8_t {
  // Not started by shutdown: dropped. Running: not waited for.
  CONTINUE_ON_SHUTDOWN,
  // Not started: dropped. Running: Shutdown() waits for it.
  SKIP_ON_SHUTDOWN,
  // Shutdown() waits until it has run. Delayed tasks cannot block shutdown
  // and behave as SKIP_ON_SHUTDOWN.
  BLOCK_SHUTDOWN,
};

enum class ThreadPolicy : uint8_t {
  PREFER_BACKGROUND,
  MUST_USE_FOREGROUND,
};

// The task may block (file I/O and the like).
struct MayBlock {};
// The task may wait on base synchronization primitives.
struct WithBaseSyncPrimitives {};

// How a pool task should be run. Built from any combination of the trait
// values above, in any order: {MayBlock(), TaskPriority::BEST_EFFORT}. A
// trait given twice takes the last value.
class TaskTraits {
 public:
  constexpr TaskTraits() = default;

  template <class... Args>
  requires(sizeof...(Args) > 0 &&
           ((std::is_same_v<Args, MayBlock> ||
             std::is_same_v<Args, WithBaseSyncPrimitives> ||
             std::is_same_v<Args, TaskPriority> ||
             std::is_same_v<Args, TaskShutdownBehavior> ||
             std::is_same_v<
                 Args,
                 ThreadPolicy>)&&...)) constexpr TaskTraits(Args... args) {
    (Apply(args), ...);
  }

  constexpr TaskPriority priority() const { return priority_; }
  constexpr bool priority_set_explicitly() const {
    return priority_set_explicitly_;
  }
  constexpr TaskShutdownBehavior shutdown_behavior() const {
    return shutdown_behavior_;
  }
  constexpr bool shutdown_behavior_set_explicitly() const {
    return shutdown_behavior_set_explicitly_;
  }
  constexpr ThreadPolicy thread_policy() const { return thread_policy_; }
  constexpr bool may_block() const { return may_block_; }
  constexpr bool with_base_sync_primitives() const {
    return with_base_sync_primitives_;
  }

  constexpr void UpdatePriority(TaskPriority priority) {
    priority_ = priority;
    priority_set_explicitly_ = true;
  }

  constexpr bool operator==(const TaskTraits&) const = default;

 private:
  constexpr void Apply(MayBlock) { may_block_ = true; }
  constexpr void Apply(WithBaseSyncPrimitives) {
    with_base_sync_primitives_ = true;
  }
  constexpr void Apply(TaskPriority priority) { UpdatePriority(priority); }
  constexpr void Apply(TaskShutdownBehavior behavior) {
    shutdown_behavior_ = behavior;
    shutdown_behavior_set_explicitly_ = true;
  }
  constexpr void Apply(ThreadPolicy policy) { thread_policy_ = policy; }

  TaskPriority priority_ = TaskPriority::USER_VISIBLE;
  TaskShutdownBehavior shutdown_behavior_ =
      TaskShutdownBehavior::SKIP_ON_SHUTDOWN;
  ThreadPolicy thread_policy_ = ThreadPolicy::PREFER_BACKGROUND;
  bool priority_set_explicitly_ = false;
  bool shutdown_behavior_set_explicitly_ = false;
  bool may_block_ = false;
  bool with_base_sync_primitives_ = false;
};

}  // namespace base

#endif  // BASE_TASK_TASK_TRAITS_H_
