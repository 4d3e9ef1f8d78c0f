#ifndef SHELL_COMMON_GIN_HELPER_CONSTRUCTIBLE_H_
#define SHELL_COMMON_GIN_HELPER_CONSTRUCTIBLE_H_

#include "base/check.h"
#include "gin/arguments.h"
#include "gin/handle.h"
#include "gin/object_template_builder.h"
#include "gin/per_isolate_data.h"
#include "shell/common/gin_helper/error_thrower.h"
#include "shell/common/gin_helper/event_emitter.h"
#include "v8.h"

namespace gin_helper {

// A class of the platform binding layer's model (gin::Wrappable, two
// internal fields) that scripts construct with `new`. Its objects are
// event emitters, and its native methods sit on the constructor's
// prototype. T provides
//   static gin::Handle<T> New(gin::Arguments* args);
//   static void FillObjectTemplate(v8::Isolate*,
//                                  v8::Local<v8::ObjectTemplate> prototype);
//   static const char* GetClassName();
// and uses the EventEmitterMixin. A T with a `kConstructorError` text
// throws it for every call of the constructor, with or without `new`.
template <typename T>
class Constructible {
 public:
  // The constructor in `context`; its template is made once per isolate.
  static v8::Local<v8::Function> GetConstructor(
      v8::Isolate* isolate,
      v8::Local<v8::Context> context) {
    gin::PerIsolateData* data = gin::PerIsolateData::From(isolate);
    CHECK(data) << "the isolate has no binding-layer data (no IsolateHolder)";
    v8::Local<v8::FunctionTemplate> templ =
        data->GetFunctionTemplate(&T::kWrapperInfo);
    if (templ.IsEmpty()) {
      templ = v8::FunctionTemplate::New(isolate, &Constructible::New);
      templ->SetClassName(gin::StringToV8(isolate, T::GetClassName()));
      templ->Inherit(GetEventEmitterTemplate(isolate));
      templ->InstanceTemplate()->SetInternalFieldCount(
          gin::kNumberOfInternalFields);
      T::FillObjectTemplate(isolate, templ->PrototypeTemplate());
      data->SetFunctionTemplate(&T::kWrapperInfo, templ);
      // Wrappers are made from the instance template, so that they are
      // instances of the constructor.
      data->SetObjectTemplate(&T::kWrapperInfo, templ->InstanceTemplate());
    }
    return templ->GetFunction(context).ToLocalChecked();
  }

 protected:
  Constructible() = default;
  ~Constructible() = default;

 private:
  static void New(const v8::FunctionCallbackInfo<v8::Value>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    // Classes whose objects only the framework makes refuse every call.
    if constexpr (requires { T::kConstructorError; }) {
      ErrorThrower(isolate).ThrowError(T::kConstructorError);
      return;
    }
    if (!info.IsConstructCall()) {
      ErrorThrower(isolate).ThrowError("Requires constructor call");
      return;
    }
    gin::Arguments args(info);
    gin::Handle<T> object = T::New(&args);
    if (!object.IsEmpty())
      info.GetReturnValue().Set(object.ToV8());
  }
};

// Keeps an object's wrapper alive while it is pinned (a menu while it is
// shown), whoever else lets go of it.
template <typename T>
class Pinnable {
 protected:
  void Pin(v8::Isolate* isolate) {
    v8::HandleScope handle_scope(isolate);
    v8::Local<v8::Object> wrapper;
    if (static_cast<T*>(this)->GetWrapper(isolate).ToLocal(&wrapper))
      pinned_.Reset(isolate, wrapper);
  }
  void Unpin() { pinned_.Reset(); }
  bool IsPinned() const { return !pinned_.IsEmpty(); }

 private:
  v8::Global<v8::Value> pinned_;
};

}  // namespace gin_helper

#endif  // SHELL_COMMON_GIN_HELPER_CONSTRUCTIBLE_H_
