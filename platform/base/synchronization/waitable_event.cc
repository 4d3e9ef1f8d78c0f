/*
 * Implements the event as a flag guarded by lock_, with cv_ to sleep on. Checks and waits share
 * one helper that tests and, for automatic events, clears the flag under a single hold of the
 * lock, so two threads can't take the same signal.
 */
#include "base/synchronization/waitable_event.h"

#include "base/check.h"

namespace base {

WaitableEvent::WaitableEvent(ResetPolicy reset_policy,
                             InitialState initial_state)
    : manual_(reset_policy == ResetPolicy::MANUAL),
      signaled_(initial_state == InitialState::SIGNALED) {}

WaitableEvent::~WaitableEvent() = default;

void WaitableEvent::Signal() {
  AutoLock lock(lock_);
  // Signals aren't counted: setting a flag that is already set adds nothing.
  signaled_ = true;
  // A manual event releases everyone; an automatic one only needs a single
  // waiter to wake and consume it.
  if (manual_)
    cv_.Broadcast();
  else
    cv_.Signal();
}

void WaitableEvent::Reset() {
  AutoLock lock(lock_);
  signaled_ = false;
}

// The caller must hold lock_.
bool WaitableEvent::TryConsumeLocked() {
  if (!signaled_)
    return false;
  if (!manual_)
    signaled_ = false;
  return true;
}

bool WaitableEvent::IsSignaled() {
  AutoLock lock(lock_);
  return TryConsumeLocked();
}

void WaitableEvent::Wait() {
  AutoLock lock(lock_);
  while (!TryConsumeLocked())
    cv_.Wait();
}

bool WaitableEvent::TimedWait(TimeDelta wait_delta) {
  if (wait_delta.is_max()) {
    Wait();
    return true;
  }
  const TimeTicks deadline = TimeTicks::Now() + wait_delta;
  AutoLock lock(lock_);
  // The flag is tested before the deadline, so a zero delta still succeeds on a signaled event.
  while (!TryConsumeLocked()) {
    const TimeDelta remaining = deadline - TimeTicks::Now();
    if (!remaining.is_positive())
      return false;
    cv_.TimedWait(remaining);
  }
  return true;
}

}  // namespace base
