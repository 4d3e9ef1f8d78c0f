/*
 * Forwards static posting calls to whichever pool is current at the time of the call. The
 * overloads without traits fill in default ones, and the immediate posts become delayed posts with
 * a zero delay, so simple posts meet in one PostDelayedTask() overload. Posts with a reply go
 * through a freshly created task runner instead. CurrentPool() stands behind all of these paths
 * and supplies a pool even without an instance.
 */
#include "base/task/thread_pool.h"

#include <utility>

#include "base/logging.h"
#include "base/task/thread_pool/thread_pool_impl.h"
#include "base/task/thread_pool/thread_pool_instance.h"

namespace base {

namespace {

// The current pool, or a joined one (refusing everything) when there is no
// instance.
scoped_refptr<internal::ThreadPoolImpl> CurrentPool() {
  if (ThreadPoolInstance* instance = ThreadPoolInstance::Get())
    return instance->impl();
  LOG(ERROR) << "no ThreadPoolInstance: pool tasks are refused";
  // Made anew on each such call, so callers can use the result without a null check and a refused
  // post takes the same path as a normal one.
  auto dead = MakeRefCounted<internal::ThreadPoolImpl>("NoThreadPool");
  dead->JoinForTesting();
  return dead;
}

}  // namespace

// static
bool ThreadPool::PostTask(const Location& from_here, OnceClosure task) {
  // Default traits mean USER_VISIBLE priority and SKIP_ON_SHUTDOWN, so a task that has not started
  // when shutdown begins is dropped.
  return PostDelayedTask(from_here, TaskTraits(), std::move(task), TimeDelta());
}

// static
bool ThreadPool::PostTask(const Location& from_here,
                          const TaskTraits& traits,
                          OnceClosure task) {
  return PostDelayedTask(from_here, traits, std::move(task), TimeDelta());
}

// static
bool ThreadPool::PostDelayedTask(const Location& from_here,
                                 OnceClosure task,
                                 TimeDelta delay) {
  return PostDelayedTask(from_here, TaskTraits(), std::move(task), delay);
}

// static
bool ThreadPool::PostDelayedTask(const Location& from_here,
                                 const TaskTraits& traits,
                                 OnceClosure task,
                                 TimeDelta delay) {
  return CurrentPool()->PostTaskWithTraits(traits, from_here, std::move(task),
                                           delay);
}

// static
bool ThreadPool::PostTaskAndReply(const Location& from_here,
                                  OnceClosure task,
                                  OnceClosure reply) {
  return PostTaskAndReply(from_here, TaskTraits(), std::move(task),
                          std::move(reply));
}

// static
bool ThreadPool::PostTaskAndReply(const Location& from_here,
                                  const TaskTraits& traits,
                                  OnceClosure task,
                                  OnceClosure reply) {
  // The reply logic lives in TaskRunner, hence the temporary runner. It returns false without
  // posting when the calling thread has no current default sequenced runner for the reply to come
  // back to.
  return CreateTaskRunner(traits)->PostTaskAndReply(from_here, std::move(task),
                                                    std::move(reply));
}

// static
scoped_refptr<TaskRunner> ThreadPool::CreateTaskRunner(
    const TaskTraits& traits) {
  // The pool is looked up when the runner is created, not each time a task is posted to it.
  return CurrentPool()->CreateTaskRunner(traits);
}

// static
scoped_refptr<SequencedTaskRunner> ThreadPool::CreateSequencedTaskRunner(
    const TaskTraits& traits) {
  return CurrentPool()->CreateSequencedTaskRunner(traits);
}

// static
scoped_refptr<SingleThreadTaskRunner> ThreadPool::CreateSingleThreadTaskRunner(
    const TaskTraits& traits,
    SingleThreadTaskRunnerThreadMode thread_mode) {
  // The pool takes a flag instead of the enum: DEDICATED becomes true, SHARED false.
  return CurrentPool()->CreateSingleThreadTaskRunner(
      traits, thread_mode == SingleThreadTaskRunnerThreadMode::DEDICATED);
}

}  // namespace base
