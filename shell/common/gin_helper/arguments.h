#ifndef SHELL_COMMON_GIN_HELPER_ARGUMENTS_H_
#define SHELL_COMMON_GIN_HELPER_ARGUMENTS_H_

#include <string_view>

#include "gin/arguments.h"
#include "gin/converter.h"

namespace gin_helper {

// The framework's reader over one call. Unlike gin::Arguments, GetNext()
// moves past an argument only when it converts, so a callback can try the
// same argument as another type; ThrowConversionError() then reports the
// failing argument's index.
class Arguments : public gin::Arguments {
 public:
  using gin::Arguments::Arguments;

  template <typename T>
  bool GetNext(T* out) {
    v8::Local<v8::Value> val = PeekNext();
    if (val.IsEmpty()) {
      insufficient_arguments_ = true;
      return false;
    }
    if (!gin::ConvertFromV8(isolate(), val, out))
      return false;
    Skip();
    return true;
  }

  // Moves past the current argument (for a function call that has one left)
  // and throws the platform's argument TypeError.
  void ThrowConversionError();

  // Throws a new Error with `message`.
  void ThrowError(std::string_view message) const;
  using gin::Arguments::ThrowError;
};

}  // namespace gin_helper

#endif  // SHELL_COMMON_GIN_HELPER_ARGUMENTS_H_
