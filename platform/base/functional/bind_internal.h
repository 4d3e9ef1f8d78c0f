/*
 * Turns a functor and its bound arguments into a state object that a callback can run. BindHelper
 * is the way in: it picks the stored form of the functor, reads its signature through
 * FunctorTraits, drops the parameters already bound and names the matching BindStateImpl. Run()
 * there unwraps the stored arguments, puts the ones given by the caller after them and invokes the
 * functor. Methods take their own route, with the first bound argument as receiver, and an invalid
 * WeakPtr receiver turns the call into nothing. Misuse that the types reveal is refused at compile
 * time.
 */
#ifndef BASE_FUNCTIONAL_BIND_INTERNAL_H_
#define BASE_FUNCTIONAL_BIND_INTERNAL_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/functional/callback_forward.h"
#include "base/functional/callback_internal.h"
#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"

namespace base::internal {

// ---- Argument wrappers
// -------------------------------------------------------

template <typename T>
class UnretainedWrapper {
 public:
  explicit UnretainedWrapper(T* o) : ptr_(o) {}
  T* get() const { return ptr_; }

 private:
  // Not owned: destroying the wrapper leaves the object alone.
  T* ptr_;
};

template <typename T>
class OwnedWrapper {
 public:
  explicit OwnedWrapper(T* o) : ptr_(o) {}
  explicit OwnedWrapper(std::unique_ptr<T>&& o) : ptr_(std::move(o)) {}
  T* get() const { return ptr_.get(); }

 private:
  // Makes the wrapper move-only. The object dies with the bound state and not after a run, so each
  // run of a repeating callback sees the same one.
  std::unique_ptr<T> ptr_;
};

template <typename T>
class RetainedRefWrapper {
 public:
  explicit RetainedRefWrapper(T* o) : ptr_(o) {}
  explicit RetainedRefWrapper(scoped_refptr<T> o) : ptr_(std::move(o)) {}
  T* get() const { return ptr_.get(); }

