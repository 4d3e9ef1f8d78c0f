/*
 * Gives each browser thread ID one process-wide task runner whose target can be set and removed
 * while callers keep the same reference. A runner refuses posts at first, keeps them after
 * StartQueueing(), forwards them after Attach() and refuses them again after Detach(). The static
 * methods find the runner through RunnerFor(), and thread checks compare the current thread's id
 * with the one given to Attach(). One lock per runner guards its state, kept tasks, target and
 * thread id, so calls may come from different threads.
 */
#include "content/browser/browser_thread_impl.h"

#include <utility>
#include <vector>

#include "base/logging.h"
#include "base/no_destructor.h"
#include "base/synchronization/lock.h"
#include "base/time/time.h"
#include "content/public/browser/browser_thread.h"

namespace content {

namespace {

// The runner callers see. It outlives every real thread, so a reference
// kept by an object is always safe to post to: the post simply fails when
// the thread is not there.
class BrowserThreadTaskRunner : public base::SingleThreadTaskRunner {
 public:
  BrowserThreadTaskRunner() = default;

  void StartQueueing() {
    base::AutoLock lock(lock_);
    // A forwarding runner is left alone: queueing again would hold tasks back from a thread that
    // is already there.
    if (state_ == State::kRefusing)
      state_ = State::kQueueing;
  }

  // Works from either of the other two states; a runner that was refusing has no kept tasks to
  // hand over. `target` must not be this runner, as posting to it here would take `lock_` a second
  // time.
  bool Attach(scoped_refptr<base::SingleThreadTaskRunner> target,
              base::PlatformThreadId thread_id) {
    base::AutoLock lock(lock_);
    if (state_ == State::kForwarding)
      return false;
    // Handing over under the lock keeps the kept tasks ahead of any post
    // made meanwhile. The target has just started, so it accepts them.
    const base::TimeTicks now = base::TimeTicks::Now();
    for (KeptTask& kept : kept_tasks_) {
      // The time spent waiting counts towards the delay: a 50 ms task kept for 30 ms is posted
      // with 20 ms, while one kept for 80 ms comes to -30 ms and is posted with none.
      base::TimeDelta delay = kept.delay - (now - kept.posted_at);
      if (delay.is_negative())
        delay = base::TimeDelta();
      if (kept.nestable) {
        target->PostDelayedTask(kept.from_here, std::move(kept.task), delay);
      } else {
        target->PostNonNestableDelayedTask(kept.from_here, std::move(kept.task),
                                           delay);
      }
    }
    kept_tasks_.clear();
    target_ = std::move(target);
    thread_id_ = thread_id;
    state_ = State::kForwarding;
    return true;
  }

  // Moves the tasks and the target into locals, which are destroyed after the inner block has
  // released the lock. A task destructor that posts here gets false, since the state is kRefusing
  // by then. A later Attach() can put the runner back to work.
  void Detach() {
    std::vector<KeptTask> dropped;
    scoped_refptr<base::SingleThreadTaskRunner> old_target;
    {
      base::AutoLock lock(lock_);
      dropped.swap(kept_tasks_);
      old_target = std::move(target_);
      thread_id_ = base::kInvalidThreadId;
      state_ = State::kRefusing;
    }
    // The tasks' destructors may post again; the lock is free by now.
  }

  bool IsAttached() const {
    base::AutoLock lock(lock_);
    return state_ == State::kForwarding;
  }

  // base::SingleThreadTaskRunner:
  bool PostDelayedTask(const base::Location& from_here,
                       base::OnceClosure task,
                       base::TimeDelta delay) override {
    return Post(from_here, std::move(task), delay, /*nestable=*/true);
  }
  bool PostNonNestableDelayedTask(const base::Location& from_here,
                                  base::OnceClosure task,
                                  base::TimeDelta delay) override {
    return Post(from_here, std::move(task), delay, /*nestable=*/false);
  }
  bool RunsTasksInCurrentSequence() const override {
    base::AutoLock lock(lock_);
    // False while tasks are only being queued, even on the thread that will be attached later.
    return state_ == State::kForwarding &&
           thread_id_ == base::PlatformThread::CurrentId();
  }

 private:
  enum class State { kRefusing, kQueueing, kForwarding };

  struct KeptTask {
    base::Location from_here;
    base::OnceClosure task;
    base::TimeDelta delay;
    // Lets Attach() take the waiting time off the delay.
    base::TimeTicks posted_at;
    bool nestable;
  };

  ~BrowserThreadTaskRunner() override = default;

  bool Post(const base::Location& from_here,
            base::OnceClosure task,
            base::TimeDelta delay,
            bool nestable) {
    // A reference of its own, so a Detach() on another thread after the lock is released cannot
    // destroy the target during the post. Such a post still reaches the old target, which decides
    // whether to take the task.
    scoped_refptr<base::SingleThreadTaskRunner> target;
    {
      base::AutoLock lock(lock_);
      switch (state_) {
        case State::kRefusing:
          break;
        case State::kQueueing:
          kept_tasks_.push_back({from_here, std::move(task), delay,
                                 base::TimeTicks::Now(), nestable});
          return true;
        case State::kForwarding:
          target = target_;
          break;
      }
    }
    // Outside the lock: a refused task is destroyed right here, and its
    // destructor may post to this runner again.
    if (!target)
      return false;
    return nestable ? target->PostDelayedTask(from_here, std::move(task), delay)
                    : target->PostNonNestableDelayedTask(
                          from_here, std::move(task), delay);
  }

