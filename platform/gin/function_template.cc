/*
 * Ties the life of a bound callable to the External that a JavaScript function carries as its
 * data, and throws the error for a receiver of the wrong kind. A holder owns itself: once V8 finds
 * its External unreachable, the first weak callback drops the handle and the second deletes the
 * holder.
 */
#include "gin/function_template.h"

#include <string>

namespace gin {
namespace internal {

CallbackHolderBase::CallbackHolderBase(v8::Isolate* isolate)
    : v8_ref_(isolate, v8::External::New(isolate, this)) {
  v8_ref_.SetWeak(this, &CallbackHolderBase::FirstWeakCallback,
                  v8::WeakCallbackType::kParameter);
}

CallbackHolderBase::~CallbackHolderBase() = default;

v8::Local<v8::External> CallbackHolderBase::GetHandle(v8::Isolate* isolate) {
  return v8::Local<v8::External>::New(isolate, v8_ref_);
}

// static
void CallbackHolderBase::FirstWeakCallback(
    const v8::WeakCallbackInfo<CallbackHolderBase>& data) {
  // V8 requires the handle to be reset in this first pass, and allows calls back into it only in
  // the second.
  data.GetParameter()->v8_ref_.Reset();
  data.SetSecondPassCallback(&CallbackHolderBase::SecondWeakCallback);
}

// static
void CallbackHolderBase::SecondWeakCallback(
    const v8::WeakCallbackInfo<CallbackHolderBase>& data) {
  delete data.GetParameter();
}

void ThrowIllegalInvocation(Arguments* args, const InvokerOptions& options) {
  if (options.holder_type && *options.holder_type) {
    args->ThrowTypeError(
        std::string(
            "Illegal invocation: Function must be called on an object of "
            "type ") +
        options.holder_type);
  } else {
    args->ThrowTypeError("Illegal invocation");
  }
}

}  // namespace internal
}  // namespace gin