 private:
  scoped_refptr<T> ptr_;
};

// Turns a stored bound argument into what the functor receives. Wrappers
// become raw pointers; std::ref/std::cref become references; everything else
// passes through unchanged.
template <typename T>
struct BindUnwrapTraits {
  // U&& is a forwarding reference: a moved argument arrives as T&& and a lent one as const T&,
  // without a copy.
  template <typename U>
  static U&& Unwrap(U&& v) {
    return std::forward<U>(v);
  }
};
// The wrapper specialisations take a const reference, which binds to moved and lent wrappers
// alike. Even in a once callback the wrapper therefore keeps its pointer, and an owned object
// lives through the call.
template <typename T>
struct BindUnwrapTraits<UnretainedWrapper<T>> {
  static T* Unwrap(const UnretainedWrapper<T>& w) { return w.get(); }
};
template <typename T>
struct BindUnwrapTraits<OwnedWrapper<T>> {
  static T* Unwrap(const OwnedWrapper<T>& w) { return w.get(); }
};
template <typename T>
struct BindUnwrapTraits<RetainedRefWrapper<T>> {
  static T* Unwrap(const RetainedRefWrapper<T>& w) { return w.get(); }
};
// The constness of a lent wrapper does not reach its target: std::ref to an int gives int& in a
// repeating callback too.
template <typename T>
struct BindUnwrapTraits<std::reference_wrapper<T>> {
  static T& Unwrap(const std::reference_wrapper<T>& w) { return w.get(); }
};

// A once callback hands its bound arguments over (they are moved into the
// call); a repeating one lends them as const references for every run.
template <bool kMoveArgs, typename T>
decltype(auto) UnwrapBound(T& stored) {
  // The result may refer into `stored`, which has to outlive the call; decltype(auto) keeps such a
  // reference from decaying into a copy.
  if constexpr (kMoveArgs)
    return BindUnwrapTraits<T>::Unwrap(std::move(stored));
  else
    return BindUnwrapTraits<T>::Unwrap(std::as_const(stored));
}

// ---- Type utilities
// ----------------------------------------------------------

template <typename... T>
struct TypeList {};

// Removes the first N types, one per step: 2 with <int, char, bool> becomes 1 with <char, bool>,
// then 0 with <bool>. An N beyond the length of the list matches no definition and does not
// compile.
template <size_t N, typename List>
struct DropTypeList;
template <typename... T>
struct DropTypeList<0, TypeList<T...>> {
  using Type = TypeList<T...>;
};
// Without N > 0 this would also match N == 0 on a non-empty list and be ambiguous with the case
// above.
template <size_t N, typename H, typename... T>
requires(N > 0) struct DropTypeList<N, TypeList<H, T...>> {
  using Type = typename DropTypeList<N - 1, TypeList<T...>>::Type;
};

// Puts a signature back together: int with TypeList<char, bool> gives int(char, bool).
template <typename R, typename List>
struct MakeFunctionType;
template <typename R, typename... A>
struct MakeFunctionType<R, TypeList<A...>> {
  using Type = R(A...);
};

template <typename Signature>
struct SignatureTraits;
template <typename R, typename... A>
struct SignatureTraits<R(A...)> {
  using ReturnType = R;
  using Args = TypeList<A...>;
  static constexpr size_t kArity = sizeof...(A);
};

template <typename T>
struct IsWeakPtr : std::false_type {};
template <typename T>
struct IsWeakPtr<WeakPtr<T>> : std::true_type {};

template <typename T>
struct IsOnceCallback : std::false_type {};
template <typename S>
struct IsOnceCallback<OnceCallback<S>> : std::true_type {};

template <typename T>
struct IsRepeatingCallback : std::false_type {};
template <typename S>
struct IsRepeatingCallback<RepeatingCallback<S>> : std::true_type {};

// Goes by the two methods and not by a base class. An incomplete type shows neither, and so does
// not count as ref-counted.
template <typename T>
concept RefCountedType = requires(T* t) {
  t->AddRef();
  t->Release();
};

// ---- Functor traits
// ----------------------------------------------------------

template <typename CallOperator>
struct CallOperatorTraits;
// Drops the class from the type of operator(), so that a lambda taking (int, bool) and returning
// char yields char(int, bool). Lambdas are const unless marked mutable, and noexcept is part of
// the type, hence a specialisation for each combination.
template <typename R, typename C, typename... A>
struct CallOperatorTraits<R (C::*)(A...)> {
  using RunType = R(A...);
};
template <typename R, typename C, typename... A>
struct CallOperatorTraits<R (C::*)(A...) const> {
  using RunType = R(A...);
};
template <typename R, typename C, typename... A>
struct CallOperatorTraits<R (C::*)(A...) noexcept> {
  using RunType = R(A...);
};
template <typename R, typename C, typename... A>
struct CallOperatorTraits<R (C::*)(A...) const noexcept> {
  using RunType = R(A...);
};

// kIsMethod: the first bound argument is the receiver. kIsNullable: the
// functor is a pointer that may be null.
template <typename F>
struct FunctorTraits;

// &F::operator() names one function only if the operator is neither overloaded nor a template;
// other callables do not match and are turned away by BindableFunctor.
template <typename F>
requires requires {
  &F::operator();
}
struct FunctorTraits<F> {
  using RunType =
      typename CallOperatorTraits<decltype(&F::operator())>::RunType;
  static constexpr bool kIsMethod = false;
  // Also used for a stored callback, which can be null; BindOnce() and BindRepeating() test that
  // separately with is_null().
  static constexpr bool kIsNullable = false;
};

template <typename R, typename... A>
struct FunctorTraits<R (*)(A...)> {
  using RunType = R(A...);
  static constexpr bool kIsMethod = false;
  static constexpr bool kIsNullable = true;
};
template <typename R, typename... A>
struct FunctorTraits<R (*)(A...) noexcept> : FunctorTraits<R (*)(A...)> {};

// The receiver becomes the first parameter: int (Foo::*)(bool) has the run type int(Foo*, bool).
// Bound arguments can then be counted and dropped just as for a free function.
template <typename R, typename C, typename... A>
struct FunctorTraits<R (C::*)(A...)> {
  using RunType = R(C*, A...);
  using ReceiverType = C;
  static constexpr bool kIsMethod = true;
  static constexpr bool kIsNullable = true;
};
template <typename R, typename C, typename... A>
struct FunctorTraits<R (C::*)(A...) const> {
  using RunType = R(const C*, A...);
  using ReceiverType = const C;
  static constexpr bool kIsMethod = true;
  static constexpr bool kIsNullable = true;
};
template <typename R, typename C, typename... A>
struct FunctorTraits<R (C::*)(A...) noexcept> : FunctorTraits<R (C::*)(A...)> {
};
template <typename R, typename C, typename... A>
struct FunctorTraits<R (C::*)(A...) const noexcept>
    : FunctorTraits<R (C::*)(A...) const> {};

// Takes the pointer by value so that a function name does not trip the
// "address is never null" warning.
template <typename F>
bool IsNullFunctor(F f) {
  return f == nullptr;
}

// Lets BindHelper give a readable message for an unsupported functor.
template <typename F>
concept BindableFunctor = requires {
  typename FunctorTraits<F>::RunType;
};

// Binding a callback as the functor: runs it and forwards its cancellation.
template <typename Callback>
class CallbackFunctor;

template <typename R, typename... A>
class CallbackFunctor<OnceCallback<R(A...)>> {
 public:
  explicit CallbackFunctor(OnceCallback<R(A...)> cb) : cb_(std::move(cb)) {}
  // Running consumes cb_, so this operator is not const and is good for one call.
  R operator()(A... a) { return std::move(cb_).Run(std::forward<A>(a)...); }
  // BindStateImpl looks for IsCancelled() and MaybeValid() by name. If they were renamed here it
  // would still compile, but report false and true for every bound callback.
  bool IsCancelled() const { return cb_.IsCancelled(); }
  bool MaybeValid() const { return cb_.MaybeValid(); }

