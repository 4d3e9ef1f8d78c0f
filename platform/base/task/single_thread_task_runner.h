#ifndef BASE_TASK_SINGLE_THREAD_TASK_RUNNER_H_
#define BASE_TASK_SINGLE_THREAD_TASK_RUNNER_H_

#include "base/memory/ref_counted.h"
#include "base/task/sequenced_task_runner.h"

namespace base {

// A SequencedTaskRunner whose tasks all run on one thread.
class SingleThreadTaskRunner : public SequencedTaskRunner {
 public:
  // Makes `task_runner` the calling thread's current default, both as a
  // SingleThreadTaskRunner and as a SequencedTaskRunner, for the handle's
  // lifetime. Handles nest; the previous defaults come back afterwards.
  class CurrentDefaultHandle {
   public:
    explicit CurrentDefaultHandle(
        scoped_refptr<SingleThreadTaskRunner> task_runner);
    CurrentDefaultHandle(const CurrentDefaultHandle&) = delete;
    CurrentDefaultHandle& operator=(const CurrentDefaultHandle&) = delete;
    ~CurrentDefaultHandle();

   private:
    scoped_refptr<SingleThreadTaskRunner> task_runner_;
    const scoped_refptr<SingleThreadTaskRunner>* previous_;
    SequencedTaskRunner::CurrentDefaultHandle sequenced_handle_;
  };

  bool BelongsToCurrentThread() const { return RunsTasksInCurrentSequence(); }

  // The runner of the calling thread. Returns a null reference (and logs)
  // when there is none; check HasCurrentDefault() first where that can
  // happen.
  static const scoped_refptr<SingleThreadTaskRunner>& GetCurrentDefault();
  static bool HasCurrentDefault();

 protected:
  ~SingleThreadTaskRunner() override = default;
};

}  // namespace base

#endif  // BASE_TASK_SINGLE_THREAD_TASK_RUNNER_H_
