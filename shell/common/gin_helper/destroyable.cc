#include "shell/common/gin_helper/destroyable.h"

#include "gin/converter.h"
#include "gin/per_isolate_data.h"
#include "shell/common/gin_helper/wrappable_base.h"

namespace gin_helper {

namespace {

// Keys of the two shared templates in the per-isolate registry.
gin::WrapperInfo kDestroyFunctionInfo = {gin::kEmbedderNativeGin};
gin::WrapperInfo kIsDestroyedFunctionInfo = {gin::kEmbedderNativeGin};

void DestroyFunc(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Local<v8::Object> holder = info.Holder();
  // Only one-field wrappers hold a WrappableBase in field 0; a wrapper of
  // the two-field model keeps its type record there.
  WrappableBase* wrappable =
      WrappableBase::FromWrapper(info.GetIsolate(), holder);
  if (!wrappable)
    return;
  delete wrappable;
  holder->SetAlignedPointerInInternalField(0, nullptr);
}

void IsDestroyedFunc(const v8::FunctionCallbackInfo<v8::Value>& info) {
  info.GetReturnValue().Set(Destroyable::IsDestroyed(info.Holder()));
}

// The function templates are made once per isolate and shared by every
// class; they have no "prototype" property.
v8::Local<v8::FunctionTemplate> SharedTemplate(v8::Isolate* isolate,
                                               const gin::WrapperInfo* key,
                                               v8::FunctionCallback callback) {
  gin::PerIsolateData* data = gin::PerIsolateData::From(isolate);
  v8::Local<v8::FunctionTemplate> templ;
  if (data)
    templ = data->GetFunctionTemplate(key);
  if (templ.IsEmpty()) {
    templ = v8::FunctionTemplate::New(isolate, callback);
    templ->RemovePrototype();
    if (data)
      data->SetFunctionTemplate(key, templ);
  }
  return templ;
}

}  // namespace

// static
void Destroyable::MakeDestroyable(v8::Isolate* isolate,
                                  v8::Local<v8::FunctionTemplate> prototype) {
  v8::Local<v8::ObjectTemplate> proto = prototype->PrototypeTemplate();
  proto->Set(gin::StringToSymbol(isolate, "destroy"),
             SharedTemplate(isolate, &kDestroyFunctionInfo, &DestroyFunc));
  proto->Set(
      gin::StringToSymbol(isolate, "isDestroyed"),
      SharedTemplate(isolate, &kIsDestroyedFunctionInfo, &IsDestroyedFunc));
}

// static
bool Destroyable::IsDestroyed(v8::Local<v8::Object> object) {
  if (object.IsEmpty() || object->InternalFieldCount() == 0)
    return true;
  return object->GetAlignedPointerFromInternalField(0) == nullptr;
}

}  // namespace gin_helper
