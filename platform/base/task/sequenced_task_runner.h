#ifndef BASE_TASK_SEQUENCED_TASK_RUNNER_H_
#define BASE_TASK_SEQUENCED_TASK_RUNNER_H_

#include <memory>
#include <utility>

#include "base/functional/bind.h"
#include "base/memory/ref_counted.h"
#include "base/task/task_runner.h"

namespace base {

// A TaskRunner whose tasks run one at a time, in order (by desired run
// time, then post order), never concurrently.
class SequencedTaskRunner : public TaskRunner {
 public:
  // Makes `task_runner` the current default of the calling thread for the
  // handle's lifetime; the previous default (if any) comes back afterwards.
  class CurrentDefaultHandle {
   public:
    explicit CurrentDefaultHandle(
        scoped_refptr<SequencedTaskRunner> task_runner);
    CurrentDefaultHandle(const CurrentDefaultHandle&) = delete;
    CurrentDefaultHandle& operator=(const CurrentDefaultHandle&) = delete;
    ~CurrentDefaultHandle();

   private:
    scoped_refptr<SequencedTaskRunner> task_runner_;
    const scoped_refptr<SequencedTaskRunner>* previous_;
  };

  // Non-nestable tasks never run inside a nested RunLoop; they wait until
  // control is back at the outermost loop.
  bool PostNonNestableTask(const Location& from_here, OnceClosure task);
  virtual bool PostNonNestableDelayedTask(const Location& from_here,
                                          OnceClosure task,
                                          TimeDelta delay) = 0;

  // Deletes `object` in a (non-nestable) task on this sequence. When the
  // task cannot be posted, or the sequence shuts down before it runs, the
  // object is leaked rather than deleted on the wrong thread; the return
  // value tells whether it was posted. A null object posts nothing and
  // returns false.
  template <class T>
  bool DeleteSoon(const Location& from_here, const T* object) {
    return DeleteOrReleaseSoonInternal(from_here, &DeleteHelper<T>, object);
  }
  template <class T>
  bool DeleteSoon(const Location& from_here, std::unique_ptr<T> object) {
    return DeleteSoon(from_here, object.release());
  }

  // Drops the reference in a task on this sequence. When the task cannot be
  // posted the reference is dropped on the calling thread instead.
  template <class T>
  void ReleaseSoon(const Location& from_here, scoped_refptr<T>&& object) {
    if (!object)
      return;
    PostNonNestableTask(from_here,
                        BindOnce([](scoped_refptr<T>) {}, std::move(object)));
  }

  // True when called from a task of this runner.
  virtual bool RunsTasksInCurrentSequence() const = 0;

  // The runner of the sequence the caller runs on. Returns a null reference
  // (and logs) when there is none; check HasCurrentDefault() first where
  // that can happen.
  static const scoped_refptr<SequencedTaskRunner>& GetCurrentDefault();
  static bool HasCurrentDefault();

 protected:
  ~SequencedTaskRunner() override = default;

 private:
  template <class T>
  static void DeleteHelper(const void* object) {
    delete static_cast<const T*>(object);
  }

  bool DeleteOrReleaseSoonInternal(const Location& from_here,
                                   void (*deleter)(const void*),
                                   const void* object);
};

}  // namespace base

#endif  // BASE_TASK_SEQUENCED_TASK_RUNNER_H_
