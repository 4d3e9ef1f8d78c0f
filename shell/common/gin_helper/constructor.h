#ifndef SHELL_COMMON_GIN_HELPER_CONSTRUCTOR_H_
#define SHELL_COMMON_GIN_HELPER_CONSTRUCTOR_H_

#include <utility>

#include "base/check.h"
#include "gin/per_isolate_data.h"
#include "gin/public/wrapper_info.h"
#include "shell/common/gin_helper/function_template.h"
#include "v8.h"

namespace gin_helper {

// The function template of a class of the one-field model: its instances
// have one internal field, and `constructor` (a callback as for
// CreateFunctionTemplate, flags 0) runs for `new` calls. It makes the native
// object and attaches it with WrappableBase::InitFromConstructorCall. A call
// without `new` throws Error "Requires constructor call".
template <typename F>
v8::Local<v8::FunctionTemplate> CreateConstructor(v8::Isolate* isolate,
                                                  F constructor) {
  v8::Local<v8::FunctionTemplate> templ =
      internal::MakeTemplate<true>(isolate, std::move(constructor), 0);
  templ->InstanceTemplate()->SetInternalFieldCount(1);
  return templ;
}

// The same, made on first use in the isolate, its prototype filled by
// `build_prototype`, and kept under `key` from then on.
template <typename F>
v8::Local<v8::FunctionTemplate> GetOrCreateConstructor(
    v8::Isolate* isolate,
    gin::WrapperInfo* key,
    F constructor,
    void (*build_prototype)(v8::Isolate*, v8::Local<v8::FunctionTemplate>)) {
  gin::PerIsolateData* data = gin::PerIsolateData::From(isolate);
  CHECK(data) << "the isolate has no binding-layer data (no IsolateHolder)";
  v8::Local<v8::FunctionTemplate> templ = data->GetFunctionTemplate(key);
  if (templ.IsEmpty()) {
    templ = CreateConstructor(isolate, std::move(constructor));
    build_prototype(isolate, templ);
    data->SetFunctionTemplate(key, templ);
  }
  return templ;
}

}  // namespace gin_helper

#endif  // SHELL_COMMON_GIN_HELPER_CONSTRUCTOR_H_
