#ifndef MOJO_PUBLIC_CPP_SYSTEM_SIMPLE_WATCHER_H_
#define MOJO_PUBLIC_CPP_SYSTEM_SIMPLE_WATCHER_H_

#include <memory>

#include "base/functional/callback.h"
#include "base/location.h"
#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "base/task/sequenced_task_runner.h"
#include "mojo/public/cpp/system/handle.h"

namespace mojo {

namespace internal {
class FdWatcher;
}

// Tells, in a task on its sequence, when a handle becomes readable,
// writable or sees its peer close. Lives on the thread it was made on (one
// with a task runner on a GLib context: the main thread, a base::Thread).
//
// The callback gets MOJO_RESULT_OK when a watched signal is satisfied and
// MOJO_RESULT_FAILED_PRECONDITION when none of them ever can be (for example
// READABLE on a pipe whose writer closed with nothing left to read).
//
// With ArmingPolicy::MANUAL the watcher notifies once per Arm(); with
// AUTOMATIC it re-arms itself after each callback, so it keeps notifying as
// long as the condition holds.
class SimpleWatcher {
 public:
  enum class ArmingPolicy { AUTOMATIC, MANUAL };

  using ReadyCallback = base::RepeatingCallback<void(MojoResult result)>;
  using ReadyCallbackWithState =
      base::RepeatingCallback<void(MojoResult result,
                                   const HandleSignalsState& state)>;

  SimpleWatcher(const base::Location& from_here,
                ArmingPolicy arming_policy,
                scoped_refptr<base::SequencedTaskRunner> runner = nullptr);
  SimpleWatcher(const SimpleWatcher&) = delete;
  SimpleWatcher& operator=(const SimpleWatcher&) = delete;
  ~SimpleWatcher();

  // Starts watching (the handle is not owned). MOJO_RESULT_INVALID_ARGUMENT
  // for an invalid handle or empty signals. With AUTOMATIC arming the watch
  // is armed at once.
  MojoResult Watch(Handle handle,
                   MojoHandleSignals signals,
                   ReadyCallbackWithState callback);
  MojoResult Watch(Handle handle,
                   MojoHandleSignals signals,
                   ReadyCallback callback);

  // Stops watching; no callback runs afterwards.
  void Cancel();

  bool IsWatching() const { return watching_; }
  Handle handle() const { return handle_; }

  // Arms the watch: MOJO_RESULT_OK, or MOJO_RESULT_FAILED_PRECONDITION when
  // the condition is already decided (then `ready_result` tells which way:
  // OK or FAILED_PRECONDITION, and `ready_state` the state), in which case
  // nothing is armed. MOJO_RESULT_INVALID_ARGUMENT when not watching.
  MojoResult Arm(MojoResult* ready_result = nullptr,
                 HandleSignalsState* ready_state = nullptr);

  // Arms, or when the condition is already decided posts the notification.
  void ArmOrNotify();

 private:
  void OnFdReady();
  void Notify(uint64_t watch_id, MojoResult result, HandleSignalsState state);
  // OK / FAILED_PRECONDITION when decided, SHOULD_WAIT otherwise.
  MojoResult Evaluate(HandleSignalsState* state) const;

  const ArmingPolicy arming_policy_;
  scoped_refptr<base::SequencedTaskRunner> runner_;
  Handle handle_;
  MojoHandleSignals signals_ = MOJO_HANDLE_SIGNAL_NONE;
  ReadyCallbackWithState callback_;
  bool watching_ = false;
  // Tells notifications of an earlier Watch() from those of the current one.
  uint64_t watch_id_ = 0;
  std::unique_ptr<internal::FdWatcher> fd_watcher_;
  base::WeakPtrFactory<SimpleWatcher> weak_factory_{this};
};

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_SYSTEM_SIMPLE_WATCHER_H_
