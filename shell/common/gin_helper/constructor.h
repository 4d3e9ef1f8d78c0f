#ifndef SHELL_COMMON_GIN_HELPER_CONSTRUCTOR_H_
#define SHELL_COMMON_GIN_HELPER_CONSTRUCTOR_H_

#include <utility>

#include "shell/common/gin_helper/function_template.h"
#include "v8.h"

namespace gin_helper {

// The function template of a class of the one-field model: its instances
// have one internal field, and `constructor` (a callback as for
// CreateFunctionTemplate, flags 0) runs for `new` calls. It makes the native
// object and attaches it with WrappableBase::InitFromConstructorCall. A call
// without `new` throws TypeError "Requires constructor call".
template <typename F>
v8::Local<v8::FunctionTemplate> CreateConstructor(v8::Isolate* isolate,
                                                  F constructor) {
  v8::Local<v8::FunctionTemplate> templ =
      internal::MakeTemplate<true>(isolate, std::move(constructor), 0);
  templ->InstanceTemplate()->SetInternalFieldCount(1);
  return templ;
}

}  // namespace gin_helper

#endif  // SHELL_COMMON_GIN_HELPER_CONSTRUCTOR_H_
