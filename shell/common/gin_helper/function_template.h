#ifndef SHELL_COMMON_GIN_HELPER_FUNCTION_TEMPLATE_H_
#define SHELL_COMMON_GIN_HELPER_FUNCTION_TEMPLATE_H_

#include <stddef.h>

#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "gin/function_template.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/destroyable.h"
#include "shell/common/gin_helper/error_thrower.h"
#include "shell/common/gin_helper/microtasks_scope.h"
#include "v8.h"

namespace gin_helper {

enum CreateFunctionTemplateFlags {
  // The first native parameter is the call's holder. Set automatically for
  // member functions.
  HolderIsFirstArgument = 1 << 0,
  // The binding layer's own argument reader: a live receiver of another
  // class throws the argument error for index -1 (instead of "Illegal
  // invocation"), and every parameter is read even after one failed, so the
  // error that reaches the caller is the last failure's.
  ReadEveryArgument = 1 << 1,
};

// Keeps a bound native callback alive for as long as the JavaScript
// function made from its template (the binding layer's holder: the function
// data is an External whose value is the holder, watched by a weak handle
// whose second pass deletes it). Never deleted by native code directly.
using CallbackHolderBase = gin::internal::CallbackHolderBase;

template <typename F>
class CallbackHolder : public CallbackHolderBase {
 public:
  CallbackHolder(v8::Isolate* isolate, F callback, int flags)
      : CallbackHolderBase(isolate),
        callback(std::move(callback)),
        flags(flags) {}

  F callback;
  const int flags;

