/*
 * Wraps the calling thread's task runner, looked up in ThreadLoopState, in a small handle that
 * holds a raw pointer and does not keep the runner alive. The observer methods check that the
 * handle has a runner and is used on that runner's thread before forwarding, since the runner
 * itself only asserts this. The UI and IO variants yield a null handle when the runner has another
 * pump type.
 */
#include "base/task/current_thread.h"

#include "base/logging.h"
#include "base/task/glib_task_runner.h"
#include "base/task/thread_loop_state.h"

namespace base {

namespace {

internal::GLibTaskRunner* CurrentRunner() {
  return internal::ThreadLoopState::Get().task_runner;
}

}  // namespace

CurrentThread::ScopedAllowApplicationTasksInNativeNestedLoop::
    ScopedAllowApplicationTasksInNativeNestedLoop() {
  // A count rather than a flag lets scopes overlap: with two alive it is 2, and ending one leaves
  // 1, so tasks stay allowed. Construct and destroy the object on the same thread, as each step
  // changes the current thread's state.
  ++internal::ThreadLoopState::Get().native_nested_allowances;
}

CurrentThread::ScopedAllowApplicationTasksInNativeNestedLoop::
    ~ScopedAllowApplicationTasksInNativeNestedLoop() {
  --internal::ThreadLoopState::Get().native_nested_allowances;
}

// static
CurrentThread CurrentThread::Get() {
  return CurrentThread(CurrentRunner());
}

// static
bool CurrentThread::IsSet() {
  return !!CurrentRunner();
}

void CurrentThread::AddTaskObserver(TaskObserver* observer) {
  if (!runner_ || !runner_->RunsTasksInCurrentSequence()) {
    LOG(ERROR) << "AddTaskObserver needs the thread's own CurrentThread";
    return;
  }
  runner_->AddTaskObserver(observer);
}

void CurrentThread::RemoveTaskObserver(TaskObserver* observer) {
  if (!runner_ || !runner_->RunsTasksInCurrentSequence()) {
    LOG(ERROR) << "RemoveTaskObserver needs the thread's own CurrentThread";
    return;
  }
  runner_->RemoveTaskObserver(observer);
}

void CurrentThread::AddDestructionObserver(DestructionObserver* observer) {
  // A null observer is logged here; the runner would ignore it silently.
  if (!runner_ || !runner_->RunsTasksInCurrentSequence() || !observer) {
    LOG(ERROR) << "AddDestructionObserver needs the thread's own "
                  "CurrentThread and an observer";
    return;
  }
  runner_->AddDestructionObserver(observer);
}

void CurrentThread::RemoveDestructionObserver(DestructionObserver* observer) {
  if (!runner_ || !runner_->RunsTasksInCurrentSequence()) {
    LOG(ERROR) << "RemoveDestructionObserver needs the thread's own "
                  "CurrentThread";
    return;
  }
  runner_->RemoveDestructionObserver(observer);
}

scoped_refptr<SingleThreadTaskRunner> CurrentThread::task_runner() const {
  // The returned reference keeps the runner alive beyond this handle, though after shutdown it
  // refuses posts.
  return scoped_refptr<SingleThreadTaskRunner>(runner_);
}

bool CurrentThread::IsIdleForTesting() {
  // A null handle, or one used on another thread, reports idle without looking at any queue.
  if (!runner_ || !runner_->RunsTasksInCurrentSequence())
    return true;
  return runner_->IsEmpty();
}

bool CurrentThread::IsBoundToCurrentThread() const {
  return runner_ && runner_ == CurrentRunner();
}

MessagePumpType CurrentThread::type() const {
  return runner_ ? runner_->type() : MessagePumpType::DEFAULT;
}

// static
CurrentUIThread CurrentUIThread::Get() {
  internal::GLibTaskRunner* runner = CurrentRunner();
  return CurrentUIThread(
      runner && runner->type() == MessagePumpType::UI ? runner : nullptr);
}

// static
bool CurrentUIThread::IsSet() {
  // This calls the Get() of this class, so a thread with a runner of another type counts as unset.
  return !!Get();
}

// static
CurrentIOThread CurrentIOThread::Get() {
  internal::GLibTaskRunner* runner = CurrentRunner();
  return CurrentIOThread(
      runner && runner->type() == MessagePumpType::IO ? runner : nullptr);
}

// static
bool CurrentIOThread::IsSet() {
  return !!Get();
}

}  // namespace base
