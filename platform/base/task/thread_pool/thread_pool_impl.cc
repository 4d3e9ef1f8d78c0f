/*
 * Runs posted closures on threads started on demand, keeping the tasks of one sequence in order
 * and apart. A runner's post reaches PostTask(), which refuses it, puts it in the delayed heap or
 * passes it to EnqueueLocked(); the timer thread later hands due tasks to that same method.
 * Workers take a sequence from their queue, run one of its tasks and queue the sequence again if
 * more remain. One lock guards queues, counters and state flags, and is released while a task
 * runs. Shutdown() ends the accepting of work, and JoinForTesting() ends the threads.
 */
#include "base/task/thread_pool/thread_pool_impl.h"

#include <algorithm>
#include <utility>

#include "base/logging.h"

namespace base {
namespace internal {

namespace {

thread_local const PoolSequence* g_current_sequence = nullptr;
// Null on threads that are not workers, the timer thread included, so blocking calls use it to
// detect that they are on a worker.
thread_local const PoolWorkQueue* g_current_work_queue = nullptr;

// The standard heap functions put the greatest element in front, so a later task must compare as
// less. Equal times fall back to posting order: of orders 4 and 5, 4 comes out first.
bool DelayedRunsLater(const TimeTicks& a_time,
                      uint64_t a_order,
                      const TimeTicks& b_time,
                      uint64_t b_order) {
  if (a_time != b_time)
    return a_time > b_time;
  return a_order > b_order;
}

// Runners of the pool. They only hold the pool and a sequence; the pool
// does the work.

class PooledParallelTaskRunner : public TaskRunner {
 public:
  PooledParallelTaskRunner(scoped_refptr<ThreadPoolImpl> pool,
                           const TaskTraits& traits)
      : pool_(std::move(pool)), traits_(traits) {}

  bool PostDelayedTask(const Location& from_here,
                       OnceClosure task,
                       TimeDelta delay) override {
    return pool_->PostTaskWithTraits(traits_, from_here, std::move(task),
                                     delay);
  }

 private:
  ~PooledParallelTaskRunner() override = default;

  const scoped_refptr<ThreadPoolImpl> pool_;
  const TaskTraits traits_;
};

class PooledSequencedTaskRunner : public SequencedTaskRunner {
 public:
  PooledSequencedTaskRunner(scoped_refptr<ThreadPoolImpl> pool,
                            scoped_refptr<PoolSequence> sequence)
      : pool_(std::move(pool)), sequence_(std::move(sequence)) {}

  bool PostDelayedTask(const Location& from_here,
                       OnceClosure task,
                       TimeDelta delay) override {
    return pool_->PostTask(sequence_, from_here, std::move(task), delay,
                           Nestable::kNestable);
  }
  // Pool threads never nest loops, so nestability makes no difference.
  bool PostNonNestableDelayedTask(const Location& from_here,
                                  OnceClosure task,
                                  TimeDelta delay) override {
    return pool_->PostTask(sequence_, from_here, std::move(task), delay,
                           Nestable::kNonNestable);
  }
  bool RunsTasksInCurrentSequence() const override {
    // Sequences are compared, not runners, because RunTask() makes a new runner object for the
    // same sequence.
    return ThreadPoolImpl::CurrentSequence() == sequence_.get();
  }

 private:
  ~PooledSequencedTaskRunner() override = default;

  const scoped_refptr<ThreadPoolImpl> pool_;
  const scoped_refptr<PoolSequence> sequence_;
};

class PooledSingleThreadTaskRunner : public SingleThreadTaskRunner {
 public:
  PooledSingleThreadTaskRunner(scoped_refptr<ThreadPoolImpl> pool,
                               scoped_refptr<PoolSequence> sequence)
      : pool_(std::move(pool)), sequence_(std::move(sequence)) {}

