#ifndef BASE_SYNCHRONIZATION_SEMAPHORE_H_
#define BASE_SYNCHRONIZATION_SEMAPHORE_H_

#include "base/synchronization/condition_variable.h"
#include "base/synchronization/lock.h"
#include "base/time/time.h"

namespace base {

// Counting semaphore: Signal() adds one permit, Wait() takes one, blocking
// while none are available.
class Semaphore {
 public:
  explicit Semaphore(int initial_count = 0);
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;
  ~Semaphore();

  void Signal();
  void Wait();
  // Returns false when no permit became available within `timeout`.
  [[nodiscard]] bool TimedWait(TimeDelta timeout);

 private:
  Lock lock_;
  ConditionVariable cv_{&lock_};
  int count_;
};

}  // namespace base

#endif  // BASE_SYNCHRONIZATION_SEMAPHORE_H_
