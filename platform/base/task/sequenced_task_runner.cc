/*
 * Tracks the calling thread's default sequenced runner and builds the simpler posting calls on the
 * virtual PostNonNestableDelayedTask(). Live handles form a stack linked through previous_, with
 * the thread-local pointer at the newest one, so they must be destroyed in reverse order on the
 * thread that made them.
 */
#include "base/task/sequenced_task_runner.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/logging.h"

namespace base {

namespace {

thread_local const scoped_refptr<SequencedTaskRunner>* g_current_default =
    nullptr;

}  // namespace

SequencedTaskRunner::CurrentDefaultHandle::CurrentDefaultHandle(
    scoped_refptr<SequencedTaskRunner> task_runner)
    : task_runner_(std::move(task_runner)), previous_(g_current_default) {
  // Points into the handle itself rather than at a copy, so the default is valid only while the
  // handle lives.
  g_current_default = &task_runner_;
}

SequencedTaskRunner::CurrentDefaultHandle::~CurrentDefaultHandle() {
  DCHECK(g_current_default == &task_runner_)
      << "current default handles destroyed out of order";
  g_current_default = previous_;
}

bool SequencedTaskRunner::PostNonNestableTask(const Location& from_here,
                                              OnceClosure task) {
  return PostNonNestableDelayedTask(from_here, std::move(task), TimeDelta());
}

bool SequencedTaskRunner::DeleteOrReleaseSoonInternal(
    const Location& from_here,
    void (*deleter)(const void*),
    const void* object) {
  if (!object)
    return false;
  return PostNonNestableTask(from_here, BindOnce(deleter, object));
}

// static
const scoped_refptr<SequencedTaskRunner>&
SequencedTaskRunner::GetCurrentDefault() {
  static const scoped_refptr<SequencedTaskRunner> kNone;
  // A handle may hold a null runner; that hides any outer default and counts as having none.
  if (!g_current_default || !*g_current_default) {
    LOG(ERROR) << "no SequencedTaskRunner on this thread";
    return kNone;
  }
  return *g_current_default;
}

// static
bool SequencedTaskRunner::HasCurrentDefault() {
  return g_current_default && *g_current_default;
}

}  // namespace base
