#include "shell/common/gin_helper/function_template.h"

namespace gin_helper {

CallbackHolderBase::CallbackHolderBase(v8::Isolate* isolate)
    : v8_ref_(isolate, v8::External::New(isolate, this)) {
  v8_ref_.SetWeak(this, &CallbackHolderBase::FirstWeakCallback,
                  v8::WeakCallbackType::kParameter);
}

CallbackHolderBase::~CallbackHolderBase() {
  v8_ref_.Reset();
}

v8::Local<v8::External> CallbackHolderBase::GetHandle(v8::Isolate* isolate) {
  return v8::Local<v8::External>::New(isolate, v8_ref_);
}

// static
void CallbackHolderBase::FirstWeakCallback(
    const v8::WeakCallbackInfo<CallbackHolderBase>& data) {
  data.GetParameter()->v8_ref_.Reset();
  data.SetSecondPassCallback(&CallbackHolderBase::SecondWeakCallback);
}

// static
void CallbackHolderBase::SecondWeakCallback(
    const v8::WeakCallbackInfo<CallbackHolderBase>& data) {
  delete data.GetParameter();
}

namespace internal {

void ThrowDestroyed(Arguments* args) {
  args->ThrowTypeError("Object has been destroyed");
}

void ThrowIllegalInvocation(Arguments* args) {
  args->ThrowTypeError("Illegal invocation");
}

void ThrowRequiresConstructorCall(Arguments* args) {
  args->ThrowTypeError("Requires constructor call");
}

void ClearNewInstance(Arguments* args) {
  v8::Local<v8::Object> holder = args->GetHolder();
  if (!holder.IsEmpty() && holder->InternalFieldCount() == 1)
    holder->SetAlignedPointerInInternalField(0, nullptr);
}

void ThrowIllegalConstructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  Arguments args(info);
  args.ThrowTypeError("Illegal constructor");
}

}  // namespace internal

}  // namespace gin_helper
