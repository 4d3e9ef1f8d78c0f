/*
 * Gives native callbacks access to one V8 call, either a function call or a property accessor. The
 * two callback-info pointers share a union and `is_for_property_` tells which is meant, so a null
 * test on `info_for_function_` serves both kinds. Skip and GetNext move the cursor `next_`, and
 * ThrowError turns the state left by a failed read into a TypeError.
 */
#include "gin/arguments.h"

#include <string>

namespace gin {

// Leaves the isolate null as well. Getters then return empty handles, but throwing and
// GetHolderCreationContext need an isolate, hence one of the other constructors.
Arguments::Arguments() : info_for_function_(nullptr) {}

Arguments::Arguments(const v8::FunctionCallbackInfo<v8::Value>& info)
    : isolate_(info.GetIsolate()), info_for_function_(&info) {}

Arguments::Arguments(const v8::PropertyCallbackInfo<v8::Value>& info)
    : isolate_(info.GetIsolate()),
      info_for_property_(&info),
      is_for_property_(true) {}

Arguments::~Arguments() = default;

v8::Local<v8::Object> Arguments::GetHolder() const {
  if (!info_for_function_)
    return v8::Local<v8::Object>();
  return is_for_property_ ? info_for_property_->Holder()
                          : info_for_function_->Holder();
}

v8::Local<v8::Value> Arguments::GetData() const {
  if (!info_for_function_)
    return v8::Local<v8::Value>();
  return is_for_property_ ? info_for_property_->Data()
                          : info_for_function_->Data();
}

void Arguments::Skip() {
  if (is_for_property_ || !info_for_function_)
    return;
  if (next_ >= info_for_function_->Length()) {
    // Records the shortage for ThrowError; the cursor stays at the end.
    insufficient_arguments_ = true;
    return;
  }
  next_++;
}

int Arguments::Length() const {
  if (is_for_property_ || !info_for_function_)
    return 0;
  return info_for_function_->Length();
}

v8::Local<v8::Context> Arguments::GetHolderCreationContext() const {
  v8::Local<v8::Object> holder = GetHolder();
  v8::Local<v8::Context> context;
  if (!holder.IsEmpty() && holder->GetCreationContext().ToLocal(&context))
    return context;
  return isolate_->GetCurrentContext();
}

// Unlike GetNext, running out here does not set the insufficient-arguments flag.
v8::Local<v8::Value> Arguments::PeekNext() const {
  if (is_for_property_ || !info_for_function_ ||
      next_ >= info_for_function_->Length()) {
    return v8::Local<v8::Value>();
  }
  return (*info_for_function_)[next_];
}

// Ignores the cursor, so arguments already read are included. For an accessor Length() is 0 and
// the loop never touches the union.
std::vector<v8::Local<v8::Value>> Arguments::GetAll() const {
  std::vector<v8::Local<v8::Value>> result;
  int length = Length();
  result.reserve(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i)
    result.push_back((*info_for_function_)[i]);
  return result;
}

void Arguments::ThrowError() const {
  if (is_for_property_)
    return ThrowTypeError("Error processing property accessor arguments.");
  // Tested before the index is used, since a missing argument has no value to describe.
  if (insufficient_arguments_)
    return ThrowTypeError("Insufficient number of arguments.");
  // GetNext advances before converting, so a failure on the first argument leaves `next_` at 1 and
  // reports index 0.
  int index = next_ - 1;
  v8::Local<v8::Value> value;
  if (info_for_function_)
    value = (*info_for_function_)[index];
  ThrowTypeError("Error processing argument at index " + std::to_string(index) +
                 ", conversion failure from " +
                 V8TypeAsString(isolate_, value));
}

// The exception is pending in V8 while native code keeps running; the callback should return soon
// after.
void Arguments::ThrowTypeError(std::string_view message) const {
  isolate_->ThrowException(
      v8::Exception::TypeError(StringToV8(isolate_, message)));
}

bool Arguments::IsConstructCall() const {
  return !is_for_property_ && info_for_function_ &&
         info_for_function_->IsConstructCall();
}

}  // namespace gin
