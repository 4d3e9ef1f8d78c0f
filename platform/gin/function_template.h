#ifndef GIN_FUNCTION_TEMPLATE_H_
#define GIN_FUNCTION_TEMPLATE_H_

#include <stddef.h>

#include <functional>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/functional/callback_forward.h"
#include "gin/arguments.h"
#include "gin/converter.h"
#include "v8.h"

namespace gin {

struct InvokerOptions {
  // The first native parameter is the call's holder (the receiver), not an
  // argument. Set automatically for member functions.
  bool holder_is_first_argument = false;
  // Type name for the "Illegal invocation" message when the holder does not
  // convert; null for the short message.
  const char* holder_type = nullptr;
};

namespace internal {

template <typename... T>
struct TypeList {};

// What the function templates need to know about a native callable: its
// result, its parameter list (a member function's object pointer first) and
// how to run it.
template <typename F, typename = void>
struct CallableTraits {
  static constexpr bool kSupported = false;
};

template <typename R, typename... A>
struct FunctionPointerTraits {
  static constexpr bool kSupported = true;
  static constexpr bool kIsMember = false;
  using ReturnType = R;
  using ArgList = TypeList<A...>;
  template <typename F, typename... P>
  static R Invoke(F& f, P&&... p) {
    return f(std::forward<P>(p)...);
  }
};

template <typename R, typename... A>
struct CallableTraits<R (*)(A...)> : FunctionPointerTraits<R, A...> {};
template <typename R, typename... A>
struct CallableTraits<R (*)(A...) noexcept> : FunctionPointerTraits<R, A...> {};

template <typename R, typename C, typename... A>
struct MemberFunctionTraits {
  static constexpr bool kSupported = true;
  static constexpr bool kIsMember = true;
  using ReturnType = R;
  using ArgList = TypeList<C*, A...>;
  template <typename F, typename... P>
  static R Invoke(F& f, C* object, P&&... p) {
    return (object->*f)(std::forward<P>(p)...);
  }
};

template <typename R, typename C, typename... A>
struct CallableTraits<R (C::*)(A...)> : MemberFunctionTraits<R, C, A...> {};
template <typename R, typename C, typename... A>
struct CallableTraits<R (C::*)(A...) const> : MemberFunctionTraits<R, C, A...> {
};
template <typename R, typename C, typename... A>
struct CallableTraits<R (C::*)(A...) noexcept>
    : MemberFunctionTraits<R, C, A...> {};
template <typename R, typename C, typename... A>
struct CallableTraits<R (C::*)(A...) const noexcept>
    : MemberFunctionTraits<R, C, A...> {};

// Lambdas, std::function and other functors with one, non-template
// operator().
template <typename M>
struct FunctorCallTraits {
  static constexpr bool kSupported = false;
};
template <typename R, typename C, typename... A>
struct FunctorCallTraits<R (C::*)(A...)> : FunctionPointerTraits<R, A...> {};
template <typename R, typename C, typename... A>
struct FunctorCallTraits<R (C::*)(A...) const>
    : FunctionPointerTraits<R, A...> {};
template <typename R, typename C, typename... A>
struct FunctorCallTraits<R (C::*)(A...) noexcept>
    : FunctionPointerTraits<R, A...> {};
template <typename R, typename C, typename... A>
struct FunctorCallTraits<R (C::*)(A...) const noexcept>
    : FunctionPointerTraits<R, A...> {};

template <typename F>
struct CallableTraits<F, std::void_t<decltype(&F::operator())>>
    : FunctorCallTraits<decltype(&F::operator())> {};

template <typename R, typename... A>
struct CallableTraits<base::RepeatingCallback<R(A...)>> {
  static constexpr bool kSupported = true;
  static constexpr bool kIsMember = false;
  using ReturnType = R;
  using ArgList = TypeList<A...>;
  template <typename F, typename... P>
  static R Invoke(F& f, P&&... p) {
    return f.Run(std::forward<P>(p)...);
  }
};

// Hands a stored argument to a parameter of type A: by reference for
// lvalue-reference parameters, moved otherwise.
template <typename A, typename S>
decltype(auto) ArgCast(S& stored) {
  if constexpr (std::is_lvalue_reference_v<A>)
    return (stored);
  else
    return std::move(stored);
}

// Keeps a bound callable alive for as long as the JavaScript function made
// from its template: the function data is an External pointing at the
// holder, watched by a weak handle.
class CallbackHolderBase {
 public:
  CallbackHolderBase(const CallbackHolderBase&) = delete;
  CallbackHolderBase& operator=(const CallbackHolderBase&) = delete;

  v8::Local<v8::External> GetHandle(v8::Isolate* isolate);

 protected:
  explicit CallbackHolderBase(v8::Isolate* isolate);
  virtual ~CallbackHolderBase();

 private:
  static void FirstWeakCallback(
      const v8::WeakCallbackInfo<CallbackHolderBase>& data);
  static void SecondWeakCallback(
      const v8::WeakCallbackInfo<CallbackHolderBase>& data);

  v8::Global<v8::External> v8_ref_;
};

template <typename F>
class CallbackHolder : public CallbackHolderBase {
 public:
  CallbackHolder(v8::Isolate* isolate, F callback, InvokerOptions options)
      : CallbackHolderBase(isolate),
        callback(std::move(callback)),
        invoker_options(options) {}

