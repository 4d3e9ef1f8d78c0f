/*
 * Implements a counting semaphore whose waiters sleep on cv_ until count_, guarded by lock_, is
 * above zero. They test it in a loop, as another thread may take the permit first.
 */
#include "base/synchronization/semaphore.h"

#include "base/check.h"

namespace base {

Semaphore::Semaphore(int initial_count) : count_(initial_count) {
  DCHECK_GE(initial_count, 0);
  if (count_ < 0)
    count_ = 0;
}

Semaphore::~Semaphore() = default;

void Semaphore::Signal() {
  AutoLock lock(lock_);
  ++count_;
  cv_.Signal();
}

void Semaphore::Wait() {
  AutoLock lock(lock_);
  while (count_ == 0)
    cv_.Wait();
  --count_;
}

bool Semaphore::TimedWait(TimeDelta timeout) {
  if (timeout.is_max()) {
    Wait();
    return true;
  }
  const TimeTicks deadline = TimeTicks::Now() + timeout;
  AutoLock lock(lock_);
  while (count_ == 0) {
    // Recomputed on each pass, so repeated wake-ups don't lengthen the total wait.
    const TimeDelta remaining = deadline - TimeTicks::Now();
    if (!remaining.is_positive())
      return false;
    cv_.TimedWait(remaining);
  }
  --count_;
  return true;
}

}  // namespace base
