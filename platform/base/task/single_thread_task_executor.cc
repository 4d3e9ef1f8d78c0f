/*
 * Attaches a GLib-backed task runner to the calling thread and undoes that on destruction. Each
 * constructor settles on a GMainContext, pushes it as thread-default if it is not already current,
 * and obtains a runner for it; Bind() then publishes that runner in ThreadLoopState and through
 * the default handle. The destructor unwinds these steps, so it has to run on the same thread.
 */
#include "base/task/single_thread_task_executor.h"

#include <unistd.h>

#include <utility>

#include "base/logging.h"
#include "base/task/glib_task_runner.h"
#include "base/task/thread_loop_state.h"
#include "base/threading/platform_thread.h"

namespace base {

namespace {

// The context the executor should use when none is given, with a
// reference. Sets *needs_push when it is a new one for this thread.
GMainContext* ContextForCurrentThread(bool* needs_push) {
  *needs_push = false;
  if (GMainContext* context = g_main_context_get_thread_default())
    return g_main_context_ref(context);
  // On Linux the main thread's id equals the process id. GLib returns null as the thread default
  // when nothing was pushed, so the global context has to be asked for by name.
  if (PlatformThread::CurrentId() == getpid())
    return g_main_context_ref(g_main_context_default());
  // A secondary thread iterating the global default context would fight the
  // main thread for it.
  *needs_push = true;
  return g_main_context_new();
}

}  // namespace

SingleThreadTaskExecutor::SingleThreadTaskExecutor(MessagePumpType type)
    : type_(type) {
  bool needs_push = false;
  GMainContext* context = ContextForCurrentThread(&needs_push);
  if (needs_push) {
    g_main_context_push_thread_default(context);
    // A reference of the executor's own, which keeps the context valid until the destructor has
    // popped it.
    pushed_context_ = g_main_context_ref(context);
  }
  glib_runner_ = MakeRefCounted<internal::GLibTaskRunner>(context, type);
  // Balances the reference taken in ContextForCurrentThread(); this constructor owns one on each
  // path.
  g_main_context_unref(context);
  Bind();
}

SingleThreadTaskExecutor::SingleThreadTaskExecutor(MessagePumpType type,
                                                   GMainContext* context)
    : type_(type) {
  CHECK(context) << "SingleThreadTaskExecutor needs a context";
  GMainContext* current = g_main_context_get_thread_default();
  // Null stands for the global default only on the main thread. There, passing
  // g_main_context_default() pushes nothing, while a secondary thread without a context compares
  // against null and pushes.
  if (!current && PlatformThread::CurrentId() == getpid())
    current = g_main_context_default();
  if (context != current) {
    g_main_context_push_thread_default(context);
    pushed_context_ = g_main_context_ref(context);
  }
  glib_runner_ = MakeRefCounted<internal::GLibTaskRunner>(context, type);
  Bind();
}

// type_ is declared before glib_runner_, so type() is read before the move empties the parameter.
SingleThreadTaskExecutor::SingleThreadTaskExecutor(
    scoped_refptr<internal::GLibTaskRunner> task_runner)
    : type_(task_runner->type()), glib_runner_(std::move(task_runner)) {
  GMainContext* context = glib_runner_->context();
  GMainContext* current = g_main_context_get_thread_default();
  if (!current && PlatformThread::CurrentId() == getpid())
    current = g_main_context_default();
  if (context != current) {
    g_main_context_push_thread_default(context);
    pushed_context_ = g_main_context_ref(context);
  }
  Bind();
}

void SingleThreadTaskExecutor::Bind() {
  internal::ThreadLoopState& state = internal::ThreadLoopState::Get();
  DCHECK(!state.task_runner)
      << "a thread gets one SingleThreadTaskExecutor at a time";
  previous_thread_runner_ = state.task_runner;
  // A raw pointer: glib_runner_ keeps the object alive until the destructor puts the old value
  // back.
  state.task_runner = glib_runner_.get();
  glib_runner_->BindToCurrentThread();
  task_runner_ = glib_runner_;
  default_handle_ =
      std::make_unique<SingleThreadTaskRunner::CurrentDefaultHandle>(
          task_runner_);
}

SingleThreadTaskExecutor::~SingleThreadTaskExecutor() {
  // Pending tasks are destroyed with the default handle still installed, as
  // their destructors may look for it.
  glib_runner_->Shutdown();
  default_handle_.reset();
  internal::ThreadLoopState::Get().task_runner = previous_thread_runner_;
  // Null when the context was already current, in which case there is nothing to pop. GLib expects
  // the popped context to be on top of the thread's stack, so contexts pushed later must be gone
  // by now.
  if (pushed_context_) {
    g_main_context_pop_thread_default(pushed_context_);
    g_main_context_unref(pushed_context_);
  }
}

}  // namespace base
