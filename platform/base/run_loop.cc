#include "base/run_loop.h"

#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/task/glib_task_runner.h"
#include "base/task/thread_loop_state.h"

namespace base {

namespace {

// When idle-quitting, iterations that dispatch sources but run no work are
// tolerated this many times in a row before the loop counts as idle, so an
// ever-ready source (a GLib idle handler returning TRUE, a pipe that is
// always readable, whatever tasks such sources post) cannot keep it alive.
constexpr int kMaxIdleIterationsWithoutWork = 16;

}  // namespace

RunLoop::QuitState::QuitState(GMainContext* context)
    : context_(g_main_context_ref(context)) {}

RunLoop::QuitState::~QuitState() {
  g_main_context_unref(context_);
}

void RunLoop::QuitState::Quit() {
  quit.store(true, std::memory_order_release);
  g_main_context_wakeup(context_);
}

void RunLoop::QuitState::QuitWhenIdle() {
  quit_when_idle.store(true, std::memory_order_release);
  g_main_context_wakeup(context_);
}

RunLoop::RunLoop(Type type)
    : type_(type),
      context_(g_main_context_ref_thread_default()),
      state_(MakeRefCounted<QuitState>(context_)) {}

RunLoop::~RunLoop() {
  DCHECK(!running_) << "RunLoop destroyed while running";
  g_main_context_unref(context_);
}

void RunLoop::Run(const Location& location) {
  if (ran_) {
    LOG(ERROR) << "RunLoop::Run called twice (from " << location.ToString()
               << ")";
    return;
  }
  ran_ = true;
  if (state_->quit.load(std::memory_order_acquire))
    return;

  internal::ThreadLoopState& thread_state = internal::ThreadLoopState::Get();
  thread_state.frames.push_back({&state_->quit,
                                 type_ == Type::kNestableTasksAllowed,
                                 thread_state.task_depth});
  running_ = true;

  // The frame's place, not a reference: nested loops grow the vector.
  const size_t frame_index = thread_state.frames.size() - 1;
  bool idle_quit_seen = false;
  int idle_iterations_without_work = 0;
  while (!state_->quit.load(std::memory_order_acquire)) {
    if (!state_->quit_when_idle.load(std::memory_order_acquire)) {
      g_main_context_iteration(context_, TRUE);
      continue;
    }
    internal::GLibTaskRunner* runner = thread_state.task_runner;
    internal::ThreadLoopState::Frame& frame = thread_state.frames[frame_index];
    if (!idle_quit_seen) {
      // What is queued now still runs, whoever posted it; later input does
      // not hold the loop.
      idle_quit_seen = true;
      frame.pending_limit = runner ? runner->NextPostOrder() : 0;
    }
    const uint64_t work_before = frame.work_tasks_run;
    const bool dispatched = g_main_context_iteration(context_, FALSE);
    if (state_->quit.load(std::memory_order_acquire) || !dispatched)
      break;
    const internal::ThreadLoopState::Frame& after =
        thread_state.frames[frame_index];
    if (after.work_tasks_run != work_before ||
        (runner && runner->HasRunnableWork(after.pending_limit))) {
      idle_iterations_without_work = 0;
    } else if (++idle_iterations_without_work >=
               kMaxIdleIterationsWithoutWork) {
      break;
    }
  }

  running_ = false;
  DCHECK(thread_state.frames.back().quit_requested == &state_->quit);
  thread_state.frames.pop_back();
}

void RunLoop::RunUntilIdle() {
  QuitWhenIdle();
  Run();
}

bool RunLoop::AnyQuitCalled() {
  return state_->quit.load(std::memory_order_acquire) ||
         state_->quit_when_idle.load(std::memory_order_acquire);
}

void RunLoop::Quit() {
  state_->Quit();
}

void RunLoop::QuitWhenIdle() {
  state_->QuitWhenIdle();
}

RepeatingClosure RunLoop::QuitClosure() {
  return BindRepeating(&QuitState::Quit, state_);
}

RepeatingClosure RunLoop::QuitWhenIdleClosure() {
  return BindRepeating(&QuitState::QuitWhenIdle, state_);
}

// static
bool RunLoop::IsRunningOnCurrentThread() {
  return !internal::ThreadLoopState::Get().frames.empty();
}

// static
bool RunLoop::IsNestedOnCurrentThread() {
  return internal::ThreadLoopState::Get().frames.size() > 1;
}

}  // namespace base
