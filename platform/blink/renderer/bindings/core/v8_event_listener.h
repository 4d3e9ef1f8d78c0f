#ifndef BLINK_RENDERER_BINDINGS_CORE_V8_EVENT_LISTENER_H_
#define BLINK_RENDERER_BINDINGS_CORE_V8_EVENT_LISTENER_H_

#include <string>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/events/event_target.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"
#include "v8.h"

namespace blink {

class Element;

// A listener added from script: a function, or an object with handleEvent.
// It runs in the world it was added from, with that world's wrappers of
// the event and the current target.
class JSEventListener : public EventListener {
 public:
  static scoped_refptr<JSEventListener> Create(v8::Isolate* isolate,
                                               DOMWrapperWorld* world,
                                               v8::Local<v8::Object> callback);
  Kind kind() const override { return Kind::kScript; }
  void Invoke(Event& event, EventTarget& current_target) override;
  bool Matches(const EventListener& other) const override;
  DOMWrapperWorld* world() const override { return callback_.world(); }
  void Trace(ScriptWrappableVisitor& visitor) const override;
  v8::Local<v8::Object> callback(v8::Isolate* isolate) const;

 private:
  JSEventListener(v8::Isolate* isolate, DOMWrapperWorld* world,
                  v8::Local<v8::Object> callback);
  v8::Isolate* isolate_;
  ScriptValueRef callback_;
};

// An on* handler: set as a property from some world, or compiled from a
// content attribute (onclick="...") in the main world on first use.
class JSEventHandler : public EventListener {
 public:
  static scoped_refptr<JSEventHandler> CreateFromFunction(
      v8::Isolate* isolate, DOMWrapperWorld* world,
      v8::Local<v8::Function> function);
  static scoped_refptr<JSEventHandler> CreateFromAttribute(
      v8::Isolate* isolate, DOMWrapperWorld* main_world, Element* element,
      std::string code, std::string source_url, int line);
  Kind kind() const override { return Kind::kHandlerAttribute; }
  void Invoke(Event& event, EventTarget& current_target) override;
  DOMWrapperWorld* world() const override { return world_; }
  void Trace(ScriptWrappableVisitor& visitor) const override;
  // The function (compiling the attribute's code first if needed), or
  // empty when it does not compile (reported once).
  v8::Local<v8::Value> GetFunction(EventTarget& target);

 private:
  JSEventHandler(v8::Isolate* isolate, DOMWrapperWorld* world);
  v8::Isolate* isolate_;
  DOMWrapperWorld* world_;
  ScriptValueRef function_;
  // Attribute source, until compiled.
  bool lazy_ = false;
  bool failed_ = false;
  std::string code_;
  std::string source_url_;
  int line_ = 0;
};

}  // namespace blink

#endif  // BLINK_RENDERER_BINDINGS_CORE_V8_EVENT_LISTENER_H_
