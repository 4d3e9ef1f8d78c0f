/*
 * Tracks the calling thread's default single-thread runner in a pointer separate from the
 * sequenced one. A handle installs its runner in both places, the second through its
 * sequenced_handle_ member, and restores both when destroyed, newest handle first.
 */
#include "base/task/single_thread_task_runner.h"

#include <utility>

#include "base/logging.h"

namespace base {

namespace {

thread_local const scoped_refptr<SingleThreadTaskRunner>* g_current_default =
    nullptr;

}  // namespace

// Members initialise in declaration order, so sequenced_handle_ copies the filled task_runner_,
// not the moved-from parameter.
SingleThreadTaskRunner::CurrentDefaultHandle::CurrentDefaultHandle(
    scoped_refptr<SingleThreadTaskRunner> task_runner)
    : task_runner_(std::move(task_runner)),
      previous_(g_current_default),
      sequenced_handle_(task_runner_) {
  g_current_default = &task_runner_;
}

SingleThreadTaskRunner::CurrentDefaultHandle::~CurrentDefaultHandle() {
  DCHECK(g_current_default == &task_runner_)
      << "current default handles destroyed out of order";
  // The sequenced default is restored just after this body, when sequenced_handle_ is destroyed.
  g_current_default = previous_;
}

// static
const scoped_refptr<SingleThreadTaskRunner>&
SingleThreadTaskRunner::GetCurrentDefault() {
  static const scoped_refptr<SingleThreadTaskRunner> kNone;
  if (!g_current_default || !*g_current_default) {
    LOG(ERROR) << "no SingleThreadTaskRunner on this thread";
    return kNone;
  }
  return *g_current_default;
}

// static
bool SingleThreadTaskRunner::HasCurrentDefault() {
  return g_current_default && *g_current_default;
}

}  // namespace base
