/*
 * Keeps posted tasks in a locked heap and runs them from a GSource on the bound thread. A post
 * pushes into the heap and wakes the context if needed; GLib then calls prepare and check, which
 * ask ComputeReadiness(), and dispatch, which alternates TakeRunnableTask() and RunTask().
 * ThreadLoopState decides at each step what the current nesting level allows. Call
 * BindToCurrentThread() once before tasks can run, and Shutdown() on that thread before the last
 * outside reference goes, because the attached source holds a reference of its own.
 */
#include "base/task/glib_task_runner.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "base/logging.h"
#include "base/task/task_observer.h"
#include "base/task/thread_loop_state.h"
#include "base/trace_event/trace_event.h"

namespace base {
namespace internal {

namespace {

// Upper bound on tasks run per dispatch, so GDK events and other sources on
// the context are not starved by a long queue.
constexpr int kMaxTasksPerDispatch = 16;

}  // namespace

namespace {

// Min-heap order: the earliest desired time first, then post order.
template <typename Queued>
bool RunsLater(const Queued& a, const Queued& b) {
  // The standard heap functions keep the greatest element in front, so "greater" must mean "runs
  // later" here. For two tasks due at the same time with orders 3 and 7, the one with 7 compares
  // as later and 3 is taken first.
  const TimeTicks a_time = a.task.GetDesiredExecutionTime();
  const TimeTicks b_time = b.task.GetDesiredExecutionTime();
  if (a_time != b_time)
    return a_time > b_time;
  return a.order > b.order;
}

}  // namespace

// GLib allocates this struct and passes it back as a GSource*, so `base` must remain the first
// member for the casts to hold.
struct GLibTaskRunner::Source {
  GSource base;
  // Holds a reference, dropped when the source is finalized.
  GLibTaskRunner* runner;
};

GLibTaskRunner::GLibTaskRunner(GMainContext* context, MessagePumpType type)
    : context_(g_main_context_ref(context)), type_(type) {}

GLibTaskRunner::~GLibTaskRunner() {
  DCHECK(!source_) << "task runner destroyed while attached";
  // Destroy leftover tasks (the runner was never bound, or never shut down)
  // before the context goes.
  std::vector<QueuedTask> dropped;
  {
    // Tasks are swapped out under the lock but destroyed after it is released, because a closure's
    // destructor may post and would then need lock_ again.
    AutoLock lock(lock_);
    accepting_tasks_ = false;
    dropped.swap(queue_);
  }
  dropped.clear();
  deferred_non_nestable_.clear();
  g_main_context_unref(context_);
}

void GLibTaskRunner::BindToCurrentThread() {
  DCHECK_EQ(thread_id_.load(), kInvalidThreadId) << "bound twice";
  // The thread id is set before the source is attached, since ComputeReadiness() refuses to run
  // tasks on a thread that does not match it.
  thread_id_.store(PlatformThread::CurrentId(), std::memory_order_release);
  // The table is static because GLib keeps the pointer to it for the life of the source.
  static GSourceFuncs source_funcs = {&GLibTaskRunner::SourcePrepare,
                                      &GLibTaskRunner::SourceCheck,
                                      &GLibTaskRunner::SourceDispatch,
                                      &GLibTaskRunner::SourceFinalize,
                                      nullptr,
                                      nullptr};
  source_ = g_source_new(&source_funcs, sizeof(Source));
  auto* source = reinterpret_cast<Source*>(source_);
  // This reference belongs to the source and is given back in SourceFinalize().
  AddRef();
  source->runner = this;
  g_source_set_name(source_, "base tasks");
  g_source_set_priority(source_, G_PRIORITY_DEFAULT);
  // Nested run loops started by a task iterate the context from inside this
  // source's dispatch; without this GLib would skip the source there.
  g_source_set_can_recurse(source_, TRUE);
  g_source_attach(source_, context_);
  // Anything posted before binding must be noticed.
  g_main_context_wakeup(context_);
}

void GLibTaskRunner::Shutdown() {
  DCHECK(RunsTasksInCurrentSequence());
  if (shut_down_)
    return;
  // Set before the observers are told, so a nested Shutdown() returns at once and no further task
  // starts. Posts are still accepted until accepting_tasks_ is cleared below; whatever observers
  // post is dropped with the rest.
  shut_down_ = true;

  // The loop walks a copy, so an observer may unregister itself from within the callback.
  for (DestructionObserver* observer :
       std::vector<DestructionObserver*>(destruction_observers_)) {
    observer->WillDestroyCurrentMessageLoop();
  }
  destruction_observers_.clear();

  std::vector<QueuedTask> dropped;
  {
    AutoLock lock(lock_);
    accepting_tasks_ = false;
    dropped.swap(queue_);
  }
  std::deque<QueuedTask> dropped_deferred;
  dropped_deferred.swap(deferred_non_nestable_);
  // Destroying tasks can run arbitrary destructors, including ones that
  // post; those posts are refused now.
  dropped.clear();
  dropped_deferred.clear();

  if (source_) {
    GSource* source = source_;
    // Clearing the member first matters because releasing the source can delete this runner, whose
    // destructor expects source_ to be null. If Shutdown() is called from inside a dispatch, GLib
    // still holds the source, so the runner survives until that dispatch returns.
    source_ = nullptr;
    g_source_destroy(source);
    // May drop the last reference to this runner; touch nothing after.
    g_source_unref(source);
  }
}

bool GLibTaskRunner::PostDelayedTask(const Location& from_here,
                                     OnceClosure task,
                                     TimeDelta delay) {
  return Post(from_here, std::move(task), delay, Nestable::kNestable);
}

bool GLibTaskRunner::PostNonNestableDelayedTask(const Location& from_here,
                                                OnceClosure task,
                                                TimeDelta delay) {
  return Post(from_here, std::move(task), delay, Nestable::kNonNestable);
}

bool GLibTaskRunner::Post(const Location& from_here,
                          OnceClosure task,
                          TimeDelta delay,
                          Nestable nestable) {
  if (task.is_null()) {
    LOG(ERROR) << "null task posted from " << from_here.ToString();
    return false;
  }
  const TimeTicks now = TimeTicks::Now();
  // A refused task is destroyed when `pending` goes out of scope, after the
  // lock is released: its destructor may post again.
  PendingTask pending(from_here, std::move(task), now,
                      delay.is_positive() ? now + delay : TimeTicks(),
                      nestable);
  // Computed before taking the lock, as it reads only the thread id and state owned by the calling
  // thread.
  const bool from_input = PostIsInput();
  {
    AutoLock lock(lock_);
    if (!accepting_tasks_)
      return false;
    const uint64_t order = next_order_++;
    // The task's own number is an int, so it gets the low 31 bits and wraps to 0 after 2147483647.
    // Sorting uses the 64-bit order instead.
    pending.sequence_num = static_cast<int>(order & 0x7fffffff);
    queue_.push_back(QueuedTask{std::move(pending), order, from_input});
    std::push_heap(queue_.begin(), queue_.end(), RunsLater<QueuedTask>);
  }
  // The bound thread re-examines the queue before it next sleeps; any other
  // thread must wake it.
  if (thread_id_.load(std::memory_order_acquire) !=
      PlatformThread::CurrentId()) {
    // Before binding, the stored id is kInvalidThreadId, so posts from any thread take this path.
    g_main_context_wakeup(context_);
  }
  return true;
}

bool GLibTaskRunner::PostIsInput() const {
  // The thread check must come first: the loop state and running_task_from_input_ below belong to
  // the bound thread.
  if (!RunsTasksInCurrentSequence())
    return true;
  const ThreadLoopState& state = ThreadLoopState::Get();
  // A task's posts continue its own chain; outside a task, a running loop
  // means a native source's callback is posting.
  if (state.IsRunningTaskInInnermostLoop())
    return running_task_from_input_;
  // With no loop running, as when set-up code posts before starting one, the post counts as the
  // program's own work.
  return !state.frames.empty();
}

bool GLibTaskRunner::RunsTasksInCurrentSequence() const {
  return thread_id_.load(std::memory_order_acquire) ==
         PlatformThread::CurrentId();
}

void GLibTaskRunner::AddTaskObserver(TaskObserver* observer) {
  DCHECK(RunsTasksInCurrentSequence());
  if (!observer || std::find(task_observers_.begin(), task_observers_.end(),
                             observer) != task_observers_.end()) {
    return;
  }
  task_observers_.push_back(observer);
}

void GLibTaskRunner::RemoveTaskObserver(TaskObserver* observer) {
  DCHECK(RunsTasksInCurrentSequence());
  auto it = std::find(task_observers_.begin(), task_observers_.end(), observer);
  if (it == task_observers_.end())
    return;
  // Erasing during iteration would shift later entries under the index loops in RunTask(). With
  // three observers and the loop at index 0, erasing the first would move the second into its
  // place and the loop would skip it. While the task itself runs the depth is back to its outer
  // value, so removal there usually erases directly.
  if (observer_iteration_depth_ > 0)
    *it = nullptr;
  else
    task_observers_.erase(it);
}

void GLibTaskRunner::AddDestructionObserver(DestructionObserver* observer) {
  DCHECK(RunsTasksInCurrentSequence());
  if (observer &&
      std::find(destruction_observers_.begin(), destruction_observers_.end(),
                observer) == destruction_observers_.end()) {
    destruction_observers_.push_back(observer);
  }
}

void GLibTaskRunner::RemoveDestructionObserver(DestructionObserver* observer) {
  DCHECK(RunsTasksInCurrentSequence());
  std::erase(destruction_observers_, observer);
}

bool GLibTaskRunner::HasRunnableTask() {
  return ComputeReadiness(nullptr);
}

bool GLibTaskRunner::HasRunnableWork(uint64_t pending_limit) {
  if (shut_down_ || !RunsTasksInCurrentSequence())
    return false;
  const ThreadLoopState& state = ThreadLoopState::Get();
  if (!state.CanRunNestableTasks())
    return false;
  const bool top_level = state.CanRunNonNestableTasks();
  // With a limit of 5, an input task of order 4 counts and one of order 5 does not, while a task
  // from the program's own chain counts whatever its order. RunTask() applies the same test, so
  // keep the two in step.
  auto is_work = [pending_limit](const QueuedTask& queued) {
    return !queued.from_input || queued.order < pending_limit;
  };
  // Deferred tasks need no time check: they were already due when they were set aside.
  if (top_level && std::any_of(deferred_non_nestable_.begin(),
                               deferred_non_nestable_.end(), is_work)) {
    return true;
  }
  const TimeTicks now = TimeTicks::Now();
  AutoLock lock(lock_);
  // The whole queue is scanned, since the front task may be one that does not count while a later
  // one does.
  return std::any_of(queue_.begin(), queue_.end(), [&](const QueuedTask& q) {
    return q.task.GetDesiredExecutionTime() <= now &&
           (top_level || q.task.nestable == Nestable::kNestable) && is_work(q);
  });
}

uint64_t GLibTaskRunner::NextPostOrder() {
  AutoLock lock(lock_);
  return next_order_;
}

bool GLibTaskRunner::IsEmpty() {
  AutoLock lock(lock_);
  return queue_.empty() && deferred_non_nestable_.empty();
}

bool GLibTaskRunner::ComputeReadiness(gint* timeout_ms) {
  // GLib reads -1 as "no timeout of my own", so with nothing to run this source lets the context
  // sleep until another source or a wakeup ends the poll.
  if (timeout_ms)
    *timeout_ms = -1;
  // Only the bound thread runs tasks, even if another thread iterates the
  // context.
  if (shut_down_ || !RunsTasksInCurrentSequence())
    return false;
  const ThreadLoopState& state = ThreadLoopState::Get();
  if (!state.CanRunNestableTasks())
    return false;
  if (!deferred_non_nestable_.empty() && state.CanRunNonNestableTasks()) {
    if (timeout_ms)
      *timeout_ms = 0;
    return true;
  }
  AutoLock lock(lock_);
  if (queue_.empty())
    return false;
  // The front of the heap has the earliest time, so it alone determines the wait.
  const TimeDelta wait =
      queue_.front().task.GetDesiredExecutionTime() - TimeTicks::Now();
  if (!wait.is_positive()) {
    if (timeout_ms)
      *timeout_ms = 0;
    return true;
  }
  if (timeout_ms) {
    // Round up: waking early would just find nothing to do and spin.
    const int64_t ms = wait.InMillisecondsRoundedUp();
    *timeout_ms = ms > INT_MAX ? INT_MAX : static_cast<gint>(ms);
  }
  return false;
}

bool GLibTaskRunner::TakeRunnableTask(QueuedTask* out) {
  const ThreadLoopState& state = ThreadLoopState::Get();
  if (shut_down_ || !state.CanRunNestableTasks())
    return false;
  const bool top_level = state.CanRunNonNestableTasks();
  // Deferred tasks go ahead of the heap once the thread is at top level again, in the order they
  // were set aside.
  if (top_level && !deferred_non_nestable_.empty()) {
    *out = std::move(deferred_non_nestable_.front());
    deferred_non_nestable_.pop_front();
    return true;
  }
  const TimeTicks now = TimeTicks::Now();
  AutoLock lock(lock_);
  while (!queue_.empty() &&
         queue_.front().task.GetDesiredExecutionTime() <= now) {
    // pop_heap moves the earliest task to the back of the vector, where it can be moved out
    // cheaply.
    std::pop_heap(queue_.begin(), queue_.end(), RunsLater<QueuedTask>);
    QueuedTask queued = std::move(queue_.back());
    queue_.pop_back();
    // In a nested loop with a due non-nestable task 4 and nestable task 5, task 4 moves to the
    // side queue and task 5 is returned. Back at top level, task 4 is the next one taken.
    if (queued.task.nestable == Nestable::kNonNestable && !top_level) {
      deferred_non_nestable_.push_back(std::move(queued));
      continue;
    }
    *out = std::move(queued);
    return true;
  }
  return false;
}

void GLibTaskRunner::RunTask(QueuedTask& queued) {
  ThreadLoopState& state = ThreadLoopState::Get();
  // Counted before the task runs, while the last frame is still the loop that is running it; the
  // task may start a loop of its own.
  if (!state.frames.empty()) {
    ThreadLoopState::Frame& loop = state.frames.back();
    if (!queued.from_input || queued.order < loop.pending_limit)
      ++loop.work_tasks_run;
  }
  PendingTask& pending_task = queued.task;
  // Tasks nest when one starts a loop, so the outer task's flag is saved here and restored at the
  // end. Otherwise, posts made by the outer task after its nested loop would be classified by the
  // inner task's origin.
  const bool outer_task_from_input = running_task_from_input_;
  running_task_from_input_ = queued.from_input;
  ++state.task_depth;

  ++observer_iteration_depth_;
  // Indexing and rereading the size lets an observer add others during the loop; iterators could
  // be invalidated by the growth. An observer added by the task itself gets DidProcessTask() for
  // it without an earlier WillProcessTask().
  for (size_t i = 0; i < task_observers_.size(); ++i) {
    if (task_observers_[i])
      task_observers_[i]->WillProcessTask(pending_task, false);
  }
  --observer_iteration_depth_;

  {
    TRACE_EVENT1("toplevel", "RunTask", "src_func",
                 pending_task.posted_from.function_name());
    // Running consumes only the closure; the rest of pending_task stays valid for the observers
    // told afterwards. The enclosing block ends the trace event before they are called.
    std::move(pending_task.task).Run();
  }

  ++observer_iteration_depth_;
  for (size_t i = 0; i < task_observers_.size(); ++i) {
    if (task_observers_[i])
      task_observers_[i]->DidProcessTask(pending_task);
  }
  // Nulled entries are compacted only when the outermost iteration ends, since an observer that
  // runs a nested loop leaves an outer index loop in progress.
  if (--observer_iteration_depth_ == 0)
    std::erase(task_observers_, nullptr);

  --state.task_depth;
  running_task_from_input_ = outer_task_from_input;
}

// static
gboolean GLibTaskRunner::SourcePrepare(GSource* source, gint* timeout_ms) {
  return reinterpret_cast<Source*>(source)->runner->ComputeReadiness(
      timeout_ms);
}

// static
gboolean GLibTaskRunner::SourceCheck(GSource* source) {
  return reinterpret_cast<Source*>(source)->runner->ComputeReadiness(nullptr);
}

// static
gboolean GLibTaskRunner::SourceDispatch(GSource* source,
                                        GSourceFunc callback,
                                        gpointer user_data) {
  GLibTaskRunner* runner = reinterpret_cast<Source*>(source)->runner;
  const ThreadLoopState& state = ThreadLoopState::Get();
  // After 16 tasks control returns to GLib even if more are due; the next prepare reports the
  // source ready again with a zero timeout. Yielding is checked before a task is taken, so a task
  // is not removed from the queue and then left unrun.
  for (int i = 0; i < kMaxTasksPerDispatch; ++i) {
    if (state.ShouldYield())
      break;
    QueuedTask task;
    if (!runner->TakeRunnableTask(&task))
      break;
    runner->RunTask(task);
  }
  // Keeps the source attached when the queue is empty; detaching is left to Shutdown().
  return G_SOURCE_CONTINUE;
}

// static
void GLibTaskRunner::SourceFinalize(GSource* source) {
  GLibTaskRunner* runner = reinterpret_cast<Source*>(source)->runner;
  reinterpret_cast<Source*>(source)->runner = nullptr;
  // Balances the AddRef() in BindToCurrentThread() and may delete the runner.
  if (runner)
    runner->Release();
}

}  // namespace internal
}  // namespace base
