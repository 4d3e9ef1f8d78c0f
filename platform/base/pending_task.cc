/*
 * Constructs and moves queued tasks: the closure is moved in, the times are stored as given, and
 * sequence_num stays 0 until something assigns it.
 */
#include "base/pending_task.h"

#include <utility>

namespace base {

PendingTask::PendingTask() = default;

PendingTask::PendingTask(const Location& posted_from,
                         OnceClosure task,
                         TimeTicks queue_time,
                         TimeTicks delayed_run_time,
                         Nestable nestable)
    : task(std::move(task)),
      posted_from(posted_from),
      queue_time(queue_time),
      delayed_run_time(delayed_run_time),
      nestable(nestable) {}

// Declaring the moves suppresses the implicit copies, so a task has one owner at a time.
PendingTask::PendingTask(PendingTask&& other) = default;
PendingTask& PendingTask::operator=(PendingTask&& other) = default;
PendingTask::~PendingTask() = default;

}  // namespace base
