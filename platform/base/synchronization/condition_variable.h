#ifndef BASE_SYNCHRONIZATION_CONDITION_VARIABLE_H_
#define BASE_SYNCHRONIZATION_CONDITION_VARIABLE_H_

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "base/synchronization/lock.h"
#include "base/time/time.h"

namespace base {

// A condition variable tied to one Lock, which callers must hold around
// Wait()/TimedWait(). Spurious wake-ups are possible: wait in a loop on the
// predicate.
class ConditionVariable {
 public:
  explicit ConditionVariable(Lock* user_lock) : lock_(user_lock) {}
  ConditionVariable(const ConditionVariable&) = delete;
  ConditionVariable& operator=(const ConditionVariable&) = delete;
  ~ConditionVariable() = default;

  void Wait() {
    lock_->AssertAcquired();
    lock_->ClearOwner();
    std::unique_lock<std::mutex> guard(lock_->mutex_, std::adopt_lock);
    cv_.wait(guard);
    guard.release();
    lock_->SetOwner();
  }

  // Waits at most `max_time` (measured on the monotonic clock). Non-positive
  // times just release and re-take the lock.
  void TimedWait(TimeDelta max_time) {
    lock_->AssertAcquired();
    lock_->ClearOwner();
    std::unique_lock<std::mutex> guard(lock_->mutex_, std::adopt_lock);
    // Spans beyond a century would overflow the clock arithmetic; they are
    // indistinguishable from forever anyway.
    if (max_time > Days(36500)) {
      cv_.wait(guard);
    } else if (max_time.is_positive()) {
      cv_.wait_for(guard, std::chrono::microseconds(max_time.InMicroseconds()));
    }
    guard.release();
    lock_->SetOwner();
  }

  void Signal() { cv_.notify_one(); }
  void Broadcast() { cv_.notify_all(); }

 private:
  Lock* const lock_;
  std::condition_variable cv_;
};

}  // namespace base

#endif  // BASE_SYNCHRONIZATION_CONDITION_VARIABLE_H_
