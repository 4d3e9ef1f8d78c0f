#ifndef BASE_FUNCTIONAL_CALLBACK_HELPERS_H_
#define BASE_FUNCTIONAL_CALLBACK_HELPERS_H_

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "base/functional/bind.h"
#include "base/functional/callback.h"

namespace base {

template <typename T>
struct IsBaseCallback : std::false_type {};
template <typename S>
struct IsBaseCallback<OnceCallback<S>> : std::true_type {};
template <typename S>
struct IsBaseCallback<RepeatingCallback<S>> : std::true_type {};

namespace internal {

class DoNothingCallbackTag {
 public:
  template <typename... Args>
  operator OnceCallback<void(Args...)>() const {
    return BindOnce([](Args... args) {});
  }
  template <typename... Args>
  operator RepeatingCallback<void(Args...)>() const {
    return BindRepeating([](Args... args) {});
  }
};

class NullCallbackTag {
 public:
  template <typename R, typename... Args>
  operator OnceCallback<R(Args...)>() const {
    return {};
  }
  template <typename R, typename... Args>
  operator RepeatingCallback<R(Args...)>() const {
    return {};
  }
};

}  // namespace internal

// Converts to a non-null callback of any void signature that ignores its
// arguments:  PostTask(FROM_HERE, base::DoNothing());
inline internal::DoNothingCallbackTag DoNothing() {
  return {};
}

// DoNothing() with the signature spelled out, for when no conversion target
// is there to deduce it from.
template <typename Signature>
RepeatingCallback<Signature> DoNothingAs() {
  return internal::DoNothingCallbackTag();
}

// Converts to a null callback of any signature.
inline internal::NullCallbackTag NullCallback() {
  return {};
}

// Runs a closure when it goes out of scope, unless released first.
class ScopedClosureRunner {
 public:
  ScopedClosureRunner() = default;
  [[nodiscard]] explicit ScopedClosureRunner(OnceClosure closure)
      : closure_(std::move(closure)) {}
  ScopedClosureRunner(ScopedClosureRunner&& other) noexcept
      : closure_(other.Release()) {}
  // Runs the closure held so far before taking over the other one.
  ScopedClosureRunner& operator=(ScopedClosureRunner&& other) noexcept {
    if (this != &other) {
      RunAndReset();
      closure_ = other.Release();
    }
    return *this;
  }
  ~ScopedClosureRunner() { RunAndReset(); }

  explicit operator bool() const { return !!closure_; }

  void RunAndReset() {
    if (closure_)
      std::move(closure_).Run();
  }

  // Replaces the closure without running the old one.
  void ReplaceClosure(OnceClosure closure) { closure_ = std::move(closure); }

  // Hands the closure back without running it.
  [[nodiscard]] OnceClosure Release() { return std::move(closure_); }

 private:
  OnceClosure closure_;
};

// Returns a closure that runs `done_closure` when it has been run
// `num_closures` times; later runs do nothing. With zero, `done_closure`
// runs immediately. The count is atomic, so the closure may be run from
// several threads; `done_closure` runs on the thread of the last run.
inline RepeatingClosure BarrierClosure(size_t num_closures,
                                       OnceClosure done_closure) {
  if (num_closures == 0) {
    if (done_closure)
      std::move(done_closure).Run();
    return BindRepeating([] {});
  }
  struct Barrier {
    Barrier(size_t n, OnceClosure done)
        : remaining(n), done_closure(std::move(done)) {}
    std::atomic<size_t> remaining;
    OnceClosure done_closure;
  };
  return BindRepeating(
      [](const std::shared_ptr<Barrier>& barrier) {
        size_t left = barrier->remaining.load(std::memory_order_relaxed);
        do {
          if (left == 0)
            return;
        } while (!barrier->remaining.compare_exchange_weak(
            left, left - 1, std::memory_order_acq_rel));
        if (left == 1 && barrier->done_closure)
          std::move(barrier->done_closure).Run();
      },
      std::make_shared<Barrier>(num_closures, std::move(done_closure)));
}

// Splits a once callback into two, either of which may run it; whichever
// runs second does nothing. Safe when the halves run on different threads.
template <typename... Args>
std::pair<OnceCallback<void(Args...)>, OnceCallback<void(Args...)>>
SplitOnceCallback(OnceCallback<void(Args...)> callback) {
  if (!callback)
    return {};
  struct Shared {
    explicit Shared(OnceCallback<void(Args...)> cb) : callback(std::move(cb)) {}
    std::mutex lock;
    OnceCallback<void(Args...)> callback;
  };
  auto shared = std::make_shared<Shared>(std::move(callback));
  auto run = [](const std::shared_ptr<Shared>& s, Args... args) {
    OnceCallback<void(Args...)> cb;
    {
      std::lock_guard<std::mutex> guard(s->lock);
      cb = std::move(s->callback);
    }
    if (cb)
      std::move(cb).Run(std::forward<Args>(args)...);
  };
  return {BindOnce(run, shared), BindOnce(run, shared)};
}

}  // namespace base

#endif  // BASE_FUNCTIONAL_CALLBACK_HELPERS_H_
