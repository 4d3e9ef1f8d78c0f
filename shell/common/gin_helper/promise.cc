/*
 * Creates a promise resolver, keeps it and its context in global handles, and settles it later
 * from native code. The settling methods first turn away an empty holder, then open a SettleScope
 * and call the resolver inside it. Resolution passes through Fulfill, which also handles a failed
 * conversion. The two functions at the end decide whether a settlement has to change threads and
 * post it.
 */
#include "shell/common/gin_helper/promise.h"

#include "base/check.h"
#include "base/location.h"
#include "base/logging.h"
#include "content/public/browser/browser_task_traits.h"
#include "content/public/browser/browser_thread.h"
#include "shell/common/process_util.h"

namespace gin_helper {

PromiseBase::PromiseBase(v8::Isolate* isolate) : isolate_(isolate) {
  // Frees the locals made here; the global handles below keep the context and resolver alive.
  v8::HandleScope handle_scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  CHECK(!context.IsEmpty()) << "a promise needs a current context";
  v8::Local<v8::Promise::Resolver> resolver =
      v8::Promise::Resolver::New(context).ToLocalChecked();
  context_.Reset(isolate, context);
  resolver_.Reset(isolate, resolver);
}

// Moving a v8::Global empties its source, which is what makes IsEmpty true for `other`.
PromiseBase::PromiseBase(PromiseBase&& other) noexcept
    : isolate_(other.isolate_),
      context_(std::move(other.context_)),
      resolver_(std::move(other.resolver_)) {}

PromiseBase& PromiseBase::operator=(PromiseBase&& other) noexcept {
  if (this != &other) {
    resolver_.Reset();
    context_.Reset();
    isolate_ = other.isolate_;
    context_ = std::move(other.context_);
    resolver_ = std::move(other.resolver_);
  }
  return *this;
}

PromiseBase::~PromiseBase() {
  resolver_.Reset();
  context_.Reset();
}

// Members are built in declaration order: the handle scope must exist before GetContext creates a
// local, and the checkpoint runs before the promise's context is entered. The promise must not be
// empty, since `context_` is dereferenced here.
PromiseBase::SettleScope::SettleScope(const PromiseBase* promise)
    : handle_scope_(promise->isolate()),
      context_(promise->GetContext()),
      microtasks_scope_(promise->isolate(),
                        context_->GetMicrotaskQueue(),
                        /*skip_browser_checkpoint=*/false,
                        v8::MicrotasksScope::kRunMicrotasks),
      context_scope_(context_) {}

PromiseBase::SettleScope::~SettleScope() = default;

v8::Maybe<bool> PromiseBase::Reject(v8::Local<v8::Value> value) {
  // Returning before the scope opens means that no checkpoint runs and the promise stays as it
  // was.
  if (IsEmpty() || value.IsEmpty())
    return v8::Nothing<bool>();
  SettleScope scope(this);
  return GetResolver()->Reject(scope.context(), value);
}

v8::Maybe<bool> PromiseBase::RejectWithErrorMessage(std::string_view message) {
  if (IsEmpty())
    return v8::Nothing<bool>();
  // Opened before the Error is made, so that the Error belongs to the promise's context.
  SettleScope scope(this);
  v8::Local<v8::Value> error =
      v8::Exception::Error(gin::StringToV8(isolate_, message));
  return GetResolver()->Reject(scope.context(), error);
}

v8::Maybe<bool> PromiseBase::ResolveWithUndefined() {
  if (IsEmpty())
    return v8::Nothing<bool>();
  SettleScope scope(this);
  return Fulfill(scope.context(), v8::Undefined(isolate_));
}

v8::Maybe<bool> PromiseBase::Fulfill(v8::Local<v8::Context> context,
                                     v8::Local<v8::Value> value) {
  if (value.IsEmpty()) {
    LOG(ERROR) << "A promise result could not be converted to JavaScript";
    return GetResolver()->Reject(
        context,
        v8::Exception::Error(gin::StringToV8(
            isolate_, "The result could not be converted to JavaScript")));
  }
  // Resolving with another promise or a thenable follows it, so this promise can still be pending
  // afterwards.
  return GetResolver()->Resolve(context, value);
}

v8::Local<v8::Promise> PromiseBase::GetHandle() const {
  if (IsEmpty())
    return v8::Local<v8::Promise>();
  return GetResolver()->GetPromise();
}

v8::Local<v8::Context> PromiseBase::GetContext() const {
  if (context_.IsEmpty())
    return v8::Local<v8::Context>();
  return v8::Local<v8::Context>::New(isolate_, context_);
}

v8::Local<v8::Promise::Resolver> PromiseBase::GetResolver() const {
  if (resolver_.IsEmpty())
    return v8::Local<v8::Promise::Resolver>();
  return v8::Local<v8::Promise::Resolver>::New(isolate_, resolver_);
}

namespace internal {

bool ShouldPostSettlementToUIThread() {
  // Outside the browser process this is false on whatever thread, and the settlement runs where it
  // was asked for.
  return kestrune::IsBrowserProcess() &&
         !content::BrowserThread::CurrentlyOn(content::BrowserThread::UI);
}

void PostSettlementToUIThread(base::OnceClosure task) {
  // The explicit name replaces that of the enclosing function as the task's posting location.
  content::GetUIThreadTaskRunner({})->PostTask(
      FROM_HERE_WITH_EXPLICIT_FUNCTION("ResolvePromise"), std::move(task));
}

}  // namespace internal

}  // namespace gin_helper