  bool PostDelayedTask(const Location& from_here,
                       OnceClosure task,
                       TimeDelta delay) override {
    return pool_->PostTask(sequence_, from_here, std::move(task), delay,
                           Nestable::kNestable);
  }
  bool PostNonNestableDelayedTask(const Location& from_here,
                                  OnceClosure task,
                                  TimeDelta delay) override {
    return pool_->PostTask(sequence_, from_here, std::move(task), delay,
                           Nestable::kNonNestable);
  }
  // Runners sharing a thread all belong to it.
  bool RunsTasksInCurrentSequence() const override {
    return ThreadPoolImpl::CurrentWorkQueue() == sequence_->queue;
  }

 private:
  ~PooledSingleThreadTaskRunner() override = default;

  const scoped_refptr<ThreadPoolImpl> pool_;
  const scoped_refptr<PoolSequence> sequence_;
};

}  // namespace

bool PoolWorkQueue::empty() const {
  for (const auto& queue : by_priority) {
    if (!queue.empty())
      return false;
  }
  return true;
}

class ThreadPoolImpl::Worker : public PlatformThread::Delegate {
 public:
  Worker(ThreadPoolImpl* pool, PoolWorkQueue* queue, std::string name)
      : pool_(pool), queue_(queue), name_(std::move(name)) {}

  bool Start() { return PlatformThread::Create(0, this, &handle_); }
  void Join() { PlatformThread::Join(handle_); }

  void ThreadMain() override {
    PlatformThread::SetName(name_);
    g_current_work_queue = queue_;
    pool_->WorkerLoop(queue_);
    g_current_work_queue = nullptr;
  }

 private:
  ThreadPoolImpl* const pool_;
  PoolWorkQueue* const queue_;
  const std::string name_;
  PlatformThreadHandle handle_;
};

// Runs no tasks itself; it moves due ones to the work queues.
class ThreadPoolImpl::DelayedTaskThread : public PlatformThread::Delegate {
 public:
  DelayedTaskThread(ThreadPoolImpl* pool, std::string name)
      : pool_(pool), name_(std::move(name)) {}

  bool Start() { return PlatformThread::Create(0, this, &handle_); }
  void Join() { PlatformThread::Join(handle_); }

  void ThreadMain() override {
    PlatformThread::SetName(name_);
    pool_->DelayedTaskLoop();
  }