  mutable base::Lock lock_;
  State state_ = State::kRefusing;                      // Guarded by lock_.
  std::vector<KeptTask> kept_tasks_;                    // Guarded by lock_.
  scoped_refptr<base::SingleThreadTaskRunner> target_;  // Guarded by lock_.
  base::PlatformThreadId thread_id_ = base::kInvalidThreadId;  // lock_.
};

// Indexed by ID, so the order has to follow the enum's values.
constexpr const char* kThreadNames[BrowserThread::ID_COUNT] = {
    "UI",
    "IO",
};

bool IsValid(BrowserThread::ID identifier) {
  return identifier >= 0 && identifier < BrowserThread::ID_COUNT;
}

BrowserThreadTaskRunner* RunnerFor(BrowserThread::ID identifier) {
  // Built on first use, which C++ makes thread-safe, and never destroyed, so the raw pointers
  // handed out stay valid until the process ends.
  static base::NoDestructor<std::vector<scoped_refptr<BrowserThreadTaskRunner>>>
      runners([] {
        std::vector<scoped_refptr<BrowserThreadTaskRunner>> list;
        for (int i = 0; i < BrowserThread::ID_COUNT; ++i)
          list.push_back(base::MakeRefCounted<BrowserThreadTaskRunner>());
        return list;
      }());
  if (!IsValid(identifier))
    return nullptr;
  return (*runners)[identifier].get();
}

}  // namespace

// static
void BrowserThreadImpl::StartQueueing(BrowserThread::ID identifier) {
  if (BrowserThreadTaskRunner* runner = RunnerFor(identifier))
    runner->StartQueueing();
}

// static
bool BrowserThreadImpl::Attach(
    BrowserThread::ID identifier,
    scoped_refptr<base::SingleThreadTaskRunner> task_runner,
    base::PlatformThreadId thread_id) {
  BrowserThreadTaskRunner* runner = RunnerFor(identifier);
  if (!runner || !task_runner) {
    LOG(ERROR) << "Cannot attach browser thread " << identifier;
    return false;
  }
  if (!runner->Attach(std::move(task_runner), thread_id)) {
    LOG(ERROR) << "Browser thread " << BrowserThread::GetThreadName(identifier)
               << " is already attached";
    return false;
  }
  return true;
}

// static
void BrowserThreadImpl::Detach(BrowserThread::ID identifier) {
  if (BrowserThreadTaskRunner* runner = RunnerFor(identifier))
    runner->Detach();
}

// static
bool BrowserThread::CurrentlyOn(ID identifier) {
  BrowserThreadTaskRunner* runner = RunnerFor(identifier);
  return runner && runner->RunsTasksInCurrentSequence();
}

// static
bool BrowserThread::IsThreadInitialized(ID identifier) {
  BrowserThreadTaskRunner* runner = RunnerFor(identifier);
  return runner && runner->IsAttached();
}

// static
bool BrowserThread::GetCurrentThreadIdentifier(ID* identifier) {
  // The lowest ID wins when two are attached to the same thread. `*identifier` is written only on
  // success.
  for (int i = 0; i < ID_COUNT; ++i) {
    if (CurrentlyOn(static_cast<ID>(i))) {
      *identifier = static_cast<ID>(i);
      return true;
    }
  }
  return false;
}

// static
scoped_refptr<base::SingleThreadTaskRunner>
BrowserThread::GetTaskRunnerForThread(ID identifier) {
  // The runner is returned whether or not a thread is attached; null is only for an ID out of
  // range.
  BrowserThreadTaskRunner* runner = RunnerFor(identifier);
  if (!runner) {
    LOG(ERROR) << "No browser thread " << static_cast<int>(identifier);
    return nullptr;
  }
  return runner;
}

// static
std::string BrowserThread::GetCurrentlyOnErrorMessage(ID expected) {
  std::string actual = "a thread that is not a browser thread";
  ID current;
  if (GetCurrentThreadIdentifier(&current))
    actual = std::string("the ") + GetThreadName(current) + " thread";
  // A thread may have no name or an empty one; the brackets are then left out.
  const char* name = base::PlatformThread::GetName();
  if (name && *name)
    actual += std::string(" (") + name + ")";
  return std::string("Must be called on the ") + GetThreadName(expected) +
         " thread; currently on " + actual + ".";
}

// static
const char* BrowserThread::GetThreadName(ID identifier) {
  return IsValid(identifier) ? kThreadNames[identifier] : "unknown";
}

// Gives the same runner whatever the traits, also before the UI thread is attached, so callers can
// take it early.
scoped_refptr<base::SingleThreadTaskRunner> GetUIThreadTaskRunner(
    const BrowserTaskTraits& traits) {
  return BrowserThread::GetTaskRunnerForThread(BrowserThread::UI);
}

scoped_refptr<base::SingleThreadTaskRunner> GetIOThreadTaskRunner(
    const BrowserTaskTraits& traits) {
  return BrowserThread::GetTaskRunnerForThread(BrowserThread::IO);
}

}  // namespace content
