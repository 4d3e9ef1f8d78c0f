#ifndef BASE_TASK_GLIB_TASK_RUNNER_H_
#define BASE_TASK_GLIB_TASK_RUNNER_H_

#include <glib.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

#include "base/message_loop/message_pump_type.h"
#include "base/pending_task.h"
#include "base/synchronization/lock.h"
#include "base/task/current_thread.h"
#include "base/task/single_thread_task_runner.h"
#include "base/threading/platform_thread.h"

namespace base {

class TaskObserver;

namespace internal {

// Runs tasks from a GSource attached to one GMainContext, so they interleave
// with everything else on that context (GTK/GDK events, GIO callbacks).
// Posting works from any thread; the tasks run on the thread the runner is
// bound to, whenever that thread iterates the context.
//
// Ready tasks run by desired time (post time, or end of delay), ties in post
// order. Non-nestable tasks met inside a nested loop wait in a side queue
// until the thread is back at the outermost level.
class GLibTaskRunner : public SingleThreadTaskRunner {
 public:
  using DestructionObserver = CurrentThread::DestructionObserver;

  // Attaches to `context` (a reference is taken). Tasks may be posted at
  // once; they run after BindToCurrentThread() on the thread that iterates
  // the context.
  GLibTaskRunner(GMainContext* context, MessagePumpType type);

  // Called on the thread that will run the tasks.
  void BindToCurrentThread();
  // Called on the bound thread. Stops accepting tasks, detaches from the
  // context and destroys every pending task (here, on this thread).
  void Shutdown();

  // TaskRunner / SequencedTaskRunner:
  bool PostDelayedTask(const Location& from_here,
                       OnceClosure task,
                       TimeDelta delay) override;
  bool PostNonNestableDelayedTask(const Location& from_here,
                                  OnceClosure task,
                                  TimeDelta delay) override;
  bool RunsTasksInCurrentSequence() const override;

  // Bound thread only.
  void AddTaskObserver(TaskObserver* observer);
  void RemoveTaskObserver(TaskObserver* observer);
  void AddDestructionObserver(DestructionObserver* observer);
  void RemoveDestructionObserver(DestructionObserver* observer);

  // Bound thread only. Whether a task could run right now at the current
  // nesting level.
  bool HasRunnableTask();
  // Bound thread only. Like HasRunnableTask(), counting only the tasks that
  // keep a loop that quits when idle alive: those posted before
  // `pending_limit` (see NextPostOrder()) and those the program's own tasks
  // posted. Work that came in from outside (a native source's callback,
  // another thread, and whatever that work posts in turn) does not count
  // once it was posted after the limit, so a pipe that is always readable
  // cannot hold such a loop forever.
  bool HasRunnableWork(uint64_t pending_limit);
  // Any thread. The order the next posted task will get: tasks posted so
  // far have a lower one.
  uint64_t NextPostOrder();
  // Bound thread only. Whether nothing at all is queued (delayed tasks
  // included).
  bool IsEmpty();

  GMainContext* context() const { return context_; }
  MessagePumpType type() const { return type_; }

 private:
  struct Source;

  ~GLibTaskRunner() override;

  bool Post(const Location& from_here,
            OnceClosure task,
            TimeDelta delay,
            Nestable nestable);

  // GSource hooks.
  static gboolean SourcePrepare(GSource* source, gint* timeout_ms);
  static gboolean SourceCheck(GSource* source);
  static gboolean SourceDispatch(GSource* source,
                                 GSourceFunc callback,
                                 gpointer user_data);
  static void SourceFinalize(GSource* source);

  struct QueuedTask {
    PendingTask task;
    // Post order; 64 bits so it never wraps.
    uint64_t order = 0;
    // Posted by a native source's callback or another thread, or by a task
    // that itself was: input from outside rather than the program's own
    // chain of work.
    bool from_input = false;
  };

  // Whether a task is ready; if not and `timeout_ms` is set, how long until
  // one will be (-1: none).
  bool ComputeReadiness(gint* timeout_ms);
  // Whether a task posted now, on this thread, counts as input.
  bool PostIsInput() const;
  // Pops the next task allowed to run now, moving non-nestable tasks aside
  // when nested. Returns false if there is none.
  bool TakeRunnableTask(QueuedTask* out);
  void RunTask(QueuedTask& queued);

  GMainContext* const context_;
  const MessagePumpType type_;
  GSource* source_ = nullptr;
  std::atomic<PlatformThreadId> thread_id_{kInvalidThreadId};

  Lock lock_;
  // Min-heap on (desired run time, post order).
  std::vector<QueuedTask> queue_;  // Guarded by lock_.
  uint64_t next_order_ = 0;        // Guarded by lock_.
  bool accepting_tasks_ = true;    // Guarded by lock_.

  // Bound thread only.
  std::deque<QueuedTask> deferred_non_nestable_;
  // Entries are nulled on removal during iteration, compacted afterwards.
  std::vector<TaskObserver*> task_observers_;
  int observer_iteration_depth_ = 0;
  std::vector<DestructionObserver*> destruction_observers_;
  // The innermost running task's QueuedTask::from_input.
  bool running_task_from_input_ = false;
  bool shut_down_ = false;
};

}  // namespace internal
}  // namespace base

#endif  // BASE_TASK_GLIB_TASK_RUNNER_H_
