#include "shell/common/gin_helper/event.h"

#include "base/check.h"
#include "gin/converter.h"
#include "gin/per_isolate_data.h"

namespace gin_helper {

namespace {

constexpr char kEventTypeName[] = "Event";

// `new Event()` and `Event()` both give a fresh event.
void ConstructEvent(const v8::FunctionCallbackInfo<v8::Value>& info) {
  gin::Handle<Event> event = Event::Create(info.GetIsolate());
  if (!event.IsEmpty())
    info.GetReturnValue().Set(event.ToV8());
}

// The class's function template, built on first use per isolate. Its
// instance template is registered as the object template of the Event
// record, so wrappers of events made natively get the same prototype.
v8::Local<v8::FunctionTemplate> GetEventTemplate(v8::Isolate* isolate) {
  gin::PerIsolateData* data = gin::PerIsolateData::From(isolate);
  CHECK(data) << "the isolate has no binding-layer data (no IsolateHolder)";
  v8::Local<v8::FunctionTemplate> templ =
      data->GetFunctionTemplate(&Event::kWrapperInfo);
  if (!templ.IsEmpty())
    return templ;
  templ = v8::FunctionTemplate::New(isolate, &ConstructEvent);
  templ->SetClassName(gin::StringToSymbol(isolate, kEventTypeName));
  v8::Local<v8::ObjectTemplate> instance = templ->InstanceTemplate();
  instance->SetInternalFieldCount(gin::kNumberOfInternalFields);
  Event::FillObjectTemplate(isolate, templ->PrototypeTemplate());
  data->SetObjectTemplate(&Event::kWrapperInfo, instance);
  data->SetFunctionTemplate(&Event::kWrapperInfo, templ);
  return templ;
}

}  // namespace

gin::WrapperInfo Event::kWrapperInfo = {gin::kEmbedderNativeGin};

// static
gin::Handle<Event> Event::Create(v8::Isolate* isolate) {
  GetEventTemplate(isolate);
  return gin::CreateHandle(isolate, new Event());
}

// static
v8::Local<v8::Function> Event::GetConstructor(v8::Local<v8::Context> context) {
  v8::Isolate* isolate = context->GetIsolate();
  return GetEventTemplate(isolate)->GetFunction(context).ToLocalChecked();
}

// static
void Event::FillObjectTemplate(v8::Isolate* isolate,
                               v8::Local<v8::ObjectTemplate> prototype) {
  gin::ObjectTemplateBuilder(isolate, kEventTypeName, prototype)
      .SetMethod("preventDefault", &Event::PreventDefault)
      .SetProperty("defaultPrevented", &Event::GetDefaultPrevented);
}

Event::Event() = default;

Event::~Event() = default;

const char* Event::GetTypeName() {
  return kEventTypeName;
}

}  // namespace gin_helper
