#ifndef BASE_FUNCTIONAL_BIND_H_
#define BASE_FUNCTIONAL_BIND_H_

#include <memory>
#include <type_traits>
#include <utility>

#include "base/functional/bind_internal.h"
#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"

// BindOnce / BindRepeating make callbacks from
//   - a function pointer or a callable with one non-template operator()
//     (lambdas, captureless or capturing),
//   - a method pointer; the first bound argument is then the receiver,
//   - another callback.
// Bound arguments come first, the remaining ones are given to Run():
//
//   int Add(int a, int b);
//   base::OnceCallback<int(int)> add2 = base::BindOnce(&Add, 2);
//   std::move(add2).Run(3);  // 5
//
// Bound arguments are stored by value (decayed). A once callback moves them
// into the call, so move-only values such as std::unique_ptr can be bound;
// a repeating callback passes them as const references on every run. Use
// std::ref / std::cref to bind a reference.
//
// Receivers for methods:
//   base::Unretained(p)  raw pointer; the caller guarantees the lifetime.
//   T* p                 the same, allowed for types that are not
//                        ref-counted. For ref-counted types a raw pointer is
//                        refused at compile time, because it would silently
//                        not keep the object alive.
//   scoped_refptr<T>     keeps the receiver alive as long as the callback.
//   base::RetainedRef(p) the same, for a receiver passed as T*.
//   base::WeakPtr<T>     the call is skipped once the pointer is invalid;
//                        only for methods that return void. The callback
//                        then reports IsCancelled().
//   base::Owned(p)       the callback owns and deletes the receiver.
// The same wrappers may be used for ordinary arguments; they arrive as T*.
//
// Binding a null function pointer, a null method pointer or a null callback
// yields a null callback.

namespace base {

template <typename Functor, typename... Args>
auto BindOnce(Functor&& functor, Args&&... args) {
  using Helper = internal::BindHelper<true, Functor, Args...>;
  using Result = OnceCallback<typename Helper::UnboundRunType>;
  using F = std::decay_t<Functor>;
  if constexpr (Helper::Traits::kIsNullable) {
    if (internal::IsNullFunctor<F>(functor))
      return Result();
  } else if constexpr (internal::IsOnceCallback<F>::value ||
                       internal::IsRepeatingCallback<F>::value) {
    if (functor.is_null())
      return Result();
  }
  return Result(new typename Helper::State(std::forward<Functor>(functor),
                                           std::forward<Args>(args)...));
}

template <typename Functor, typename... Args>
auto BindRepeating(Functor&& functor, Args&&... args) {
  using F = std::decay_t<Functor>;
  static_assert(!internal::IsOnceCallback<F>::value,
                "a OnceCallback cannot back a RepeatingCallback");
  static_assert(std::is_copy_constructible_v<F>,
                "BindRepeating needs a copyable functor");
  using Helper = internal::BindHelper<false, Functor, Args...>;
  using Result = RepeatingCallback<typename Helper::UnboundRunType>;
  if constexpr (Helper::Traits::kIsNullable) {
    if (internal::IsNullFunctor<F>(functor))
      return Result();
  } else if constexpr (internal::IsRepeatingCallback<F>::value) {
    if (functor.is_null())
      return Result();
  }
  return Result(new typename Helper::State(std::forward<Functor>(functor),
                                           std::forward<Args>(args)...));
}

// The callback does not own `o`; the caller keeps it alive for as long as
// the callback may run.
template <typename T>
internal::UnretainedWrapper<T> Unretained(T* o) {
  return internal::UnretainedWrapper<T>(o);
}

// The callback owns `o` and deletes it when the callback is destroyed.
template <typename T>
internal::OwnedWrapper<T> Owned(T* o) {
  return internal::OwnedWrapper<T>(o);
}
template <typename T>
internal::OwnedWrapper<T> Owned(std::unique_ptr<T>&& o) {
  return internal::OwnedWrapper<T>(std::move(o));
}

// The callback holds a reference on `o`, and the functor receives a T*.
template <typename T>
internal::RetainedRefWrapper<T> RetainedRef(T* o) {
  return internal::RetainedRefWrapper<T>(o);
}
template <typename T>
internal::RetainedRefWrapper<T> RetainedRef(scoped_refptr<T> o) {
  return internal::RetainedRefWrapper<T>(std::move(o));
}

}  // namespace base

#endif  // BASE_FUNCTIONAL_BIND_H_
