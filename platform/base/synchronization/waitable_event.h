#ifndef BASE_SYNCHRONIZATION_WAITABLE_EVENT_H_
#define BASE_SYNCHRONIZATION_WAITABLE_EVENT_H_

#include "base/synchronization/condition_variable.h"
#include "base/synchronization/lock.h"
#include "base/time/time.h"

namespace base {

// A boolean that threads can wait on. A MANUAL event stays signaled until
// Reset(); an AUTOMATIC one releases exactly one waiter and resets itself.
class WaitableEvent {
 public:
  enum class ResetPolicy { MANUAL, AUTOMATIC };
  enum class InitialState { SIGNALED, NOT_SIGNALED };

  explicit WaitableEvent(
      ResetPolicy reset_policy = ResetPolicy::MANUAL,
      InitialState initial_state = InitialState::NOT_SIGNALED);
  WaitableEvent(const WaitableEvent&) = delete;
  WaitableEvent& operator=(const WaitableEvent&) = delete;
  ~WaitableEvent();

  void Signal();
  void Reset();

  // Consumes the signal of an AUTOMATIC event, like a successful wait.
  bool IsSignaled();

  void Wait();
  // Returns true if signaled within `wait_delta` (monotonic clock); a
  // non-positive delta just polls.
  bool TimedWait(TimeDelta wait_delta);

 private:
  bool TryConsumeLocked();

  const bool manual_;
  bool signaled_;
  Lock lock_;
  ConditionVariable cv_{&lock_};
};

}  // namespace base

#endif  // BASE_SYNCHRONIZATION_WAITABLE_EVENT_H_
