#ifndef SHELL_COMMON_GIN_HELPER_ERROR_THROWER_H_
#define SHELL_COMMON_GIN_HELPER_ERROR_THROWER_H_

#include <string_view>

#include "v8.h"

namespace gin_helper {

// Throws JavaScript errors from native code. Passed by value to bound
// methods that report their own errors. On an isolate that is terminating
// execution nothing is thrown.
class ErrorThrower {
 public:
  // The isolate current on the calling thread.
  ErrorThrower();
  explicit ErrorThrower(v8::Isolate* isolate);
  ~ErrorThrower();

  void ThrowError(std::string_view message) const;
  void ThrowTypeError(std::string_view message) const;
  void ThrowRangeError(std::string_view message) const;
  void ThrowReferenceError(std::string_view message) const;
  void ThrowSyntaxError(std::string_view message) const;

  v8::Isolate* isolate() const { return isolate_; }

 private:
  using ErrorGenerator = v8::Local<v8::Value> (*)(v8::Local<v8::String>);
  void Throw(ErrorGenerator error_generator, std::string_view message) const;

  v8::Isolate* isolate_;
};

}  // namespace gin_helper

#endif  // SHELL_COMMON_GIN_HELPER_ERROR_THROWER_H_
