#ifndef BLINK_RENDERER_BINDINGS_CORE_WRAPPER_STORE_H_
#define BLINK_RENDERER_BINDINGS_CORE_WRAPPER_STORE_H_

#include <vector>

#include "blink/renderer/platform/bindings/script_wrappable.h"
#include "blink/renderer/platform/bindings/wrapper_type_info.h"
#include "v8.h"

namespace blink {

class DOMWrapperWorld;
class ScriptState;

// One wrapper of one object in one world. The wrapper holds a reference
// on its object; `weak` tells when the wrapper is collected, `traced` is
// the edge the collector's tracer reports while the object is reachable.
struct WrapperEntry {
  WrapperEntry(ScriptWrappable* o, DOMWrapperWorld* w) : object(o), world(w) {}
  ScriptWrappable* object;
  DOMWrapperWorld* world;
  v8::TracedReference<v8::Object> traced;
  v8::Global<v8::Object> weak;
  WrapperEntry* world_prev = nullptr;
  WrapperEntry* world_next = nullptr;
  // The wrapper was collected; the second weak callback finishes the job.
  bool collected = false;
  // The tracing cycle that last reported `traced`.
  uint32_t trace_epoch = 0;
};

struct WrapperList {
  std::vector<WrapperEntry*> entries;
};

class WrapperStore {
 public:
  // The wrapper of `object` in the world of `context` (an engine
  // context), made in that context on first use. Null `object` gives null;
  // a context of no world gives an empty handle.
  static v8::Local<v8::Value> ToV8(v8::Local<v8::Context> context,
                                   const ScriptWrappable* object);
  // The existing wrapper in `world`, or empty.
  static v8::Local<v8::Object> Find(v8::Isolate* isolate,
                                    const ScriptWrappable* object,
                                    DOMWrapperWorld* world);
  // Binds `wrapper` (a fresh object of the right template, or a global)
  // to `object` in `world`.
  static void Associate(v8::Isolate* isolate, ScriptWrappable* object,
                        const WrapperTypeInfo* info, DOMWrapperWorld* world,
                        v8::Local<v8::Object> wrapper);
  // The engine object of a wrapper when it is one of `info` (or derived),
  // else null.
  static ScriptWrappable* ToScriptWrappable(v8::Local<v8::Value> value,
                                            const WrapperTypeInfo* info);
  static const WrapperTypeInfo* TypeOf(v8::Local<v8::Value> value);

  // At the end of tracing cycle `epoch`: empties the traced handle of each
  // wrapper of `world` the cycle did not report (the engine frees such a
  // handle's storage; the wrapper itself lives on while script holds it).
  static void ForgetUnreportedHandles(DOMWrapperWorld* world, uint32_t epoch);

  // Drops every wrapper of `world` (isolate teardown).
  static void ReleaseAllWrappers(v8::Isolate* isolate, DOMWrapperWorld* world);

  // Reports `object`'s wrappers to the collector (the tracer's visit).
  template <typename Visit>
  static void ForEachWrapper(const ScriptWrappable* object, Visit visit) {
    if (WrapperList* list = object->wrapper_list()) {
      for (WrapperEntry* entry : list->entries)
        visit(*entry);
    }
  }
};

}  // namespace blink

#endif  // BLINK_RENDERER_BINDINGS_CORE_WRAPPER_STORE_H_