 private:
  ~CallbackHolder() override = default;
};

namespace internal {

using gin::internal::ArgCast;
using gin::internal::CallableTraits;
using gin::internal::TypeList;

template <typename T>
bool GetNextArgument(Arguments* args, int flags, bool is_first, T* result) {
  if (is_first && (flags & HolderIsFirstArgument))
    return args->GetHolder(result);
  return args->GetNext(result);
}

// Supplied without consuming an argument: the call itself, the isolate and
// an error thrower.
inline bool GetNextArgument(Arguments* args,
                            int flags,
                            bool is_first,
                            Arguments** result) {
  *result = args;
  return true;
}

inline bool GetNextArgument(Arguments* args,
                            int flags,
                            bool is_first,
                            gin::Arguments** result) {
  *result = args;
  return true;
}

inline bool GetNextArgument(Arguments* args,
                            int flags,
                            bool is_first,
                            v8::Isolate** result) {
  *result = args->isolate();
  return true;
}

inline bool GetNextArgument(Arguments* args,
                            int flags,
                            bool is_first,
                            ErrorThrower* result) {
  *result = ErrorThrower(args->isolate());
  return true;
}

// A trailing optional parameter may be missing; undefined also reads as no
// value. A value of the wrong type is still a conversion error.
template <typename T>
bool GetNextArgument(Arguments* args,
                     int flags,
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

void ThrowDestroyed(Arguments* args);
void ThrowIllegalInvocation(Arguments* args);
void ThrowRequiresConstructorCall(Arguments* args);
// Field 0 of a fresh one-field instance reads as "destroyed" until its
// constructor callback attaches the native object.
void ClearNewInstance(Arguments* args);

template <size_t I, typename Tuple>
bool ReadArgument(Arguments* args,
                  int flags,
                  Tuple& values,
                  bool* holder_failed) {
  constexpr bool kIsFirst = I == 0;
  if (GetNextArgument(args, flags, kIsFirst, &std::get<I>(values)))
    return true;
  if (kIsFirst && (flags & HolderIsFirstArgument))
    *holder_failed = true;
  return false;
}

// The ReadEveryArgument reading: each failure throws at once (the holder's
// without moving the reader), later ones replacing the earlier error.
template <size_t I, typename Tuple>
bool ReadArgumentOrThrow(Arguments* args, int flags, Tuple& values) {
  bool holder_failed = false;
  if (ReadArgument<I>(args, flags, values, &holder_failed))
    return true;
  if (holder_failed)
    args->ThrowError();
  else
    args->ThrowConversionError();
  return false;
}

template <typename Traits, typename F, typename... A, size_t... I>
void InvokeCallback(Arguments* args,
                    F& callback,
                    int flags,
                    TypeList<A...>,
                    std::index_sequence<I...>) {
  if ((flags & HolderIsFirstArgument) &&
      Destroyable::IsDestroyed(args->GetHolder())) {
    ThrowDestroyed(args);
    return;
  }
  std::tuple<std::remove_cv_t<std::remove_reference_t<A>>...> values;
  (void)values;
  bool holder_failed = false;
  bool ok = true;
  if (flags & ReadEveryArgument) {
    ((ok = ReadArgumentOrThrow<I>(args, flags, values) && ok), ...);
    if (!ok)
      return;
  } else {
    ok = (ReadArgument<I>(args, flags, values, &holder_failed) && ...);
  }
  if (!ok) {
    if (holder_failed)
      ThrowIllegalInvocation(args);
    else
      args->ThrowConversionError();
    return;
  }
  v8::Isolate* isolate = args->isolate();
  MicrotasksScope microtasks_scope(
      isolate, args->GetHolderCreationContext()->GetMicrotaskQueue(), true,
      v8::MicrotasksScope::kRunMicrotasks);
  using R = typename Traits::ReturnType;
  if constexpr (std::is_void_v<R>) {
    Traits::Invoke(callback, ArgCast<A>(std::get<I>(values))...);
  } else {
    args->Return(Traits::Invoke(callback, ArgCast<A>(std::get<I>(values))...));
  }
}

template <typename F, bool kConstructor>
struct Dispatcher {
  static void DispatchToCallback(
      const v8::FunctionCallbackInfo<v8::Value>& info) {
    Arguments args(info);
    if constexpr (kConstructor) {
      if (!args.IsConstructCall()) {
        ThrowRequiresConstructorCall(&args);
        return;
      }
      ClearNewInstance(&args);
    }
    auto* holder =
        static_cast<CallbackHolder<F>*>(static_cast<CallbackHolderBase*>(
            info.Data().As<v8::External>()->Value()));
    using Traits = CallableTraits<F>;
    Invoke<Traits>(&args, holder, typename Traits::ArgList());
  }

 private:
  template <typename Traits, typename... A>
  static void Invoke(Arguments* args,
                     CallbackHolder<F>* holder,
                     TypeList<A...> list) {
    InvokeCallback<Traits>(args, holder->callback, holder->flags, list,
                           std::index_sequence_for<A...>());
  }
};

template <bool kConstructor, typename F>
v8::Local<v8::FunctionTemplate> MakeTemplate(v8::Isolate* isolate,
                                             F callback,
                                             int flags) {
  using Callable = std::decay_t<F>;
  using Traits = CallableTraits<Callable>;
  static_assert(Traits::kSupported,
                "unsupported callable: use a function, a member function, a "
                "functor with one operator() or a base::RepeatingCallback");
  if constexpr (Traits::kIsMember)
    flags |= HolderIsFirstArgument;
  auto* holder =
      new CallbackHolder<Callable>(isolate, std::move(callback), flags);
  return v8::FunctionTemplate::New(
      isolate, &Dispatcher<Callable, kConstructor>::DispatchToCallback,
      holder->GetHandle(isolate), v8::Local<v8::Signature>(), 0,
      v8::ConstructorBehavior::kAllow);
}

}  // namespace internal

// Makes a function template (no signature, length 0, construction allowed)
// that runs `callback` with the call's arguments converted to its parameter
// types. Accepted: free functions, member functions (the holder is the
// object; a destroyed holder throws "Object has been destroyed"), lambdas,
// std::function and base::RepeatingCallback. Parameters of type
// gin_helper::Arguments*, gin::Arguments*, v8::Isolate* and ErrorThrower are
// supplied without consuming an argument; a trailing std::optional<T> may be
// missing. When an argument does not convert the callback does not run and
// the call throws the argument TypeError. The callback runs inside a
// MicrotasksScope on the microtask queue of the holder's creation context.
template <typename F>
v8::Local<v8::FunctionTemplate> CreateFunctionTemplate(v8::Isolate* isolate,
                                                       F callback,
                                                       int flags = 0) {
  return internal::MakeTemplate<false>(isolate, std::move(callback), flags);
}

}  // namespace gin_helper

#endif  // SHELL_COMMON_GIN_HELPER_FUNCTION_TEMPLATE_H_