  F callback;
  const InvokerOptions invoker_options;

 private:
  ~CallbackHolder() override = default;
};

// Reading one native parameter from the call.
template <typename T>
bool GetNextArgument(Arguments* args,
                     const InvokerOptions& options,
                     bool is_first,
                     T* result) {
  if (is_first && options.holder_is_first_argument)
    return args->GetHolder(result);
  return args->GetNext(result);
}

// The call itself, without consuming an argument.
inline bool GetNextArgument(Arguments* args,
                            const InvokerOptions& options,
                            bool is_first,
                            Arguments** result) {
  *result = args;
  return true;
}

inline bool GetNextArgument(Arguments* args,
                            const InvokerOptions& options,
                            bool is_first,
                            v8::Isolate** result) {
  *result = args->isolate();
  return true;
}

// A trailing optional parameter may be missing; undefined also reads as no
// value.
template <typename T>
bool GetNextArgument(Arguments* args,
                     const InvokerOptions& options,
                     bool is_first,
                     std::optional<T>* result) {
  v8::Local<v8::Value> next = args->PeekNext();
  if (next.IsEmpty() || next->IsUndefined()) {
    if (!next.IsEmpty())
      args->Skip();
    result->reset();
    return true;
  }
  return args->GetNext(result);
}

void ThrowIllegalInvocation(Arguments* args, const InvokerOptions& options);

template <size_t I, typename Tuple>
bool ReadArgument(Arguments* args,
                  const InvokerOptions& options,
                  Tuple& values,
                  bool* holder_failed) {
  constexpr bool kIsFirst = I == 0;
  if (GetNextArgument(args, options, kIsFirst, &std::get<I>(values)))
    return true;
  if (kIsFirst && options.holder_is_first_argument)
    *holder_failed = true;
  return false;
}

template <typename Traits, typename F, typename... A, size_t... I>
void InvokeCallback(Arguments* args,
                    F& callback,
                    const InvokerOptions& options,
                    TypeList<A...>,
                    std::index_sequence<I...>) {
  std::tuple<std::remove_cv_t<std::remove_reference_t<A>>...> values;
  (void)values;
  bool holder_failed = false;
  bool ok = (ReadArgument<I>(args, options, values, &holder_failed) && ...);
  if (!ok) {
    if (holder_failed)
      ThrowIllegalInvocation(args, options);
    else
      args->ThrowError();
    return;
  }
  using R = typename Traits::ReturnType;
  if constexpr (std::is_void_v<R>) {
    Traits::Invoke(callback, ArgCast<A>(std::get<I>(values))...);
  } else {
    args->Return(Traits::Invoke(callback, ArgCast<A>(std::get<I>(values))...));
  }
}

template <typename F>
struct Dispatcher {
  static void DispatchToCallback(
      const v8::FunctionCallbackInfo<v8::Value>& info) {
    Arguments args(info);
    auto* holder =
        static_cast<CallbackHolder<F>*>(static_cast<CallbackHolderBase*>(
            info.Data().As<v8::External>()->Value()));
    using Traits = CallableTraits<F>;
    using ArgList = typename Traits::ArgList;
    InvokeWithList<Traits>(&args, holder, ArgList());
  }

 private:
  template <typename Traits, typename... A>
  static void InvokeWithList(Arguments* args,
                             CallbackHolder<F>* holder,
                             TypeList<A...> list) {
    InvokeCallback<Traits>(args, holder->callback, holder->invoker_options,
                           list, std::index_sequence_for<A...>());
  }
};

}  // namespace internal

namespace internal {

struct CreateFunctionTemplateFn {
  template <typename F>
  v8::Local<v8::FunctionTemplate> operator()(
      v8::Isolate* isolate,
      F callback,
      InvokerOptions options = {}) const {
    using Callable = std::decay_t<F>;
    using Traits = CallableTraits<Callable>;
    static_assert(Traits::kSupported,
                  "unsupported callable: use a function, a member function, "
                  "a functor with one operator() or a base::RepeatingCallback");
    if constexpr (Traits::kIsMember)
      options.holder_is_first_argument = true;
    auto* holder =
        new CallbackHolder<Callable>(isolate, std::move(callback), options);
    return v8::FunctionTemplate::New(
        isolate, &Dispatcher<Callable>::DispatchToCallback,
        holder->GetHandle(isolate), v8::Local<v8::Signature>(), 0,
        v8::ConstructorBehavior::kAllow);
  }
};

}  // namespace internal

// CreateFunctionTemplate(isolate, callback, options = {}) makes a function
// template that runs `callback` with the call's arguments converted to its
// parameter types. Free functions, member functions (the receiver must
// convert to the class), lambdas, std::function and base::RepeatingCallback
// are accepted. Parameters of type gin::Arguments* and v8::Isolate* are
// supplied without consuming an argument. When an argument does not
// convert, the callback does not run and the call throws the argument
// TypeError (see Arguments::ThrowError); when a member function's receiver
// does not convert, it throws "Illegal invocation".
//
// It is a function object rather than a function so that argument-dependent
// lookup never offers it next to another namespace's CreateFunctionTemplate
// (callbacks taking types derived from gin::Arguments would otherwise make
// such calls ambiguous).
inline constexpr internal::CreateFunctionTemplateFn CreateFunctionTemplate{};

}  // namespace gin

#endif  // GIN_FUNCTION_TEMPLATE_H_
