/*
 * Raises the JavaScript errors for a native call.
 */
#include "shell/common/gin_helper/arguments.h"

#include "shell/common/gin_helper/error_thrower.h"

namespace gin_helper {

void Arguments::ThrowConversionError() {
  // GetNext stays on a failing argument; gin reports index next_ - 1, so step past it first.
  if (!is_for_property_ && info_for_function_ &&
      next_ < info_for_function_->Length()) {
    Skip();
  }
  gin::Arguments::ThrowError();
}

void Arguments::ThrowError(std::string_view message) const {
  ErrorThrower(isolate()).ThrowError(message);
}

}  // namespace gin_helper
