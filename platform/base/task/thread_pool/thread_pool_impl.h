#ifndef BASE_TASK_THREAD_POOL_THREAD_POOL_IMPL_H_
#define BASE_TASK_THREAD_POOL_THREAD_POOL_IMPL_H_

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/memory/ref_counted.h"
#include "base/pending_task.h"
#include "base/synchronization/condition_variable.h"
#include "base/synchronization/lock.h"
#include "base/task/single_thread_task_runner.h"
#include "base/task/task_runner.h"
#include "base/task/task_traits.h"
#include "base/threading/platform_thread.h"

namespace base {
namespace internal {

class PoolSequence;
class ThreadPoolImpl;

// Work handed to the pool threads. All state is guarded by the pool lock.
struct PoolWorkQueue {
  explicit PoolWorkQueue(Lock* lock) : cv(lock) {}

  bool empty() const;

  // One deque per TaskPriority; higher priorities are served first.
  std::deque<scoped_refptr<PoolSequence>> by_priority[3];
  ConditionVariable cv;
};

struct PoolTask {
  PendingTask pending;
  // Delayed BLOCK_SHUTDOWN tasks are downgraded to SKIP_ON_SHUTDOWN here.
  TaskShutdownBehavior behavior = TaskShutdownBehavior::SKIP_ON_SHUTDOWN;
};

// Tasks that must not run concurrently with each other: a sequenced or
// single-thread runner's queue, or a single parallel task. Guarded by the
// pool lock.
class PoolSequence : public RefCountedThreadSafe<PoolSequence> {
 public:
  enum class Kind { kParallel, kSequenced, kSingleThread };

  PoolSequence(Kind kind, const TaskTraits& traits, PoolWorkQueue* queue)
      : kind(kind), traits(traits), queue(queue) {}

  const Kind kind;
  const TaskTraits traits;
  // Where the sequence is scheduled when it has work.
  PoolWorkQueue* const queue;
  std::deque<PoolTask> tasks;
  // Queued in `queue` or being run by a worker.
  bool scheduled = false;

 private:
  friend class RefCountedThreadSafe<PoolSequence>;
  ~PoolSequence() = default;
};

// The pool proper, shared (by reference) with every runner it hands out so
// that runners outliving it just refuse tasks.
class ThreadPoolImpl : public RefCountedThreadSafe<ThreadPoolImpl> {
 public:
  explicit ThreadPoolImpl(std::string name);

  void Start(size_t max_num_foreground_threads);
  bool started() const;
  void Shutdown();
  void FlushForTesting();
  // Waits up to `max_wait` for no non-delayed task to be queued or running;
  // returns whether that is the case.
  bool WaitUntilIdle(TimeDelta max_wait);
  void JoinForTesting();
  bool joined() const;
  // The most shared workers the pool runs (they start as work arrives).
  size_t num_workers() const;

  // Runners handed out by the pool. They keep the pool alive; once it is
  // joined they refuse tasks.
  scoped_refptr<TaskRunner> CreateTaskRunner(const TaskTraits& traits);
  scoped_refptr<SequencedTaskRunner> CreateSequencedTaskRunner(
      const TaskTraits& traits);
  scoped_refptr<SingleThreadTaskRunner> CreateSingleThreadTaskRunner(
      const TaskTraits& traits,
      bool dedicated);

  // A null `sequence` means a parallel task: it gets a sequence of its own.
  bool PostTask(const scoped_refptr<PoolSequence>& sequence,
                const Location& from_here,
                OnceClosure task,
                TimeDelta delay,
                Nestable nestable);

  bool PostTaskWithTraits(const TaskTraits& traits,
                          const Location& from_here,
                          OnceClosure task,
                          TimeDelta delay);

  // The sequence whose task the calling thread is running, if any.
  static const PoolSequence* CurrentSequence();
  // The work queue of the pool thread calling, if it is one.
  static const PoolWorkQueue* CurrentWorkQueue();

 private:
  friend class RefCountedThreadSafe<ThreadPoolImpl>;
  class Worker;
  class DelayedTaskThread;

  struct DelayedTask {
    TimeTicks run_time;
    uint64_t order;
    scoped_refptr<PoolSequence> sequence;
    PoolTask task;
  };

  ~ThreadPoolImpl();

  // Single-thread sequences: shared per (priority class, may-block), or on a
  // thread of their own.
  scoped_refptr<PoolSequence> CreateSingleThreadSequence(
      const TaskTraits& traits,
      bool dedicated);

  // Lock held. Queues `task` on `sequence` and schedules the sequence.
  void EnqueueLocked(const scoped_refptr<PoolSequence>& sequence,
                     PoolTask task);
  // Lock held. Starts a thread serving `queue`; false when it cannot.
  bool StartWorkerLocked(PoolWorkQueue* queue, const std::string& name);
  // Lock held. Shared workers start on demand: one more when more
  // sequences wait in the shared queue than shared workers are idle, up to
  // the maximum given to Start().
  void MaybeStartSharedWorkerLocked();
  // Lock held. The timer thread starts with the first delayed task.
  void MaybeStartDelayedThreadLocked();
  // Worker body; returns when the pool is joined.
  void WorkerLoop(PoolWorkQueue* queue);
  void DelayedTaskLoop();
  void RunTask(const scoped_refptr<PoolSequence>& sequence, PoolTask& task);

  const std::string name_;

  mutable Lock lock_;
  // Signaled when counters drop or the pool is joined.
  ConditionVariable idle_cv_{&lock_};
  ConditionVariable delayed_cv_{&lock_};

  PoolWorkQueue shared_queue_{&lock_};
  // Queues of single-thread runners: shared ones keyed by priority class and
  // may-block, dedicated ones in order of creation.
  std::map<std::pair<bool, bool>, std::unique_ptr<PoolWorkQueue>>
      shared_single_thread_queues_;
  std::vector<std::unique_ptr<PoolWorkQueue>> dedicated_queues_;
  // Single-thread queues created before Start(), waiting for their thread.
  std::vector<std::pair<PoolWorkQueue*, std::string>> pending_workers_;

  std::vector<std::unique_ptr<Worker>> workers_;
  std::unique_ptr<DelayedTaskThread> delayed_thread_;
  std::vector<DelayedTask> delayed_tasks_;  // Min-heap on (run_time, order).
  uint64_t next_delayed_order_ = 0;
  uint64_t next_sequence_num_ = 0;

  bool started_ = false;
  bool shutdown_started_ = false;
  bool shutdown_complete_ = false;
  bool joining_ = false;
  bool joined_ = false;
  bool delayed_thread_failed_ = false;
  size_t max_shared_workers_ = 0;
  size_t num_shared_workers_ = 0;
  // Shared workers not running a task: waiting, or started or signaled
  // and about to take a queued sequence.
  size_t num_idle_shared_workers_ = 0;
  // Non-delayed tasks queued or running (delayed ones count once due).
  size_t num_incomplete_tasks_ = 0;
  size_t num_block_shutdown_pending_ = 0;
  size_t num_skip_on_shutdown_running_ = 0;
};

}  // namespace internal
}  // namespace base

#endif  // BASE_TASK_THREAD_POOL_THREAD_POOL_IMPL_H_
