#ifndef SHELL_COMMON_GIN_HELPER_EVENT_EMITTER_H_
#define SHELL_COMMON_GIN_HELPER_EVENT_EMITTER_H_

#include <string_view>
#include <type_traits>
#include <utility>

#include "base/check.h"
#include "gin/handle.h"
#include "gin/object_template_builder.h"
#include "gin/per_isolate_data.h"
#include "gin/wrappable.h"
#include "shell/common/gin_helper/event.h"
#include "shell/common/gin_helper/event_emitter_caller.h"
#include "shell/common/gin_helper/wrappable.h"
#include "v8.h"

namespace gin_helper {

namespace internal {

// Node's EventEmitter.prototype as handed over by the start-up bundle
// (binding "kestrune_browser_event_emitter"). Each call replaces the
// stored object.
void SetEventEmitterPrototype(v8::Isolate* isolate,
                              v8::Local<v8::Object> prototype);
// The stored prototype; calling this before one was set is fatal.
v8::Local<v8::Object> GetEventEmitterPrototype(v8::Isolate* isolate);
bool HasEventEmitterPrototype();
// For the initializers of modules made of event emitters: false, with the
// Error "setEventEmitterPrototype() must be called before the <module>
// module is loaded" thrown, while no prototype is stored (the caller's
// mistake, not a fatal one).
bool CheckEventEmitterPrototype(v8::Isolate* isolate,
                                std::string_view module_name);
// Forgets the stored prototype; for tests, whose isolates end before the
// process does. Call it while the prototype's isolate is alive.
void ClearEventEmitterPrototypeForTesting();

}  // namespace internal

// The per-isolate function template whose instances' prototype chain
// reaches the stored EventEmitter.prototype. Built on the first call in an
// isolate, which needs a current context and the stored prototype.
v8::Local<v8::FunctionTemplate> GetEventEmitterTemplate(v8::Isolate* isolate);

// Emits `name` with a new Event first, then `args`, on `wrapper`, and tells
// whether a handler called preventDefault().
template <typename... Args>
bool EmitWithEvent(v8::Isolate* isolate,
                   v8::Local<v8::Object> wrapper,
                   std::string_view name,
                   Args&&... args) {
  v8::HandleScope handle_scope(isolate);
  gin::Handle<Event> event = Event::Create(isolate);
  if (event.IsEmpty())
    return false;
  EmitEvent(isolate, wrapper, name, event, std::forward<Args>(args)...);
  return event->GetDefaultPrevented();
}

// Base of event-emitting classes of the one-field model (the window
// family). Their JavaScript side chains the class's prototype to
// EventEmitter.prototype.
template <typename T>
class EventEmitter : public Wrappable<T> {
 public:
  // Emits `name` with an Event first, then `args`. Returns whether a
  // handler called preventDefault(); false, with nothing emitted, while the
  // object has no wrapper.
  template <typename... Args>
  bool Emit(std::string_view name, Args&&... args) {
    v8::Isolate* isolate = this->isolate();
    if (!isolate)
      return false;
    v8::HandleScope handle_scope(isolate);
    v8::Local<v8::Object> wrapper = this->GetWrapper();
    if (wrapper.IsEmpty())
      return false;
    return EmitWithEvent(isolate, wrapper, name, std::forward<Args>(args)...);
  }

 protected:
  EventEmitter() = default;
  ~EventEmitter() override = default;
};

// Mix-in for event-emitting classes of the platform binding layer's model
// (gin::Wrappable). T's function template inherits from the event-emitter
// template, so its objects have emit, on and the rest:
//
//   class WebThing : public gin::Wrappable<WebThing>,
//                    public gin_helper::EventEmitterMixin<WebThing> {
//    public:
//     static gin::WrapperInfo kWrapperInfo;
//     gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
//         v8::Isolate* isolate) override {
//       return EventEmitterMixin<WebThing>::GetObjectTemplateBuilder(isolate)
//           .SetMethod("reload", &WebThing::Reload);
//     }
//     const char* GetTypeName() override { return "WebThing"; }  // public
//   };
template <typename T>
class EventEmitterMixin {
 public:
  EventEmitterMixin(const EventEmitterMixin&) = delete;
  EventEmitterMixin& operator=(const EventEmitterMixin&) = delete;

  // Emits `name` with an Event first, then `args`, on the object's wrapper
  // in the isolate entered on this thread. Returns whether a handler
  // called preventDefault(); false, with nothing emitted, when no wrapper
  // can be had.
  template <typename... Args>
  bool Emit(std::string_view name, Args&&... args) {
    v8::Isolate* isolate = v8::Isolate::TryGetCurrent();
    if (!isolate)
      return false;
    v8::HandleScope handle_scope(isolate);
    v8::Local<v8::Object> wrapper;
    if (!static_cast<T*>(this)->GetWrapper(isolate).ToLocal(&wrapper))
      return false;
    return EmitWithEvent(isolate, wrapper, name, std::forward<Args>(args)...);
  }

 protected:
  EventEmitterMixin() {
    static_assert(std::is_base_of_v<gin::Wrappable<T>, T>,
                  "EventEmitterMixin is for gin::Wrappable classes");
  }
  ~EventEmitterMixin() = default;

  // The builder over the instance template of T's function template, made
  // on first use per isolate: class name T's type name, inheriting from
  // the event-emitter template.
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(v8::Isolate* isolate) {
    const char* type_name = static_cast<T*>(this)->GetTypeName();
    gin::PerIsolateData* data = gin::PerIsolateData::From(isolate);
    CHECK(data) << "the isolate has no binding-layer data (no IsolateHolder)";
    v8::Local<v8::FunctionTemplate> constructor =
        data->GetFunctionTemplate(&T::kWrapperInfo);
    if (constructor.IsEmpty()) {
      constructor = v8::FunctionTemplate::New(isolate);
      if (type_name)
        constructor->SetClassName(gin::StringToSymbol(isolate, type_name));
      constructor->Inherit(GetEventEmitterTemplate(isolate));
      data->SetFunctionTemplate(&T::kWrapperInfo, constructor);
    }
    return gin::ObjectTemplateBuilder(isolate, type_name,
                                      constructor->InstanceTemplate());
  }
};

}  // namespace gin_helper

#endif  // SHELL_COMMON_GIN_HELPER_EVENT_EMITTER_H_
