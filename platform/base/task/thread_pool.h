#ifndef BASE_TASK_THREAD_POOL_H_
#define BASE_TASK_THREAD_POOL_H_

#include <utility>

#include "base/functional/callback.h"
#include "base/location.h"
#include "base/memory/scoped_refptr.h"
#include "base/task/sequenced_task_runner.h"
#include "base/task/single_thread_task_runner.h"
#include "base/task/task_runner.h"
#include "base/task/task_traits.h"
#include "base/time/time.h"

namespace base {

enum class SingleThreadTaskRunnerThreadMode {
  // Runners with similar traits share a thread.
  SHARED,
  // The runner gets a thread of its own.
  DEDICATED,
};

// Posting to the process-wide ThreadPoolInstance. Without an instance the
// posts fail (returning false, with an error logged) and the runners made
// refuse every task.
class ThreadPool {
 public:
  ThreadPool() = delete;

  static bool PostTask(const Location& from_here, OnceClosure task);
  static bool PostTask(const Location& from_here,
                       const TaskTraits& traits,
                       OnceClosure task);
  static bool PostDelayedTask(const Location& from_here,
                              OnceClosure task,
                              TimeDelta delay);
  static bool PostDelayedTask(const Location& from_here,
                              const TaskTraits& traits,
                              OnceClosure task,
                              TimeDelta delay);

  // The reply runs on the calling sequence; see
  // TaskRunner::PostTaskAndReply.
  static bool PostTaskAndReply(const Location& from_here,
                               OnceClosure task,
                               OnceClosure reply);
  static bool PostTaskAndReply(const Location& from_here,
                               const TaskTraits& traits,
                               OnceClosure task,
                               OnceClosure reply);

  template <typename TaskReturnType,
            typename ReplyArgType,
            template <typename>
            class TaskCallbackType,
            template <typename>
            class ReplyCallbackType>
  static bool PostTaskAndReplyWithResult(
      const Location& from_here,
      TaskCallbackType<TaskReturnType()> task,
      ReplyCallbackType<void(ReplyArgType)> reply) {
    return PostTaskAndReplyWithResult(from_here, TaskTraits(), std::move(task),
                                      std::move(reply));
  }
  template <typename TaskReturnType,
            typename ReplyArgType,
            template <typename>
            class TaskCallbackType,
            template <typename>
            class ReplyCallbackType>
  static bool PostTaskAndReplyWithResult(
      const Location& from_here,
      const TaskTraits& traits,
      TaskCallbackType<TaskReturnType()> task,
      ReplyCallbackType<void(ReplyArgType)> reply) {
    return CreateTaskRunner(traits)->PostTaskAndReplyWithResult(
        from_here, std::move(task), std::move(reply));
  }

  // Tasks of this runner may run concurrently, in any order.
  static scoped_refptr<TaskRunner> CreateTaskRunner(const TaskTraits& traits);
  // Tasks run one at a time, in order, on any pool thread.
  static scoped_refptr<SequencedTaskRunner> CreateSequencedTaskRunner(
      const TaskTraits& traits);
  // Tasks run one at a time, in order, always on the same pool thread.
  static scoped_refptr<SingleThreadTaskRunner> CreateSingleThreadTaskRunner(
      const TaskTraits& traits,
      SingleThreadTaskRunnerThreadMode thread_mode =
          SingleThreadTaskRunnerThreadMode::SHARED);
};

}  // namespace base

#endif  // BASE_TASK_THREAD_POOL_H_
