#ifndef BASE_FUNCTIONAL_CALLBACK_INTERNAL_H_
#define BASE_FUNCTIONAL_CALLBACK_INTERNAL_H_

#include <atomic>
#include <cstdint>

#include "base/memory/scoped_refptr.h"

namespace base::internal {

// The heap part of a callback: the functor, its bound arguments and a
// reference count. Copies of a RepeatingCallback share one state, and those
// copies may be destroyed on different threads, so the count is atomic.
class BindStateBase {
 public:
  BindStateBase(const BindStateBase&) = delete;
  BindStateBase& operator=(const BindStateBase&) = delete;

  void AddRef() const { ref_count_.fetch_add(1, std::memory_order_relaxed); }
  void Release() const {
    if (ref_count_.fetch_sub(1, std::memory_order_acq_rel) == 1)
      delete this;
  }

  // True when running would certainly do nothing (a weak receiver is gone).
  virtual bool IsCancelled() const { return false; }
  // False when the callback is certainly cancelled; callable from any thread.
  virtual bool MaybeValid() const { return true; }

 protected:
  BindStateBase() = default;
  virtual ~BindStateBase() = default;

 private:
  mutable std::atomic<uint32_t> ref_count_{0};
};

// A state that can be run with the unbound arguments `Args`. By-value
// parameters arrive as rvalue references so they are moved, not copied, on
// their way to the functor; reference parameters keep their reference type.
template <typename R, typename... Args>
class BindState : public BindStateBase {
 public:
  virtual R Run(Args&&... args) = 0;
};

}  // namespace base::internal

#endif  // BASE_FUNCTIONAL_CALLBACK_INTERNAL_H_
