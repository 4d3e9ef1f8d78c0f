/*
 * Prepares the constructing thread to run posted tasks in tests, with or without a thread pool
 * beside it. The fuller environment reuses a process-wide pool if there is one and otherwise
 * starts its own, which it then also tears down. Its idle loop alternates between draining the
 * main thread and checking the pool, since tasks on either side can post to the other.
 */
#include "base/test_support/task_environment.h"

#include "base/logging.h"
#include "base/run_loop.h"
#include "base/task/current_thread.h"
#include "base/task/glib_task_runner.h"
#include "base/task/single_thread_task_executor.h"
#include "base/task/thread_loop_state.h"
#include "base/task/thread_pool/thread_pool_impl.h"
#include "base/task/thread_pool/thread_pool_instance.h"
#include "base/time/time.h"

namespace base {
namespace test {

namespace {

MessagePumpType ToPumpType(TaskEnvironment::MainThreadType type) {
  switch (type) {
    case TaskEnvironment::MainThreadType::UI:
      return MessagePumpType::UI;
    case TaskEnvironment::MainThreadType::IO:
      return MessagePumpType::IO;
    case TaskEnvironment::MainThreadType::DEFAULT:
      break;
  }
  return MessagePumpType::DEFAULT;
}

}  // namespace

TaskEnvironment::TaskEnvironment(MainThreadType main_thread_type)
    : executor_(std::make_unique<SingleThreadTaskExecutor>(
          ToPumpType(main_thread_type))) {
  if (!ThreadPoolInstance::Get()) {
    ThreadPoolInstance::CreateAndStartWithDefaultParams("TaskEnvironment");
    owns_thread_pool_ = true;
  }
}

TaskEnvironment::~TaskEnvironment() {
  run_until_quit_loop_.reset();
  // The pool is joined before the executor goes, so its threads have ended by the time the main
  // thread's runner is torn down. A pool found at construction is left running.
  if (owns_thread_pool_) {
    if (ThreadPoolInstance* pool = ThreadPoolInstance::Get()) {
      pool->Shutdown();
      pool->JoinForTesting();
    }
    // Clears the global pointer so that a later environment finds no pool and starts a fresh one.
    ThreadPoolInstance::Set(nullptr);
  }
  executor_.reset();
}

scoped_refptr<SingleThreadTaskRunner>
TaskEnvironment::GetMainThreadTaskRunner() {
  return executor_->task_runner();
}

void TaskEnvironment::RunUntilIdle() {
  internal::GLibTaskRunner* main_runner =
      internal::ThreadLoopState::Get().task_runner;
  for (;;) {
    RunLoop().RunUntilIdle();
    ThreadPoolInstance* pool = ThreadPoolInstance::Get();
    // The pool is checked first: once it is idle, whatever its tasks posted
    // here is already queued and visible below.
    const bool pool_idle = !pool || pool->impl()->WaitUntilIdle(TimeDelta());
    // Both sides must be quiet in the same round. If a pool task posts a reply here and the pool
    // then goes idle, the queued reply forces another round.
    if (pool_idle && !(main_runner && main_runner->HasRunnableTask()))
      return;
    // Wait a little for the pool rather than flushing it, so pool tasks that
    // wait for main-thread work cannot deadlock against this thread.
    if (!pool_idle)
      pool->impl()->WaitUntilIdle(Milliseconds(1));
  }
}

void TaskEnvironment::RunUntilQuit() {
  // Whichever of this method and QuitClosure() comes first creates the loop, so a closure taken
  // beforehand ends this run. The loop is dropped afterwards, so the next run needs a new closure.
  if (!run_until_quit_loop_)
    run_until_quit_loop_ = std::make_unique<RunLoop>();
  run_until_quit_loop_->Run();
  run_until_quit_loop_.reset();
}

RepeatingClosure TaskEnvironment::QuitClosure() {
  if (!run_until_quit_loop_)
    run_until_quit_loop_ = std::make_unique<RunLoop>();
  return run_until_quit_loop_->QuitClosure();
}

SingleThreadTaskEnvironment::SingleThreadTaskEnvironment(
    TaskEnvironment::MainThreadType main_thread_type)
    : executor_(std::make_unique<SingleThreadTaskExecutor>(
          ToPumpType(main_thread_type))) {}

SingleThreadTaskEnvironment::~SingleThreadTaskEnvironment() = default;

scoped_refptr<SingleThreadTaskRunner>
SingleThreadTaskEnvironment::GetMainThreadTaskRunner() {
  return executor_->task_runner();
}

void SingleThreadTaskEnvironment::RunUntilIdle() {
  RunLoop().RunUntilIdle();
}

}  // namespace test
}  // namespace base
