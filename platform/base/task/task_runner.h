#ifndef BASE_TASK_TASK_RUNNER_H_
#define BASE_TASK_TASK_RUNNER_H_

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/functional/bind.h"
#include "base/functional/callback.h"
#include "base/location.h"
#include "base/memory/ref_counted.h"
#include "base/time/time.h"

namespace base {

// Something tasks can be posted to, from any thread. Posting returns false
// when the task cannot run any more (its runner has shut down); the closure
// is then destroyed right away, on the posting thread.
class TaskRunner : public RefCountedThreadSafe<TaskRunner> {
 public:
  bool PostTask(const Location& from_here, OnceClosure task);

  // Runs `task` no sooner than `delay` from now. Tasks whose delays end at
  // the same time run in the order they were posted.
  virtual bool PostDelayedTask(const Location& from_here,
                               OnceClosure task,
                               TimeDelta delay) = 0;

  // Posts `task` here, then `reply` back to the sequence this is called on
  // (which must have SequencedTaskRunner::HasCurrentDefault(); otherwise
  // nothing is posted and false is returned). `reply` never runs if `task`
  // does not, and is destroyed on the calling sequence when possible.
  bool PostTaskAndReply(const Location& from_here,
                        OnceClosure task,
                        OnceClosure reply);

  // As PostTaskAndReply, handing the result of `task` to `reply`.
  template <typename TaskReturnType,
            typename ReplyArgType,
            template <typename>
            class TaskCallbackType,
            template <typename>
            class ReplyCallbackType>
  bool PostTaskAndReplyWithResult(const Location& from_here,
                                  TaskCallbackType<TaskReturnType()> task,
                                  ReplyCallbackType<void(ReplyArgType)> reply) {
    static_assert(!std::is_void_v<TaskReturnType>,
                  "use PostTaskAndReply for tasks without a result");
    using Result = std::optional<std::decay_t<TaskReturnType>>;
    if (task.is_null() || reply.is_null())
      return false;
    auto result = std::make_unique<Result>();
    Result* result_ptr = result.get();
    // The reply closure owns the slot; the relay keeps the reply alive until
    // after the task has written into it.
    return PostTaskAndReply(
        from_here,
        BindOnce([](OnceCallback<TaskReturnType()> task,
                    Result* result) { result->emplace(std::move(task).Run()); },
                 OnceCallback<TaskReturnType()>(std::move(task)),
                 Unretained(result_ptr)),
        BindOnce(
            [](OnceCallback<void(ReplyArgType)> reply,
               std::unique_ptr<Result> result) {
              std::move(reply).Run(std::move(**result));
            },
            OnceCallback<void(ReplyArgType)>(std::move(reply)),
            std::move(result)));
  }

 protected:
  friend class RefCountedThreadSafe<TaskRunner>;

  TaskRunner();
  virtual ~TaskRunner();
};

}  // namespace base

#endif  // BASE_TASK_TASK_RUNNER_H_
