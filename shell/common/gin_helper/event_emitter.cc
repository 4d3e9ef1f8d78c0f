/*
 * Keeps the EventEmitter prototype handed over from JavaScript and builds the function template
 * that links native classes to it. The prototype sits in one process-wide slot tied to a single
 * isolate, while the template is cached in each isolate's own registry. The prototype must
 * therefore be stored before the template is first asked for.
 */
#include "shell/common/gin_helper/event_emitter.h"

#include <string>

#include "base/check.h"
#include "base/no_destructor.h"
#include "gin/converter.h"

namespace gin_helper {

namespace {

struct StoredPrototype {
  v8::Isolate* isolate = nullptr;
  v8::Global<v8::Object> prototype;
};

// Never destroyed, so no destructor touches the V8 handle at process exit, when its isolate may
// already be gone.
StoredPrototype& GetStoredPrototype() {
  static base::NoDestructor<StoredPrototype> stored;
  return *stored;
}

// Key of the event-emitter template in the per-isolate registry.
gin::WrapperInfo kEventEmitterTemplateInfo = {gin::kEmbedderNativeGin};

}  // namespace

namespace internal {

void SetEventEmitterPrototype(v8::Isolate* isolate,
                              v8::Local<v8::Object> prototype) {
  StoredPrototype& stored = GetStoredPrototype();
  stored.prototype.Reset(isolate, prototype);
  stored.isolate = isolate;
}

v8::Local<v8::Object> GetEventEmitterPrototype(v8::Isolate* isolate) {
  StoredPrototype& stored = GetStoredPrototype();
  // Checked before the isolate: with nothing stored that field is null, and the comparison would
  // report the wrong cause.
  CHECK(!stored.prototype.IsEmpty())
      << "setEventEmitterPrototype() has not been called";
  CHECK_EQ(stored.isolate, isolate)
      << "the event-emitter prototype belongs to another isolate";
  return stored.prototype.Get(isolate);
}

bool HasEventEmitterPrototype() {
  return !GetStoredPrototype().prototype.IsEmpty();
}

bool CheckEventEmitterPrototype(v8::Isolate* isolate,
                                std::string_view module_name) {
  if (HasEventEmitterPrototype())
    return true;
  isolate->ThrowException(v8::Exception::Error(gin::StringToV8(
      isolate, "setEventEmitterPrototype() must be called before the " +
                   std::string(module_name) + " module is loaded")));
  return false;
}

void ClearEventEmitterPrototypeForTesting() {
  StoredPrototype& stored = GetStoredPrototype();
  stored.prototype.Reset();
  stored.isolate = nullptr;
}

}  // namespace internal

v8::Local<v8::FunctionTemplate> GetEventEmitterTemplate(v8::Isolate* isolate) {
  gin::PerIsolateData* data = gin::PerIsolateData::From(isolate);
  CHECK(data) << "the isolate has no binding-layer data (no IsolateHolder)";
  v8::Local<v8::FunctionTemplate> templ =
      data->GetFunctionTemplate(&kEventEmitterTemplateInfo);
  if (!templ.IsEmpty())
    return templ;

  // A template has no prototype object until it is instantiated, so the function is made in the
  // current context and its prototype object linked there. V8 gives the same function for a
  // template within one context, so classes inheriting from the template there see the link.
  templ = v8::FunctionTemplate::New(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Function> function =
      templ->GetFunction(context).ToLocalChecked();
  v8::Local<v8::Value> prototype =
      function->Get(context, gin::StringToSymbol(isolate, "prototype"))
          .ToLocalChecked();
  CHECK(prototype->IsObject());
  CHECK(prototype.As<v8::Object>()
            ->SetPrototype(context, internal::GetEventEmitterPrototype(isolate))
            .ToChecked());
  // Registered only once the link is in place, so later calls never get a half-built template.
  data->SetFunctionTemplate(&kEventEmitterTemplateInfo, templ);
  return templ;
}

}  // namespace gin_helper
