#ifndef SHELL_COMMON_GIN_HELPER_WRAPPABLE_H_
#define SHELL_COMMON_GIN_HELPER_WRAPPABLE_H_

#include <utility>

#include "base/check.h"
#include "gin/per_isolate_data.h"
#include "gin/public/wrapper_info.h"
#include "shell/common/gin_helper/constructor.h"
#include "shell/common/gin_helper/wrappable_base.h"
#include "v8.h"

namespace gin_helper {

namespace internal {
void ThrowIllegalConstructor(const v8::FunctionCallbackInfo<v8::Value>& info);
}

// A class of the one-field model with its constructor template kept per
// isolate. T provides
//   static void BuildPrototype(v8::Isolate*, v8::Local<v8::FunctionTemplate>);
// which names the class, calls Destroyable::MakeDestroyable when the class
// offers destroy(), and adds methods through ObjectTemplateBuilder on the
// prototype template.
template <typename T>
class Wrappable : public WrappableBase {
 public:
  // Makes and registers the class's template with `constructor` (see
  // CreateConstructor).
  template <typename F>
  static void SetConstructor(v8::Isolate* isolate, F constructor) {
    v8::Local<v8::FunctionTemplate> templ =
        CreateConstructor(isolate, std::move(constructor));
    T::BuildPrototype(isolate, templ);
    Registry(isolate)->SetFunctionTemplate(&kWrapperInfo, templ);
  }

  // The registered template. For a class that serves only as a base (no
  // SetConstructor), one is made the same way without constructor; `new`
  // on it throws TypeError "Illegal constructor".
  static v8::Local<v8::FunctionTemplate> GetConstructor(v8::Isolate* isolate) {
    gin::PerIsolateData* data = Registry(isolate);
    v8::Local<v8::FunctionTemplate> templ =
        data->GetFunctionTemplate(&kWrapperInfo);
    if (templ.IsEmpty()) {
      templ = v8::FunctionTemplate::New(isolate,
                                        &internal::ThrowIllegalConstructor);
      templ->InstanceTemplate()->SetInternalFieldCount(1);
      T::BuildPrototype(isolate, templ);
      data->SetFunctionTemplate(&kWrapperInfo, templ);
    }
    return templ;
  }

  // The class's key in the per-isolate registry.
  static inline gin::WrapperInfo kWrapperInfo = {gin::kEmbedderNativeGin};

 protected:
  Wrappable() = default;
  ~Wrappable() override = default;

 private:
  static gin::PerIsolateData* Registry(v8::Isolate* isolate) {
    gin::PerIsolateData* data = gin::PerIsolateData::From(isolate);
    CHECK(data) << "the isolate has no binding-layer data (no IsolateHolder)";
    return data;
  }
};

}  // namespace gin_helper

#endif  // SHELL_COMMON_GIN_HELPER_WRAPPABLE_H_
