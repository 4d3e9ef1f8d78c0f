#ifndef BASE_PENDING_TASK_H_
#define BASE_PENDING_TASK_H_

#include "base/functional/callback.h"
#include "base/location.h"
#include "base/time/time.h"

namespace base {

enum class Nestable {
  kNonNestable,
  kNestable,
};

// A task waiting in a queue, with what observers and schedulers need to
// know about it.
struct PendingTask {
  PendingTask();
  PendingTask(const Location& posted_from,
              OnceClosure task,
              TimeTicks queue_time = TimeTicks(),
              TimeTicks delayed_run_time = TimeTicks(),
              Nestable nestable = Nestable::kNestable);
  PendingTask(PendingTask&& other);
  PendingTask& operator=(PendingTask&& other);
  ~PendingTask();

  // The time the task becomes eligible to run: the delayed run time for
  // delayed tasks, the queue time for the others.
  TimeTicks GetDesiredExecutionTime() const {
    return delayed_run_time.is_null() ? queue_time : delayed_run_time;
  }

  OnceClosure task;
  Location posted_from;
  // When the task was posted.
  TimeTicks queue_time;
  // Null unless the task was posted with a positive delay.
  TimeTicks delayed_run_time;
  // Post order within the queue that holds the task, for diagnostics. It
  // wraps after 2^31 posts; queues keep their own wider counter for
  // ordering.
  int sequence_num = 0;
  Nestable nestable = Nestable::kNestable;
};

}  // namespace base

#endif  // BASE_PENDING_TASK_H_
