/*
 * Turns the readiness of a descriptor into callbacks that run as tasks. Watch() records what to
 * look for, and Arm() sets poll conditions only if the handle's state does not already decide the
 * matter. When the descriptor fires, OnFdReady() disarms it, evaluates the state again and posts
 * Notify(), which runs the callback and, with automatic arming, arms again. Cancel() ends a watch,
 * and weak pointers together with the watch id stop notifications that were posted for it.
 */
#include "mojo/public/cpp/system/simple_watcher.h"

#include <utility>

#include "base/functional/bind.h"
#include "base/logging.h"
#include "mojo/public/cpp/system/lib/fd_watcher.h"

namespace mojo {

SimpleWatcher::SimpleWatcher(const base::Location& from_here,
                             ArmingPolicy arming_policy,
                             scoped_refptr<base::SequencedTaskRunner> runner)
    : arming_policy_(arming_policy),
      runner_(runner ? std::move(runner)
                     : base::SequencedTaskRunner::GetCurrentDefault()) {
  CHECK(runner_) << "SimpleWatcher needs a task runner";
}

SimpleWatcher::~SimpleWatcher() {
  Cancel();
}

MojoResult SimpleWatcher::Watch(Handle handle,
                                MojoHandleSignals signals,
                                ReadyCallbackWithState callback) {
  if (!handle.is_valid() || !signals || !callback)
    return MOJO_RESULT_INVALID_ARGUMENT;
  // The arguments are checked before this, so a refused call leaves the current watch running,
  // while an accepted one replaces it.
  Cancel();
  handle_ = handle;
  signals_ = signals;
  callback_ = std::move(callback);
  watching_ = true;
  ++watch_id_;
  // Unretained is enough because this object owns the FdWatcher, and Cancel(), which the
  // destructor calls too, destroys it.
  fd_watcher_ = std::make_unique<internal::FdWatcher>(
      handle.value(),
      base::BindRepeating(
          [](SimpleWatcher* watcher, GIOCondition) { watcher->OnFdReady(); },
          base::Unretained(this)));
  if (arming_policy_ == ArmingPolicy::AUTOMATIC)
    ArmOrNotify();
  return MOJO_RESULT_OK;
}

MojoResult SimpleWatcher::Watch(Handle handle,
                                MojoHandleSignals signals,
                                ReadyCallback callback) {
  if (!callback)
    return MOJO_RESULT_INVALID_ARGUMENT;
  return Watch(handle, signals,
               base::BindRepeating(
                   [](const ReadyCallback& callback, MojoResult result,
                      const HandleSignalsState&) { callback.Run(result); },
                   std::move(callback)));
}

void SimpleWatcher::Cancel() {
  if (!watching_)
    return;
  watching_ = false;
  fd_watcher_.reset();
  callback_.Reset();
  handle_ = Handle();
  signals_ = MOJO_HANDLE_SIGNAL_NONE;
  // Notifications already posted hold weak pointers, so this drops those that have not run yet.
  weak_factory_.InvalidateWeakPtrs();
}

MojoResult SimpleWatcher::Evaluate(HandleSignalsState* state) const {
  *state = handle_.QuerySignalsState();
  // Satisfied signals are looked at first. A pipe whose peer closed with a message pending gives
  // OK for READABLE until it is drained, and only then FAILED_PRECONDITION.
  if (state->satisfies_any(signals_))
    return MOJO_RESULT_OK;
  if (!state->can_satisfy_any(signals_))
    return MOJO_RESULT_FAILED_PRECONDITION;
  return MOJO_RESULT_SHOULD_WAIT;
}

MojoResult SimpleWatcher::Arm(MojoResult* ready_result,
                              HandleSignalsState* ready_state) {
  if (!watching_)
    return MOJO_RESULT_INVALID_ARGUMENT;
  HandleSignalsState state;
  const MojoResult result = Evaluate(&state);
  if (result != MOJO_RESULT_SHOULD_WAIT) {
    if (ready_result)
      *ready_result = result;
    if (ready_state)
      *ready_state = state;
    return MOJO_RESULT_FAILED_PRECONDITION;
  }
  // Translates the signals into GLib's poll conditions; READABLE and WRITABLE together give
  // G_IO_IN | G_IO_OUT.
  GIOCondition conditions = static_cast<GIOCondition>(0);
  if (signals_ & MOJO_HANDLE_SIGNAL_READABLE)
    conditions = static_cast<GIOCondition>(conditions | G_IO_IN);
  if (signals_ & MOJO_HANDLE_SIGNAL_WRITABLE)
    conditions = static_cast<GIOCondition>(conditions | G_IO_OUT);
  // Hang-ups are always reported; PEER_CLOSED alone needs some condition
  // set to be polled at all.
  if (!conditions)
    conditions = G_IO_HUP;
  fd_watcher_->SetConditions(conditions);
  return MOJO_RESULT_OK;
}

void SimpleWatcher::ArmOrNotify() {
  MojoResult ready_result;
  HandleSignalsState ready_state;
  // With any other result the watch is armed or there is none, and ready_result was never filled
  // in, so there is nothing to post.
  if (Arm(&ready_result, &ready_state) != MOJO_RESULT_FAILED_PRECONDITION)
    return;
  // Posted rather than run here, so that the callback never runs inside the caller's Watch() or
  // ArmOrNotify().
  runner_->PostTask(
      FROM_HERE,
      base::BindOnce(&SimpleWatcher::Notify, weak_factory_.GetWeakPtr(),
                     watch_id_, ready_result, ready_state));
}

void SimpleWatcher::OnFdReady() {
  // Disarm first: the descriptor stays ready until someone acts on it.
  fd_watcher_->SetConditions(static_cast<GIOCondition>(0));
  HandleSignalsState state;
  MojoResult result = Evaluate(&state);
  if (result == MOJO_RESULT_SHOULD_WAIT) {
    // Woken for a signal we do not watch (e.g. a hang-up while watching for
    // data that is still there); look again.
    ArmOrNotify();
    return;
  }
  runner_->PostTask(FROM_HERE, base::BindOnce(&SimpleWatcher::Notify,
                                              weak_factory_.GetWeakPtr(),
                                              watch_id_, result, state));
}

void SimpleWatcher::Notify(uint64_t watch_id,
                           MojoResult result,
                           HandleSignalsState state) {
  // A notification posted under watch id 1 is dropped here once another Watch() has raised the id
  // to 2.
  if (!watching_ || watch_id != watch_id_)
    return;
  // The callback may delete this watcher, so `self` has to be tested before any member is read
  // again. Cancel(), also as part of a new Watch(), clears it too; such a new watch has done its
  // own arming.
  base::WeakPtr<SimpleWatcher> self = weak_factory_.GetWeakPtr();
  // Runs a copy, since the callback may call Cancel() or Watch(), which reset callback_ while it
  // is still running.
  ReadyCallbackWithState callback = callback_;
  callback.Run(result, state);
  if (!self || !watching_ || watch_id != watch_id_)
    return;
  if (arming_policy_ == ArmingPolicy::AUTOMATIC)
    ArmOrNotify();
}

}  // namespace mojo
