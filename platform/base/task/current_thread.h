#ifndef BASE_TASK_CURRENT_THREAD_H_
#define BASE_TASK_CURRENT_THREAD_H_

#include "base/memory/scoped_refptr.h"
#include "base/message_loop/message_pump_type.h"
#include "base/task/single_thread_task_runner.h"

namespace base {

class TaskObserver;

namespace internal {
class GLibTaskRunner;
}

// Access to the task machinery of the calling thread (one with a
// SingleThreadTaskExecutor, a base::Thread or a TaskEnvironment).
//
//   base::CurrentThread::Get()->AddTaskObserver(&observer);
//
// Get() on a thread without one yields a null object (IsSet() is false);
// calls on it log an error and do nothing.
class CurrentThread {
 public:
  // Told just before the thread's task runner shuts down.
  class DestructionObserver {
   public:
    virtual void WillDestroyCurrentMessageLoop() = 0;

   protected:
    virtual ~DestructionObserver() = default;
  };

  // Lets a native nested loop (a modal dialog run inside a task, say) run
  // nestable application tasks while the object lives.
  class ScopedAllowApplicationTasksInNativeNestedLoop {
   public:
    ScopedAllowApplicationTasksInNativeNestedLoop();
    ScopedAllowApplicationTasksInNativeNestedLoop(
        const ScopedAllowApplicationTasksInNativeNestedLoop&) = delete;
    ScopedAllowApplicationTasksInNativeNestedLoop& operator=(
        const ScopedAllowApplicationTasksInNativeNestedLoop&) = delete;
    ~ScopedAllowApplicationTasksInNativeNestedLoop();
  };

  static CurrentThread Get();
  static bool IsSet();

  CurrentThread* operator->() { return this; }
  explicit operator bool() const { return !!runner_; }
  bool operator==(const CurrentThread& other) const {
    return runner_ == other.runner_;
  }

  // Observers see every task of this thread, nested ones included. Add and
  // remove on this thread only.
  void AddTaskObserver(TaskObserver* observer);
  void RemoveTaskObserver(TaskObserver* observer);
  void AddDestructionObserver(DestructionObserver* observer);
  void RemoveDestructionObserver(DestructionObserver* observer);

  // The thread's default runner (null for a null object).
  scoped_refptr<SingleThreadTaskRunner> task_runner() const;

  // True when nothing is queued: no ready task and no delayed one either.
  bool IsIdleForTesting();

  bool IsBoundToCurrentThread() const;
  MessagePumpType type() const;

 protected:
  explicit CurrentThread(internal::GLibTaskRunner* runner) : runner_(runner) {}

  internal::GLibTaskRunner* runner_;
};

// CurrentThread of a thread whose executor was made with
// MessagePumpType::UI; null elsewhere.
class CurrentUIThread : public CurrentThread {
 public:
  static CurrentUIThread Get();
  static bool IsSet();
  CurrentUIThread* operator->() { return this; }

 private:
  using CurrentThread::CurrentThread;
};

// Same for MessagePumpType::IO.
class CurrentIOThread : public CurrentThread {
 public:
  static CurrentIOThread Get();
  static bool IsSet();
  CurrentIOThread* operator->() { return this; }

 private:
  using CurrentThread::CurrentThread;
};

}  // namespace base

#endif  // BASE_TASK_CURRENT_THREAD_H_
