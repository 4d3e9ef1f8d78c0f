/*
 * Turns a message into a JavaScript error and leaves it pending on the isolate. The public methods
 * differ only in the V8 factory they hand to Throw(), which makes the checks. C++ execution is not
 * unwound, so callers still have to return by themselves.
 */
#include "shell/common/gin_helper/error_thrower.h"

#include "gin/converter.h"

namespace gin_helper {

ErrorThrower::ErrorThrower() : isolate_(v8::Isolate::GetCurrent()) {}

ErrorThrower::ErrorThrower(v8::Isolate* isolate) : isolate_(isolate) {}

ErrorThrower::~ErrorThrower() = default;

void ErrorThrower::ThrowError(std::string_view message) const {
  Throw(v8::Exception::Error, message);
}

void ErrorThrower::ThrowTypeError(std::string_view message) const {
  Throw(v8::Exception::TypeError, message);
}

void ErrorThrower::ThrowRangeError(std::string_view message) const {
  Throw(v8::Exception::RangeError, message);
}

void ErrorThrower::ThrowReferenceError(std::string_view message) const {
  Throw(v8::Exception::ReferenceError, message);
}

void ErrorThrower::ThrowSyntaxError(std::string_view message) const {
  Throw(v8::Exception::SyntaxError, message);
}

void ErrorThrower::Throw(ErrorGenerator error_generator,
                         std::string_view message) const {
  if (!isolate_ || isolate_->IsExecutionTerminating())
    return;
  v8::Local<v8::String> text = gin::StringToV8(isolate_, message);
  // The factories need a real string, so a message that could not be converted throws nothing.
  if (text.IsEmpty())
    return;
  isolate_->ThrowException(error_generator(text));
}

}  // namespace gin_helper
