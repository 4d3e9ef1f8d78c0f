#ifndef BASE_FUNCTIONAL_CALLBACK_H_
#define BASE_FUNCTIONAL_CALLBACK_H_

#include <cstddef>
#include <type_traits>
#include <utility>

#include "base/check.h"
#include "base/functional/bind_internal.h"
#include "base/functional/callback_forward.h"
#include "base/functional/callback_internal.h"
#include "base/memory/scoped_refptr.h"

// Callbacks are type-erased functors with bound arguments, made by
// base::BindOnce() / base::BindRepeating() (base/functional/bind.h).
//
// A OnceCallback runs at most once: it is move-only and Run() consumes it,
//   std::move(cb).Run(args...);
// A RepeatingCallback may run any number of times; copies share one state.
//
// A default-constructed callback is null. Running a null callback is a
// programming error and fails a CHECK; test with is_null() or operator bool
// when a callback is optional.

namespace base {

template <typename R, typename... Args>
class OnceCallback<R(Args...)> {
 public:
  using ResultType = R;
  using RunType = R(Args...);
  using PolymorphicState = internal::BindState<R, Args...>;

  constexpr OnceCallback() = default;
  OnceCallback(std::nullptr_t) = delete;

  // Adopts a freshly made state; used by Bind.
  explicit OnceCallback(PolymorphicState* state) : state_(state) {}

  OnceCallback(const OnceCallback&) = delete;
  OnceCallback& operator=(const OnceCallback&) = delete;
  OnceCallback(OnceCallback&&) noexcept = default;
  OnceCallback& operator=(OnceCallback&&) noexcept = default;

  // A repeating callback can always stand in for a once callback; the state
  // stays shared with the other copies.
  OnceCallback(const RepeatingCallback<RunType>& other)
      : state_(other.state_) {}
  OnceCallback(RepeatingCallback<RunType>&& other) noexcept
      : state_(std::move(other.state_)) {}
  OnceCallback& operator=(const RepeatingCallback<RunType>& other) {
    state_ = other.state_;
    return *this;
  }
  OnceCallback& operator=(RepeatingCallback<RunType>&& other) noexcept {
    state_ = std::move(other.state_);
    return *this;
  }

  bool is_null() const { return !state_; }
  explicit operator bool() const { return !!state_; }
  void Reset() { state_ = nullptr; }

  // True when running would do nothing because the receiver is gone. A null
  // callback also counts as cancelled.
  bool IsCancelled() const { return !state_ || state_->IsCancelled(); }

  // False when certainly cancelled (or null). May be asked from any thread;
  // a true answer is only definite on the sequence the callback runs on.
  bool MaybeValid() const { return state_ && state_->MaybeValid(); }

  R Run(Args... args) && {
    CHECK(state_) << "running a null OnceCallback";
    // Moving the state out first leaves this null even if the functor
    // re-enters and inspects or reassigns the callback.
    scoped_refptr<PolymorphicState> state = std::move(state_);
    return state->Run(std::forward<Args>(args)...);
  }

  R Run(Args... args) const& {
    static_assert(!sizeof(*this),
                  "a OnceCallback is consumed by running it: call "
                  "std::move(callback).Run(...)");
  }

  // Returns a callback that runs this one and then `then`, passing on the
  // result (if any).
  template <typename ThenR, typename... ThenArgs>
  OnceCallback<ThenR(Args...)> Then(OnceCallback<ThenR(ThenArgs...)> then) && {
    CHECK(state_) << "Then() on a null OnceCallback";
    CHECK(then) << "Then() with a null OnceCallback";
    auto chained = [first = std::move(*this),
                    second = std::move(then)](Args... args) mutable -> ThenR {
      if constexpr (std::is_void_v<R>) {
        std::move(first).Run(std::forward<Args>(args)...);
        return std::move(second).Run();
      } else {
        return std::move(second).Run(
            std::move(first).Run(std::forward<Args>(args)...));
      }
    };
    return OnceCallback<ThenR(Args...)>(
        new internal::BindStateImpl<true, decltype(chained), ThenR(Args...)>(
            std::move(chained)));
  }

 private:
  scoped_refptr<PolymorphicState> state_;
};

template <typename R, typename... Args>
class RepeatingCallback<R(Args...)> {
 public:
  using ResultType = R;
  using RunType = R(Args...);
  using PolymorphicState = internal::BindState<R, Args...>;

  constexpr RepeatingCallback() = default;
  RepeatingCallback(std::nullptr_t) = delete;

  explicit RepeatingCallback(PolymorphicState* state) : state_(state) {}

  RepeatingCallback(const RepeatingCallback&) = default;
  RepeatingCallback& operator=(const RepeatingCallback&) = default;
  RepeatingCallback(RepeatingCallback&&) noexcept = default;
  RepeatingCallback& operator=(RepeatingCallback&&) noexcept = default;

  bool is_null() const { return !state_; }
  explicit operator bool() const { return !!state_; }
  void Reset() { state_ = nullptr; }

  bool IsCancelled() const { return !state_ || state_->IsCancelled(); }
  bool MaybeValid() const { return state_ && state_->MaybeValid(); }

  R Run(Args... args) const& {
    CHECK(state_) << "running a null RepeatingCallback";
    // Holds the state in case the functor destroys this callback.
    scoped_refptr<PolymorphicState> state = state_;
    return state->Run(std::forward<Args>(args)...);
  }

  R Run(Args... args) && {
    CHECK(state_) << "running a null RepeatingCallback";
    scoped_refptr<PolymorphicState> state = std::move(state_);
    return state->Run(std::forward<Args>(args)...);
  }

  template <typename ThenR, typename... ThenArgs>
  RepeatingCallback<ThenR(Args...)> Then(
      RepeatingCallback<ThenR(ThenArgs...)> then) const& {
    CHECK(state_) << "Then() on a null RepeatingCallback";
    CHECK(then) << "Then() with a null RepeatingCallback";
    auto chained = [first = *this,
                    second = std::move(then)](Args... args) -> ThenR {
      if constexpr (std::is_void_v<R>) {
        first.Run(std::forward<Args>(args)...);
        return second.Run();
      } else {
        return second.Run(first.Run(std::forward<Args>(args)...));
      }
    };
    return RepeatingCallback<ThenR(Args...)>(
        new internal::BindStateImpl<false, decltype(chained), ThenR(Args...)>(
            std::move(chained)));
  }

  // Copies are equal; separately bound callbacks never are, even with the
  // same functor and arguments.
  bool operator==(const RepeatingCallback& other) const {
    return state_ == other.state_;
  }

 private:
  friend class OnceCallback<R(Args...)>;

  scoped_refptr<PolymorphicState> state_;
};

}  // namespace base

#endif  // BASE_FUNCTIONAL_CALLBACK_H_
