#ifndef SHELL_COMMON_GIN_HELPER_CALLBACK_H_
#define SHELL_COMMON_GIN_HELPER_CALLBACK_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/functional/callback.h"
#include "gin/converter.h"
#include "shell/common/gin_helper/arguments.h"
#include "shell/common/gin_helper/function_template.h"
#include "shell/common/gin_helper/locker.h"
#include "shell/common/gin_helper/microtasks_scope.h"
#include "v8.h"

namespace gin_helper {

// A counted, strong reference to one JavaScript function, shared by the
// native callbacks that call it. Copies share the reference; copying and
// destroying are safe on any thread. The last release disposes the
// function; in the browser process a last release off the UI thread is
// posted to the UI thread (location "Destruct") instead, since the handle
// may only be touched there.
class PersistentJsFunction {
 public:
  // Holds nothing (IsAlive() is false) unless `value` is a function.
  PersistentJsFunction(v8::Isolate* isolate, v8::Local<v8::Value> value);
  PersistentJsFunction(const PersistentJsFunction& other);
  PersistentJsFunction(PersistentJsFunction&& other) noexcept;
  PersistentJsFunction& operator=(const PersistentJsFunction& other);
  PersistentJsFunction& operator=(PersistentJsFunction&& other) noexcept;
  ~PersistentJsFunction();

  bool IsAlive() const;
  // Empty when nothing is held.
  v8::Local<v8::Function> NewHandle(v8::Isolate* isolate) const;

 private:
  struct Shared;

  void Release();

  Shared* shared_ = nullptr;
};

// The name the shared holder goes by elsewhere.
using SafeV8Function = PersistentJsFunction;

// A native function exposed to JavaScript: it reads the call's arguments
// itself and sets the return value.
using Translater = base::RepeatingCallback<void(gin_helper::Arguments* args)>;

// Makes a JavaScript function that runs `translater` on every call. A
// one-time function runs it once; later calls throw TypeError "One-time
// callback was called more than once". The translater is released when
// the one-time function has run, or when the function is collected.
// Empty when no function can be made (Function.prototype.bind was replaced
// by something that is not callable or that throws; the exception, if any,
// stays pending).
v8::Local<v8::Value> CreateFunctionFromTranslater(v8::Isolate* isolate,
                                                  const Translater& translater,
                                                  bool one_time);

namespace internal {

// Calls the held function with `raw` converted to JavaScript, the function
// itself as receiver, inside its creation context. The result is converted
// to R; a released holder, an argument that cannot be converted, an
// exception or a result of the wrong type give R().
template <typename Sig>
struct V8FunctionInvoker;

template <typename R, typename... Args>
struct V8FunctionInvoker<R(Args...)> {
  static R Go(v8::Isolate* isolate,
              const PersistentJsFunction& function,
              Args... raw) {
    Locker locker(isolate);
    if constexpr (std::is_same_v<R, v8::Local<v8::Value>>) {
      v8::EscapableHandleScope handle_scope(isolate);
      v8::Local<v8::Value> result;
      if (!CallFunction(isolate, function, &result, std::forward<Args>(raw)...))
        return R();
      return handle_scope.Escape(result);
    } else {
      v8::HandleScope handle_scope(isolate);
      v8::Local<v8::Value> result;
      if (!CallFunction(isolate, function, &result, std::forward<Args>(raw)...))
        return R();
      if constexpr (std::is_void_v<R>) {
        return;
      } else {
        R converted{};
        if (!gin::ConvertFromV8(isolate, result, &converted))
          return R();
        return converted;
      }
    }
  }

