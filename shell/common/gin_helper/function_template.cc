/*
 * Supplies the errors a bound call throws before its callback runs, and the reset of a new
 * instance's native pointer.
 */
#include "shell/common/gin_helper/function_template.h"

namespace gin_helper {

namespace internal {

void ThrowDestroyed(Arguments* args) {
  args->ThrowTypeError("Object has been destroyed");
}

void ThrowIllegalInvocation(Arguments* args) {
  args->ThrowTypeError("Illegal invocation");
}

void ThrowRequiresConstructorCall(Arguments* args) {
  args->ThrowError("Requires constructor call");
}

void ClearNewInstance(Arguments* args) {
  v8::Local<v8::Object> holder = args->GetHolder();
  // The count is checked first because V8 aborts on a write to an internal field that does not
  // exist.
  if (!holder.IsEmpty() && holder->InternalFieldCount() == 1)
    holder->SetAlignedPointerInInternalField(0, nullptr);
}

// Has V8's raw callback signature, so it can serve directly as a template's callback.
void ThrowIllegalConstructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  Arguments args(info);
  args.ThrowTypeError("Illegal constructor");
}

}  // namespace internal

}  // namespace gin_helper
