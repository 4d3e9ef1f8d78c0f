#ifndef SHELL_COMMON_GIN_HELPER_PROMISE_H_
#define SHELL_COMMON_GIN_HELPER_PROMISE_H_

#include <memory>
#include <string_view>
#include <utility>

#include "base/functional/bind.h"
#include "gin/converter.h"
#include "shell/common/gin_helper/microtasks_scope.h"
#include "v8.h"

namespace gin_helper {

// A native handle on one JavaScript promise, settled later (often from the
// completion callback of work done elsewhere). Move-only; a moved-from
// holder is empty and settling it does nothing. Dropping a holder without
// settling it leaves the promise pending for ever.
//
// Reject, RejectWithErrorMessage and Resolve run on the calling thread,
// which must be the isolate's; Promise<T>::ResolvePromise moves the
// settlement to the UI thread when asked elsewhere in the browser process.
class PromiseBase {
 public:
  // A new pending promise in the isolate's current context (which must
  // exist).
  explicit PromiseBase(v8::Isolate* isolate);
  PromiseBase(PromiseBase&& other) noexcept;
  PromiseBase& operator=(PromiseBase&& other) noexcept;
  PromiseBase(const PromiseBase&) = delete;
  PromiseBase& operator=(const PromiseBase&) = delete;
  virtual ~PromiseBase();

  // Each settles in the promise's own context. In the browser process
  // pending microtasks run first (a checkpoint), so the promise's reactions
  // run at the next checkpoint. The result is V8's success flag; Nothing for
  // an empty holder.
  v8::Maybe<bool> Reject(v8::Local<v8::Value> value);
  // Rejects with a new Error whose message is `message`.
  v8::Maybe<bool> RejectWithErrorMessage(std::string_view message);

  // The promise object; empty for an empty holder.
  v8::Local<v8::Promise> GetHandle() const;
  v8::Local<v8::Context> GetContext() const;
  v8::Local<v8::Promise::Resolver> GetResolver() const;
  v8::Isolate* isolate() const { return isolate_; }
  bool IsEmpty() const { return resolver_.IsEmpty(); }

 protected:
  // The scopes every settlement runs in, in this order: a handle scope, a
  // microtasks scope on the promise context's queue (in the browser
  // process, a checkpoint runs here) and the promise's context.
  class SettleScope {
   public:
    explicit SettleScope(const PromiseBase* promise);
    SettleScope(const SettleScope&) = delete;
    SettleScope& operator=(const SettleScope&) = delete;
    ~SettleScope();

    v8::Local<v8::Context> context() const { return context_; }

   private:
    v8::HandleScope handle_scope_;
    v8::Local<v8::Context> context_;
    MicrotasksScope microtasks_scope_;
    v8::Context::Scope context_scope_;
  };

  template <typename T>
  v8::Maybe<bool> ResolveWithValue(const T& value) {
    if (IsEmpty())
      return v8::Nothing<bool>();
    SettleScope scope(this);
    return Fulfill(scope.context(), gin::ConvertToV8(isolate_, value));
  }
  v8::Maybe<bool> ResolveWithUndefined();

 private:
  // Inside a SettleScope. A value that could not be made rejects the
  // promise with an Error rather than leaving it pending.
  v8::Maybe<bool> Fulfill(v8::Local<v8::Context> context,
                          v8::Local<v8::Value> value);

  v8::Isolate* isolate_ = nullptr;
  v8::Global<v8::Context> context_;
  v8::Global<v8::Promise::Resolver> resolver_;
};

namespace internal {

// True when settlement asked for here must move to the UI thread: in the
// browser process, off the UI thread.
bool ShouldPostSettlementToUIThread();
// Posts `task` to the UI thread (location "ResolvePromise").
void PostSettlementToUIThread(base::OnceClosure task);

}  // namespace internal

// A promise resolved with a T (converted by gin::Converter<T>).
template <typename T>
class Promise : public PromiseBase {
 public:
  using PromiseBase::PromiseBase;

  // Resolves `promise` with `value`, on the UI thread when called off it in
  // the browser process, else at once. If the UI thread takes no more
  // tasks, the promise stays pending (its handles are leaked, not touched
  // here).
  static void ResolvePromise(Promise<T> promise, T value) {
    if (internal::ShouldPostSettlementToUIThread()) {
      internal::PostSettlementToUIThread(base::BindOnce(
          [](Promise<T>* raw, T value) {
            std::unique_ptr<Promise<T>> owned(raw);
            owned->Resolve(value);
          },
          new Promise<T>(std::move(promise)), std::move(value)));
      return;
    }
    promise.Resolve(value);
  }

  // A promise already fulfilled with `value`.
  static v8::Local<v8::Promise> CreateResolved(v8::Isolate* isolate,
                                               const T& value) {
    Promise<T> promise(isolate);
    v8::Local<v8::Promise> handle = promise.GetHandle();
    promise.Resolve(value);
    return handle;
  }

  v8::Maybe<bool> Resolve(const T& value) { return ResolveWithValue(value); }
};

// A promise resolved with undefined.
template <>
class Promise<void> : public PromiseBase {
 public:
  using PromiseBase::PromiseBase;

  static void ResolvePromise(Promise<void> promise) {
    if (internal::ShouldPostSettlementToUIThread()) {
      internal::PostSettlementToUIThread(base::BindOnce(
          [](Promise<void>* raw) {
            std::unique_ptr<Promise<void>> owned(raw);
            owned->Resolve();
          },
          new Promise<void>(std::move(promise))));
      return;
    }
    promise.Resolve();
  }

  static v8::Local<v8::Promise> CreateResolved(v8::Isolate* isolate) {
    Promise<void> promise(isolate);
    v8::Local<v8::Promise> handle = promise.GetHandle();
    promise.Resolve();
    return handle;
  }

  v8::Maybe<bool> Resolve() { return ResolveWithUndefined(); }
};

using PromiseVoid = Promise<void>;

}  // namespace gin_helper

namespace gin {

template <typename T>
struct Converter<gin_helper::Promise<T>> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const gin_helper::Promise<T>& val) {
    return val.GetHandle();
  }
};

}  // namespace gin

#endif  // SHELL_COMMON_GIN_HELPER_PROMISE_H_