 private:
  static bool CallFunction(v8::Isolate* isolate,
                           const PersistentJsFunction& function,
                           v8::Local<v8::Value>* result,
                           Args... raw) {
    if (!function.IsAlive())
      return false;
    v8::Local<v8::Function> holder = function.NewHandle(isolate);
    v8::Local<v8::Context> context;
    if (!holder->GetCreationContext().ToLocal(&context))
      return false;
    MicrotasksScope microtasks_scope(isolate, context->GetMicrotaskQueue(),
                                     true, v8::MicrotasksScope::kRunMicrotasks);
    v8::Context::Scope context_scope(context);
    std::vector<v8::Local<v8::Value>> args = {
        gin::ConvertToV8(isolate, std::forward<Args>(raw))...};
    for (const v8::Local<v8::Value>& arg : args) {
      if (arg.IsEmpty())
        return false;
    }
    return holder
        ->Call(context, holder, static_cast<int>(args.size()), args.data())
        .ToLocal(result);
  }
};

// Runs a native callback with the arguments of a call of its translated
// function, read by the standard argument reader (a failure throws the
// argument TypeError and the callback does not run).
template <typename R, typename... Args>
void RunTranslatedCallback(const base::RepeatingCallback<R(Args...)>& callback,
                           gin_helper::Arguments* args) {
  using Callback = base::RepeatingCallback<R(Args...)>;
  Callback copy = callback;
  InvokeCallback<CallableTraits<Callback>>(args, copy, 0, TypeList<Args...>(),
                                           std::index_sequence_for<Args...>());
}

template <typename R, typename... Args>
Translater MakeTranslater(base::RepeatingCallback<R(Args...)> callback) {
  return base::BindRepeating(&RunTranslatedCallback<R, Args...>,
                             std::move(callback));
}

// A once callback behind a translater: it runs at most once, however
// often the translater is run.
template <typename R, typename... Args>
Translater MakeTranslater(base::OnceCallback<R(Args...)> callback) {
  auto slot =
      std::make_shared<base::OnceCallback<R(Args...)>>(std::move(callback));
  base::RepeatingCallback<R(Args...)> repeating = base::BindRepeating(
      [](const std::shared_ptr<base::OnceCallback<R(Args...)>>& once,
         Args... args) -> R {
        if (!*once) {
          if constexpr (!std::is_void_v<R>)
            return R();
          else
            return;
        }
        return std::move(*once).Run(std::forward<Args>(args)...);
      },
      slot);
  return MakeTranslater(std::move(repeating));
}

}  // namespace internal

// A native callback as a one-time JavaScript function (null converts to
// null).
template <typename Sig>
v8::Local<v8::Value> ConvertOnceCallbackToJS(v8::Isolate* isolate,
                                             base::OnceCallback<Sig> callback) {
  if (callback.is_null())
    return v8::Null(isolate);
  return CreateFunctionFromTranslater(
      isolate, internal::MakeTranslater(std::move(callback)), true);
}

// A native callback as a JavaScript function that may be called any
// number of times. It keeps the callback until the function is collected.
template <typename Sig>
v8::Local<v8::Value> CallbackToV8Leaked(
    v8::Isolate* isolate,
    const base::RepeatingCallback<Sig>& callback) {
  if (callback.is_null())
    return v8::Null(isolate);
  return CreateFunctionFromTranslater(
      isolate, internal::MakeTranslater(callback), false);
}

}  // namespace gin_helper

namespace gin {

// A JavaScript function converts into a native callback that holds it
// (see gin_helper::PersistentJsFunction); anything else does not convert.
// A native callback converts into a one-time JavaScript function.
template <typename R, typename... Args>
struct Converter<base::RepeatingCallback<R(Args...)>> {
  static v8::Local<v8::Value> ToV8(
      v8::Isolate* isolate,
      const base::RepeatingCallback<R(Args...)>& val) {
    if (val.is_null())
      return v8::Null(isolate);
    return gin_helper::CreateFunctionFromTranslater(
        isolate, gin_helper::internal::MakeTranslater(val), true);
  }
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     base::RepeatingCallback<R(Args...)>* out) {
    if (val.IsEmpty() || !val->IsFunction())
      return false;
    *out = base::BindRepeating(
        &gin_helper::internal::V8FunctionInvoker<R(Args...)>::Go, isolate,
        gin_helper::PersistentJsFunction(isolate, val));
    return true;
  }
};

template <typename R, typename... Args>
struct Converter<base::OnceCallback<R(Args...)>> {
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     base::OnceCallback<R(Args...)>* out) {
    if (val.IsEmpty() || !val->IsFunction())
      return false;
    *out =
        base::BindOnce(&gin_helper::internal::V8FunctionInvoker<R(Args...)>::Go,
                       isolate, gin_helper::PersistentJsFunction(isolate, val));
    return true;
  }
};

}  // namespace gin

#endif  // SHELL_COMMON_GIN_HELPER_CALLBACK_H_
