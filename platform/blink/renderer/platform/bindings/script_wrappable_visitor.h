#ifndef BLINK_RENDERER_PLATFORM_BINDINGS_SCRIPT_WRAPPABLE_VISITOR_H_
#define BLINK_RENDERER_PLATFORM_BINDINGS_SCRIPT_WRAPPABLE_VISITOR_H_

#include "v8.h"

namespace blink {

class DOMWrapperWorld;
class ScriptWrappable;

// A script value held by an engine object (a listener function, an event's
// detail, a callback). Remembers the world it came from: a value is never
// handed to script of another world as it is.
class ScriptValueRef {
 public:
  ScriptValueRef() = default;
  ScriptValueRef(v8::Isolate* isolate, DOMWrapperWorld* world,
                 v8::Local<v8::Value> value);
  ScriptValueRef(const ScriptValueRef&) = delete;
  ScriptValueRef& operator=(const ScriptValueRef&) = delete;
  ~ScriptValueRef();

  void Set(v8::Isolate* isolate, DOMWrapperWorld* world,
           v8::Local<v8::Value> value);
  void Clear();
  bool IsEmpty() const { return value_.IsEmpty(); }
  DOMWrapperWorld* world() const { return world_; }
  // The value as it is; callers check the world first.
  v8::Local<v8::Value> Get(v8::Isolate* isolate) const {
    return value_.Get(isolate);
  }
  const v8::TracedReference<v8::Value>& traced() const { return value_; }

  // The collector's tracer: the value was reported in tracing cycle
  // `epoch`.
  void set_trace_epoch(uint32_t epoch) const { trace_epoch_ = epoch; }

  // Set by the collector's tracer while it marks: a value stored then is
  // reported at once.
  static thread_local void (*stored_barrier)(const ScriptValueRef& value);

  // Drops every value held for `isolate` (before it is disposed: engine
  // objects may outlive it).
  static void ClearAllForIsolate(v8::Isolate* isolate);

  // At the end of tracing cycle `epoch`: empties every value of `isolate`
  // the cycle did not report. The engine frees the storage of a traced
  // handle nobody reported (even when its object lives on), so such a value
  // must never be read or released again.
  static void ForgetUnreported(v8::Isolate* isolate, uint32_t epoch);

 private:
  void Link();
  void Unlink();
  // Drops the value without releasing its storage (already the engine's).
  void Forget();

  DOMWrapperWorld* world_ = nullptr;
  v8::Isolate* isolate_ = nullptr;
  v8::TracedReference<v8::Value> value_;
  ScriptValueRef* prev_ = nullptr;
  ScriptValueRef* next_ = nullptr;
  mutable uint32_t trace_epoch_ = 0;
};

// What ScriptWrappable::Trace reports to.
class ScriptWrappableVisitor {
 public:
  virtual void Trace(const ScriptWrappable* object) = 0;
  virtual void Trace(const ScriptValueRef& value) = 0;

 protected:
  virtual ~ScriptWrappableVisitor() = default;
};

}  // namespace blink

#endif  // BLINK_RENDERER_PLATFORM_BINDINGS_SCRIPT_WRAPPABLE_VISITOR_H_
