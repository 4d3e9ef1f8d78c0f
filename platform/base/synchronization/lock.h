#ifndef BASE_SYNCHRONIZATION_LOCK_H_
#define BASE_SYNCHRONIZATION_LOCK_H_

#include <atomic>
#include <mutex>

#include "base/check.h"

namespace base {

class ConditionVariable;

// A non-recursive mutex. In builds with DCHECKs the owning thread is tracked
// so AssertAcquired() can catch callers that forgot to take the lock.
class Lock {
 public:
  Lock() = default;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  ~Lock() = default;

  void Acquire() {
    mutex_.lock();
    SetOwner();
  }
  void Release() {
    ClearOwner();
    mutex_.unlock();
  }
  // Returns true if the lock was taken; never blocks.
  [[nodiscard]] bool Try() {
    if (!mutex_.try_lock())
      return false;
    SetOwner();
    return true;
  }

  void AssertAcquired() const {
    DCHECK(owner_.load(std::memory_order_relaxed) == CurrentToken())
        << "lock not held by the current thread";
  }
  void AssertNotHeld() const {
    DCHECK(owner_.load(std::memory_order_relaxed) != CurrentToken())
        << "lock unexpectedly held by the current thread";
  }

 private:
  friend class ConditionVariable;

  // Any per-thread address identifies the thread for the ownership checks.
  static const void* CurrentToken() {
    static thread_local char token;
    return &token;
  }
  void SetOwner() { owner_.store(CurrentToken(), std::memory_order_relaxed); }
  void ClearOwner() { owner_.store(nullptr, std::memory_order_relaxed); }

  std::mutex mutex_;
  std::atomic<const void*> owner_{nullptr};
};

// Holds a Lock for the current scope.
class [[nodiscard]] AutoLock {
 public:
  struct AlreadyAcquired {};

  explicit AutoLock(Lock& lock) : lock_(lock) { lock_.Acquire(); }
  AutoLock(Lock& lock, const AlreadyAcquired&) : lock_(lock) {
    lock_.AssertAcquired();
  }
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;
  ~AutoLock() {
    lock_.AssertAcquired();
    lock_.Release();
  }

 private:
  Lock& lock_;
};

// Releases an already held Lock for the current scope and re-takes it on
// exit.
class [[nodiscard]] AutoUnlock {
 public:
  explicit AutoUnlock(Lock& lock) : lock_(lock) {
    lock_.AssertAcquired();
    lock_.Release();
  }
  AutoUnlock(const AutoUnlock&) = delete;
  AutoUnlock& operator=(const AutoUnlock&) = delete;
  ~AutoUnlock() { lock_.Acquire(); }

 private:
  Lock& lock_;
};

// Takes the lock only if it is free; check is_acquired().
class [[nodiscard]] AutoTryLock {
 public:
  explicit AutoTryLock(Lock& lock) : lock_(lock), acquired_(lock_.Try()) {}
  AutoTryLock(const AutoTryLock&) = delete;
  AutoTryLock& operator=(const AutoTryLock&) = delete;
  ~AutoTryLock() {
    if (acquired_)
      lock_.Release();
  }
  bool is_acquired() const { return acquired_; }

 private:
  Lock& lock_;
  const bool acquired_;
};

}  // namespace base

#endif  // BASE_SYNCHRONIZATION_LOCK_H_