 private:
  ThreadPoolImpl* const pool_;
  const std::string name_;
  PlatformThreadHandle handle_;
};

ThreadPoolImpl::ThreadPoolImpl(std::string name) : name_(std::move(name)) {}

ThreadPoolImpl::~ThreadPoolImpl() {
  // Threads hold a raw pointer to the pool.
  DCHECK(!started_ || joined_) << "thread pool destroyed without joining";
}

void ThreadPoolImpl::Start(size_t max_num_foreground_threads) {
  AutoLock lock(lock_);
  if (started_ || joined_) {
    LOG(ERROR) << "thread pool " << name_ << " started twice";
    return;
  }
  started_ = true;
  // Threads start only when there is work for them: most processes post
  // little, and starting a thread per core costs every start-up.
  max_shared_workers_ = std::max<size_t>(1, max_num_foreground_threads);
  // Tasks posted before Start() get their workers now.
  for (;;) {
    // Each pass starts at most one worker, and an unchanged count ends the loop, whether demand is
    // met, the limit is reached or a thread fails to start. With 3 sequences queued and a limit of
    // 2, the third pass stops it.
    const size_t count = num_shared_workers_;
    MaybeStartSharedWorkerLocked();
    if (num_shared_workers_ == count)
      break;
  }
  for (auto& [queue, worker_name] : pending_workers_)
    StartWorkerLocked(queue, worker_name);
  pending_workers_.clear();
  // Run times were fixed at posting, so a delay that has already passed makes its task due at
  // once.
  if (!delayed_tasks_.empty())
    MaybeStartDelayedThreadLocked();
}

// Compares sequences, not tasks, with idle workers, since a sequence occupies one worker however
// many tasks it holds. With 2 queued and 1 idle it starts one more; with 1 and 1 it starts none.
void ThreadPoolImpl::MaybeStartSharedWorkerLocked() {
  lock_.AssertAcquired();
  if (!started_ || joining_ || joined_ ||
      num_shared_workers_ >= max_shared_workers_) {
    return;
  }
  size_t queued = 0;
  for (const auto& deque : shared_queue_.by_priority)
    queued += deque.size();
  if (queued <= num_idle_shared_workers_)
    return;
  if (StartWorkerLocked(
          &shared_queue_,
          name_ + "Worker" + std::to_string(num_shared_workers_))) {
    ++num_shared_workers_;
    // Counted as idle before the thread first takes the lock; otherwise the next post could start
    // another worker for the same sequence.
    ++num_idle_shared_workers_;
  }
}

void ThreadPoolImpl::MaybeStartDelayedThreadLocked() {
  lock_.AssertAcquired();
  if (!started_ || joining_ || joined_ || delayed_thread_ ||
      delayed_thread_failed_) {
    return;
  }
  delayed_thread_ =
      std::make_unique<DelayedTaskThread>(this, name_ + "Delayed");
  if (!delayed_thread_->Start()) {
    LOG(ERROR) << "thread pool " << name_
               << " cannot start its timer thread; delayed tasks will not run";
    // A thread that was not created must not reach Join(). The flag keeps later delayed posts from
    // trying again.
    delayed_thread_.reset();
    delayed_thread_failed_ = true;
  }
}

bool ThreadPoolImpl::started() const {
  AutoLock lock(lock_);
  return started_;
}

bool ThreadPoolImpl::joined() const {
  AutoLock lock(lock_);
  return joined_;
}

size_t ThreadPoolImpl::num_workers() const {
  AutoLock lock(lock_);
  return max_shared_workers_;
}

bool ThreadPoolImpl::StartWorkerLocked(PoolWorkQueue* queue,
                                       const std::string& name) {
  // Enters workers_ only once its thread exists, because JoinForTesting() joins all it finds
  // there.
  auto worker = std::make_unique<Worker>(this, queue, name);
  if (!worker->Start()) {
    LOG(ERROR) << "thread pool " << name_ << " cannot start " << name;
    return false;
  }
  workers_.push_back(std::move(worker));
  return true;
}

// Closes the pool in two steps: shutdown_started_ turns away new and queued work other than
// BLOCK_SHUTDOWN tasks, then shutdown_complete_ refuses those too. The threads stay until
// JoinForTesting().
void ThreadPoolImpl::Shutdown() {
  if (CurrentWorkQueue()) {
    LOG(ERROR) << "thread pool shutdown from one of its own threads";
    return;
  }
  // Destroyed after the lock is released.
  std::vector<DelayedTask> dropped;
  {
    AutoLock lock(lock_);
    if (shutdown_complete_)
      return;
    shutdown_started_ = true;
    if (!started_ || workers_.empty()) {
      // Nobody could ever run the blocking tasks; do not wait for them.
      shutdown_complete_ = true;
      return;
    }
    // A BLOCK_SHUTDOWN task posted meanwhile raises the count and lengthens the wait.
    // SKIP_ON_SHUTDOWN tasks count just while running.
    while (num_block_shutdown_pending_ > 0 ||
           num_skip_on_shutdown_running_ > 0) {
      idle_cv_.Wait();
    }
    shutdown_complete_ = true;
    // Delayed tasks can no longer run.
    dropped.swap(delayed_tasks_);
  }
}

void ThreadPoolImpl::FlushForTesting() {
  if (CurrentWorkQueue()) {
    LOG(ERROR) << "thread pool flush from one of its own threads";
    return;
  }
  AutoLock lock(lock_);
  // No thread could run the queued tasks yet, so waiting would not end by itself.
  if (!started_)
    return;
  while (num_incomplete_tasks_ > 0 && !joined_)
    idle_cv_.Wait();
}

bool ThreadPoolImpl::WaitUntilIdle(TimeDelta max_wait) {
  // Fixed once, so wakeups for other tasks don't extend the wait: woken after 30 ms of 100, it
  // waits at most 70 more. A zero wait just reports the present state.
  const TimeTicks deadline = TimeTicks::Now() + max_wait;
  AutoLock lock(lock_);
  for (;;) {
    if (num_incomplete_tasks_ == 0 || joined_)
      return true;
    // Before Start() nothing can make progress.
    if (!started_)
      return false;
    const TimeDelta remaining = deadline - TimeTicks::Now();
    if (!remaining.is_positive())
      return false;
    idle_cv_.TimedWait(remaining);
  }
}

// Raises joining_ under the lock, joins unlocked, then drains. Running tasks are finished first;
// queued ones are destroyed without running.
void ThreadPoolImpl::JoinForTesting() {
  if (CurrentWorkQueue()) {
    LOG(ERROR) << "thread pool join from one of its own threads";
    return;
  }
  std::vector<std::unique_ptr<Worker>> workers;
  std::unique_ptr<DelayedTaskThread> delayed_thread;
  {
    AutoLock lock(lock_);
    if (joined_ || joining_)
      return;
    joining_ = true;
    shared_queue_.cv.Broadcast();
    for (auto& [key, queue] : shared_single_thread_queues_)
      queue->cv.Broadcast();
    for (auto& queue : dedicated_queues_)
      queue->cv.Broadcast();
    delayed_cv_.Broadcast();
    // Moved out so that the joins happen without the lock, which the threads need to leave their
    // loops.
    workers.swap(workers_);
    delayed_thread.swap(delayed_thread_);
  }
  for (auto& worker : workers)
    worker->Join();
  if (delayed_thread)
    delayed_thread->Join();

  // Nothing runs any more; collect what is left and destroy it unlocked, as
  // task destructors may post (and be refused).
  std::vector<PoolTask> dropped;
  std::vector<scoped_refptr<PoolSequence>> sequences;
  {
    AutoLock lock(lock_);
    joined_ = true;
    // A worker puts a sequence with tasks left back in its deque before it looks at joining_, so
    // the deques hold all queued tasks by now. Draining also breaks reference cycles, as a task
    // may own a runner that owns this pool.
    auto drain = [&](PoolWorkQueue& queue) {
      for (auto& deque : queue.by_priority) {
        for (auto& sequence : deque) {
          for (PoolTask& task : sequence->tasks)
            dropped.push_back(std::move(task));
          sequence->tasks.clear();
          sequence->scheduled = false;
          sequences.push_back(std::move(sequence));
        }
        deque.clear();
      }
    };
    drain(shared_queue_);
    for (auto& [key, queue] : shared_single_thread_queues_)
      drain(*queue);
    for (auto& queue : dedicated_queues_)
      drain(*queue);
    for (DelayedTask& delayed : delayed_tasks_) {
      dropped.push_back(std::move(delayed.task));
      sequences.push_back(std::move(delayed.sequence));
    }
    delayed_tasks_.clear();
    // No worker will count the drained tasks down, so waiters are released by clearing the
    // counters here.
    num_incomplete_tasks_ = 0;
    num_block_shutdown_pending_ = 0;
    idle_cv_.Broadcast();
  }
}

scoped_refptr<TaskRunner> ThreadPoolImpl::CreateTaskRunner(
    const TaskTraits& traits) {
  return MakeRefCounted<PooledParallelTaskRunner>(
      scoped_refptr<ThreadPoolImpl>(this), traits);
}

scoped_refptr<SequencedTaskRunner> ThreadPoolImpl::CreateSequencedTaskRunner(
    const TaskTraits& traits) {
  return MakeRefCounted<PooledSequencedTaskRunner>(
      scoped_refptr<ThreadPoolImpl>(this),
      MakeRefCounted<PoolSequence>(PoolSequence::Kind::kSequenced, traits,
                                   &shared_queue_));
}

scoped_refptr<SingleThreadTaskRunner>
ThreadPoolImpl::CreateSingleThreadTaskRunner(const TaskTraits& traits,
                                             bool dedicated) {
  return MakeRefCounted<PooledSingleThreadTaskRunner>(
      scoped_refptr<ThreadPoolImpl>(this),
      CreateSingleThreadSequence(traits, dedicated));
}

// Picks or makes a queue, and asks for a thread only when the queue is new. Queues are held by
// pointer so that their addresses, kept raw by sequences and workers, stay valid as the containers
// grow.
scoped_refptr<PoolSequence> ThreadPoolImpl::CreateSingleThreadSequence(
    const TaskTraits& traits,
    bool dedicated) {
  AutoLock lock(lock_);
  PoolWorkQueue* queue = nullptr;
  std::string thread_name;
  if (dedicated) {
    dedicated_queues_.push_back(std::make_unique<PoolWorkQueue>(&lock_));
    queue = dedicated_queues_.back().get();
    thread_name =
        name_ + "SingleThread" + std::to_string(dedicated_queues_.size());
  } else {
    // Two yes-or-no values give at most four shared threads, and keep best-effort tasks from
    // holding up a thread that serves higher priorities.
    const std::pair<bool, bool> key(
        traits.priority() == TaskPriority::BEST_EFFORT, traits.may_block());
    auto it = shared_single_thread_queues_.find(key);
    if (it != shared_single_thread_queues_.end()) {
      queue = it->second.get();
    } else {
      auto& slot = shared_single_thread_queues_[key];
      slot = std::make_unique<PoolWorkQueue>(&lock_);
      queue = slot.get();
      thread_name = name_ + "SharedSingleThread" +
                    std::to_string(shared_single_thread_queues_.size());
    }
  }
  // An empty name marks a reused queue. A second worker on it would spread its tasks over two
  // threads.
  if (!thread_name.empty() && !joining_ && !joined_) {
    if (started_)
      StartWorkerLocked(queue, thread_name);
    else
      pending_workers_.emplace_back(queue, thread_name);
  }
  return MakeRefCounted<PoolSequence>(PoolSequence::Kind::kSingleThread, traits,
                                      queue);
}

bool ThreadPoolImpl::PostTaskWithTraits(const TaskTraits& traits,
                                        const Location& from_here,
                                        OnceClosure task,
                                        TimeDelta delay) {
  // A fresh sequence per task leaves nothing to be ordered against, so parallel tasks use the
  // common path without being serialized.
  return PostTask(MakeRefCounted<PoolSequence>(PoolSequence::Kind::kParallel,
                                               traits, &shared_queue_),
                  from_here, std::move(task), delay, Nestable::kNestable);
}

// Returns false if the task is refused. True means accepted, not that it will run: shutdown or a
// join can still drop it.
bool ThreadPoolImpl::PostTask(const scoped_refptr<PoolSequence>& sequence,
                              const Location& from_here,
                              OnceClosure task,
                              TimeDelta delay,
                              Nestable nestable) {
  if (task.is_null()) {
    LOG(ERROR) << "null task posted from " << from_here.ToString();
    return false;
  }
  const bool delayed = delay.is_positive();
  const TimeTicks now = TimeTicks::Now();
  // Declared before the lock so that a refused task is destroyed after the
  // lock is released.
  PoolTask pool_task{PendingTask(from_here, std::move(task), now,
                                 delayed ? now + delay : TimeTicks(), nestable),
                     sequence->traits.shutdown_behavior()};
  // Kept as BLOCK_SHUTDOWN, a delayed task would pass the test below during shutdown, only to be
  // dropped by DelayedTaskLoop().
  if (delayed && pool_task.behavior == TaskShutdownBehavior::BLOCK_SHUTDOWN)
    pool_task.behavior = TaskShutdownBehavior::SKIP_ON_SHUTDOWN;

  AutoLock lock(lock_);
  if (joining_ || joined_ || shutdown_complete_)
    return false;
  if (shutdown_started_ &&
      pool_task.behavior != TaskShutdownBehavior::BLOCK_SHUTDOWN) {
    return false;
  }
  // The mask keeps 31 bits, so the int stays non-negative: after 2147483647 comes 0. The delayed
  // heap has its own 64-bit order, which this wrap does not touch.
  pool_task.pending.sequence_num =
      static_cast<int>(next_sequence_num_++ & 0x7fffffff);
  if (delayed) {
    // Braced initializers are evaluated left to right, so the run time is read before pool_task is
    // moved from.
    delayed_tasks_.push_back(DelayedTask{pool_task.pending.delayed_run_time,
                                         next_delayed_order_++, sequence,
                                         std::move(pool_task)});
    std::push_heap(delayed_tasks_.begin(), delayed_tasks_.end(),
                   [](const DelayedTask& a, const DelayedTask& b) {
                     return DelayedRunsLater(a.run_time, a.order, b.run_time,
                                             b.order);
                   });
    MaybeStartDelayedThreadLocked();
    // The new task may be due before the one the timer thread is waiting for, so the thread must
    // work out its wait again.
    delayed_cv_.Signal();
    return true;
  }
  EnqueueLocked(sequence, std::move(pool_task));
  return true;
}

void ThreadPoolImpl::EnqueueLocked(const scoped_refptr<PoolSequence>& sequence,
                                   PoolTask task) {
  lock_.AssertAcquired();
  ++num_incomplete_tasks_;
  if (task.behavior == TaskShutdownBehavior::BLOCK_SHUTDOWN)
    ++num_block_shutdown_pending_;
  sequence->tasks.push_back(std::move(task));
  // Pushing a scheduled sequence twice would let two workers run its tasks at once. The worker
  // that has it, or takes it later, finds the added task.
  if (sequence->scheduled)
    return;
  sequence->scheduled = true;
  sequence->queue->by_priority[static_cast<int>(sequence->traits.priority())]
      .push_back(sequence);
  sequence->queue->cv.Signal();
  // The signaled worker still counts as idle here. With one idle worker, two quick parallel posts
  // compare 1 with 1, then 2 with 1, and the second starts another.
  if (sequence->queue == &shared_queue_)
    MaybeStartSharedWorkerLocked();
}

void ThreadPoolImpl::WorkerLoop(PoolWorkQueue* queue) {
  AutoLock lock(lock_);
  for (;;) {
    // Loops because another worker may have emptied the queue first.
    while (!joining_ && queue->empty())
      queue->cv.Wait();
    if (joining_)
      return;

    scoped_refptr<PoolSequence> sequence;
    // Index 2 is the highest priority; a lower deque is reached only if those above are empty.
    for (int priority = 2; priority >= 0 && !sequence; --priority) {
      auto& deque = queue->by_priority[priority];
      if (!deque.empty()) {
        sequence = std::move(deque.front());
        deque.pop_front();
      }
    }
    // There is a front task because a sequence is queued only while it has one. Its scheduled flag
    // stays true during the run, so new posts just append.
    PoolTask task = std::move(sequence->tasks.front());
    sequence->tasks.pop_front();
    const bool shared = queue == &shared_queue_;
    if (shared)
      --num_idle_shared_workers_;
    const TaskShutdownBehavior behavior = task.behavior;
    // Decided once, so the SKIP_ON_SHUTDOWN count is lowered exactly when it was raised, even if
    // shutdown begins during the run. A task that is not run is still destroyed and counted down.
    const bool run =
        !shutdown_started_ || behavior == TaskShutdownBehavior::BLOCK_SHUTDOWN;
    if (run && behavior == TaskShutdownBehavior::SKIP_ON_SHUTDOWN)
      ++num_skip_on_shutdown_running_;

    {
      AutoUnlock unlock(lock_);
      PoolTask local = std::move(task);
      if (run)
        RunTask(sequence, local);
      // `local` (the closure and its bound state) dies here, unlocked.
    }

    if (run && behavior == TaskShutdownBehavior::SKIP_ON_SHUTDOWN)
      --num_skip_on_shutdown_running_;
    if (behavior == TaskShutdownBehavior::BLOCK_SHUTDOWN &&
        num_block_shutdown_pending_ > 0) {
      --num_block_shutdown_pending_;
    }
    // Lowered after the closure is gone, so a flush also waits for the destruction of bound state.
    if (num_incomplete_tasks_ > 0)
      --num_incomplete_tasks_;
    if (shared)
      ++num_idle_shared_workers_;
    // Waiters test different counters, so waking just one could pick one whose condition does not
    // hold yet.
    idle_cv_.Broadcast();

    // The sequence's next task is only queued now that this one is done,
    // which is what keeps a sequence's tasks in order and one at a time.
    if (!sequence->tasks.empty()) {
      // Going to the back lets others of equal priority in between: on one worker, tasks 1, 2, 3
      // of a sequence queued ahead of a single task X run as 1, X, 2, 3.
      queue->by_priority[static_cast<int>(sequence->traits.priority())]
          .push_back(sequence);
      queue->cv.Signal();
    } else {
      // Cleared under the same hold of the lock as the empty test, so a later post schedules the
      // sequence again and no task is stranded.
      sequence->scheduled = false;
    }
    // Drop the reference unlocked: it may be the last one.
    {
      AutoUnlock unlock(lock_);
      sequence = nullptr;
    }
  }
}

// Sleeps until the earliest run time and looks at the heap afresh after each wakeup, as the front
// may have changed or a join begun. Due tasks are queued, not run, so a slow task can't hold up
// the timers.
void ThreadPoolImpl::DelayedTaskLoop() {
  auto runs_later = [](const DelayedTask& a, const DelayedTask& b) {
    return DelayedRunsLater(a.run_time, a.order, b.run_time, b.order);
  };
  AutoLock lock(lock_);
  while (!joining_) {
    if (delayed_tasks_.empty()) {
      delayed_cv_.Wait();
      continue;
    }
    const TimeDelta wait = delayed_tasks_.front().run_time - TimeTicks::Now();
    if (wait.is_positive()) {
      delayed_cv_.TimedWait(wait);
      continue;
    }
    // Moves the earliest task to the back; the ordering must match that of push_heap in
    // PostTask().
    std::pop_heap(delayed_tasks_.begin(), delayed_tasks_.end(), runs_later);
    DelayedTask due = std::move(delayed_tasks_.back());
    delayed_tasks_.pop_back();
    if (shutdown_started_) {
      // Delayed tasks never run once shutdown has begun.
      AutoUnlock unlock(lock_);
      DelayedTask dropped = std::move(due);
      continue;
    }
    // The task goes behind those already in its sequence, so its place depends on when it fell
    // due, not on when it was posted.
    EnqueueLocked(due.sequence, std::move(due.task));
    AutoUnlock unlock(lock_);
    due.sequence = nullptr;
  }
}

// Called without the lock. Makes the sequence current and, except for parallel tasks, installs a
// default runner through which the task can post back to its own sequence. The caller's reference
// keeps the raw pointer valid.
void ThreadPoolImpl::RunTask(const scoped_refptr<PoolSequence>& sequence,
                             PoolTask& task) {
  const PoolSequence* previous = g_current_sequence;
  g_current_sequence = sequence.get();
  switch (sequence->kind) {
    case PoolSequence::Kind::kParallel:
      std::move(task.pending.task).Run();
      break;
    case PoolSequence::Kind::kSequenced: {
      SequencedTaskRunner::CurrentDefaultHandle handle(
          MakeRefCounted<PooledSequencedTaskRunner>(
              scoped_refptr<ThreadPoolImpl>(this), sequence));
      std::move(task.pending.task).Run();
      break;
    }
    case PoolSequence::Kind::kSingleThread: {
      SingleThreadTaskRunner::CurrentDefaultHandle handle(
          MakeRefCounted<PooledSingleThreadTaskRunner>(
              scoped_refptr<ThreadPoolImpl>(this), sequence));
      std::move(task.pending.task).Run();
      break;
    }
  }
  g_current_sequence = previous;
}

// static
const PoolSequence* ThreadPoolImpl::CurrentSequence() {
  return g_current_sequence;
}

// static
const PoolWorkQueue* ThreadPoolImpl::CurrentWorkQueue() {
  return g_current_work_queue;
}

}  // namespace internal
}  // namespace base
