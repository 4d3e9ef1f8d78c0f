#ifndef BASE_TASK_TASK_OBSERVER_H_
#define BASE_TASK_TASK_OBSERVER_H_

#include "base/pending_task.h"

namespace base {

// Sees every task a thread runs, at any nesting depth. Register through
// CurrentThread::Get()->AddTaskObserver(); add and remove on that thread.
class TaskObserver {
 public:
  // `was_blocked_or_low_priority` is always false here: there is no task
  // prioritisation on these threads.
  virtual void WillProcessTask(const PendingTask& pending_task,
                               bool was_blocked_or_low_priority) = 0;
  // The closure in `pending_task` has been consumed by then.
  virtual void DidProcessTask(const PendingTask& pending_task) = 0;

 protected:
  virtual ~TaskObserver() = default;
};

}  // namespace base

#endif  // BASE_TASK_TASK_OBSERVER_H_
