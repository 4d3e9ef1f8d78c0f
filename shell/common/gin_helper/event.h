#ifndef SHELL_COMMON_GIN_HELPER_EVENT_H_
#define SHELL_COMMON_GIN_HELPER_EVENT_H_

#include "gin/handle.h"
#include "gin/object_template_builder.h"
#include "gin/wrappable.h"
#include "v8.h"

namespace gin_helper {

// The first argument of every event native code emits: handlers call
// preventDefault() to cancel the action, and the emitter reads
// defaultPrevented back. A wrapped native object of the platform binding
// layer (two internal fields); it lives as long as its JavaScript object.
class Event : public gin::Wrappable<Event> {
 public:
  static gin::WrapperInfo kWrapperInfo;

  // A new event with its wrapper; empty when no wrapper could be made.
  static gin::Handle<Event> Create(v8::Isolate* isolate);

  // The `Event` constructor in `context`. The first call in an isolate
  // builds the class's templates, whose instance template every event's
  // wrapper is made from.
  static v8::Local<v8::Function> GetConstructor(v8::Local<v8::Context> context);

  // Adds "preventDefault" and the read-only "defaultPrevented" to the
  // prototype template of the class.
  static void FillObjectTemplate(v8::Isolate* isolate,
                                 v8::Local<v8::ObjectTemplate> prototype);

  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void PreventDefault() { default_prevented_ = true; }
  bool GetDefaultPrevented() const { return default_prevented_; }

  // gin::Wrappable:
  const char* GetTypeName() override;

 private:
  Event();
  ~Event() override;

  bool default_prevented_ = false;
};

}  // namespace gin_helper

#endif  // SHELL_COMMON_GIN_HELPER_EVENT_H_