 private:
  OnceCallback<R(A...)> cb_;
};

template <typename R, typename... A>
class CallbackFunctor<RepeatingCallback<R(A...)>> {
 public:
  explicit CallbackFunctor(RepeatingCallback<R(A...)> cb)
      : cb_(std::move(cb)) {}
  R operator()(A... a) const { return cb_.Run(std::forward<A>(a)...); }
  bool IsCancelled() const { return cb_.IsCancelled(); }
  bool MaybeValid() const { return cb_.MaybeValid(); }

 private:
  RepeatingCallback<R(A...)> cb_;
};

// Callbacks are stored inside a CallbackFunctor, which has the single operator() that
// FunctorTraits needs; other functors are stored as they are.
template <typename F>
struct StoredFunctor {
  using Type = F;
};
template <typename S>
struct StoredFunctor<OnceCallback<S>> {
  using Type = CallbackFunctor<OnceCallback<S>>;
};
template <typename S>
struct StoredFunctor<RepeatingCallback<S>> {
  using Type = CallbackFunctor<RepeatingCallback<S>>;
};

template <typename T>
T* ReceiverPointer(T* p) {
  return p;
}
// Taking a const reference leaves the stored scoped_refptr untouched, even in a once callback, so
// it keeps the receiver alive during the call.
template <typename T>
T* ReceiverPointer(const scoped_refptr<T>& p) {
  return p.get();
}

// Only the receiver of a method counts. A WeakPtr bound as any other argument is passed along as a
// value and does not cancel the call.
template <bool kIsMethod, typename... Bound>
struct HasWeakReceiver : std::false_type {};
template <typename Receiver, typename... Rest>
struct HasWeakReceiver<true, Receiver, Rest...> : IsWeakPtr<Receiver> {};

// ---- The bound state
// ---------------------------------------------------------

template <bool kIsOnce,
          typename Functor,
          typename UnboundRunType,
          typename... Bound>
class BindStateImpl;

template <bool kIsOnce,
          typename Functor,
          typename R,
          typename... Unbound,
          typename... Bound>
class BindStateImpl<kIsOnce, Functor, R(Unbound...), Bound...> final
    : public BindState<R, Unbound...> {
 public:
  // F and B are deduced anew, so lvalues are copied and rvalues moved into the decayed members.
  template <typename F, typename... B>
  explicit BindStateImpl(F&& functor, B&&... bound)
      : functor_(std::forward<F>(functor)), bound_(std::forward<B>(bound)...) {}

  // Unbound is fixed by the class and not deduced here: an int parameter arrives as int&&, an int&
  // parameter as int&.
  R Run(Unbound&&... args) override {
    if constexpr (kIsMethod) {
      return RunMethod(std::make_index_sequence<sizeof...(Bound) - 1>(),
                       std::forward<Unbound>(args)...);
    } else {
      return RunFunction(std::index_sequence_for<Bound...>(),
                         std::forward<Unbound>(args)...);
    }
  }

  // A weak receiver answers first, then a functor with its own IsCancelled(), such as a bound
  // callback. With neither, the state never counts as cancelled.
  bool IsCancelled() const override {
    if constexpr (kWeakReceiver)
      return !std::get<0>(bound_);
    else if constexpr (requires(const Functor& f) { f.IsCancelled(); })
      return functor_.IsCancelled();
    else
      return false;
  }

  bool MaybeValid() const override {
    if constexpr (kWeakReceiver)
      return std::get<0>(bound_).MaybeValid();
    else if constexpr (requires(const Functor& f) { f.MaybeValid(); })
      return functor_.MaybeValid();
    else
      return true;
  }

 private:
  using Traits = FunctorTraits<Functor>;
  static constexpr bool kIsMethod = Traits::kIsMethod;

  static constexpr bool kWeakReceiver =
      HasWeakReceiver<kIsMethod, Bound...>::value;

  // Private, so the state cannot be a local variable; it is destroyed through its base class.
  ~BindStateImpl() override = default;

  template <size_t... I>
  R RunFunction(std::index_sequence<I...>, Unbound&&... args) {
    // Bound values go first: Add(int, int) with 2 bound and 3 passed to Run() is called as Add(2,
    // 3). In a once callback the bound values are moved from here, so the state is spent
    // afterwards.
    return std::invoke(functor_, UnwrapBound<kIsOnce>(std::get<I>(bound_))...,
                       std::forward<Unbound>(args)...);
  }

  template <size_t... I>
  R RunMethod(std::index_sequence<I...>, Unbound&&... args) {
    auto& receiver = std::get<0>(bound_);
    if constexpr (kWeakReceiver) {
      // Fetched once, so that the test and the call use the same pointer.
      auto* target = receiver.get();
      // A bare return compiles because CheckBindReceiver() demands a void method for a WeakPtr
      // receiver.
      if (!target)
        return;
      std::invoke(functor_, target,
                  UnwrapBound<kIsOnce>(std::get<I + 1>(bound_))...,
                  std::forward<Unbound>(args)...);
    } else {
      return std::invoke(functor_,
                         ReceiverPointer(UnwrapBound<kIsOnce>(receiver)),
                         UnwrapBound<kIsOnce>(std::get<I + 1>(bound_))...,
                         std::forward<Unbound>(args)...);
    }
  }

  Functor functor_;
  std::tuple<Bound...> bound_;
};

template <bool kIsMethod, typename R, typename... Bound>
constexpr bool CheckBindReceiver() {
  if constexpr (kIsMethod) {
    static_assert(sizeof...(Bound) > 0,
                  "a method needs its receiver as the first bound argument");
    // The failed assertion above does not stop the compiler from reading on; this guard avoids a
    // second error about element 0 of an empty tuple.
    if constexpr (sizeof...(Bound) > 0) {
      using Receiver = std::tuple_element_t<0, std::tuple<Bound...>>;
      // Bound types are already decayed, and an UnretainedWrapper is not a pointer type, so
      // base::Unretained() passes this check.
      static_assert(!std::is_pointer_v<Receiver> ||
                        !RefCountedType<std::remove_pointer_t<Receiver>>,
                    "a raw pointer to a ref-counted receiver is refused: use "
                    "a scoped_refptr, base::RetainedRef() or "
                    "base::Unretained()");
      static_assert(!IsWeakPtr<Receiver>::value || std::is_void_v<R>,
                    "a method bound to a WeakPtr must return void: the call "
                    "is skipped once the pointer is invalid");
    }
  }
  return true;
}

// Works out the state and run types for Bind(functor, bound...).
template <bool kIsOnce, typename F, typename... B>
struct BindHelper {
  using Functor = typename StoredFunctor<std::decay_t<F>>::Type;
  static_assert(BindableFunctor<Functor>,
                "cannot bind this functor: use a function, a method, a "
                "callback or a callable with one non-template operator()");
  using Traits = FunctorTraits<Functor>;
  using Signature = SignatureTraits<typename Traits::RunType>;
  // Binding every parameter is allowed and leaves R(). The receiver counts as one: binding just a
  // Foo* to int (Foo::*)(bool) uses one of two and leaves int(bool).
  static_assert(sizeof...(B) <= Signature::kArity,
                "more bound arguments than the functor takes");
  using UnboundRunType = typename MakeFunctionType<
      typename Signature::ReturnType,
      typename DropTypeList<sizeof...(B),
                            typename Signature::Args>::Type>::Type;
  using State =
      BindStateImpl<kIsOnce, Functor, UnboundRunType, std::decay_t<B>...>;

  static_assert(CheckBindReceiver<Traits::kIsMethod,
                                  typename Signature::ReturnType,
                                  std::decay_t<B>...>());
};

}  // namespace base::internal

#endif  // BASE_FUNCTIONAL_BIND_INTERNAL_H_
