#ifndef BLINK_RENDERER_BINDINGS_CORE_WRAPPER_TRACER_H_
#define BLINK_RENDERER_BINDINGS_CORE_WRAPPER_TRACER_H_

#include <cstdint>
#include <memory>

namespace v8 {
class Isolate;
}

namespace blink {

class Node;
class ScriptValueRef;
class ScriptWrappable;
struct WrapperEntry;

// The collector's view of the engine's objects: attached to the isolate as
// its embedder heap tracer. When V8 finds a wrapper reachable it reports
// it here; the tracer then marks what the object keeps alive for script
// (for a node: every node of its tree, with their wrappers in all worlds,
// their listeners and the values they hold), and reports those wrappers
// and values back as reachable. Wrappers nothing reaches are collected;
// their weak callbacks then drop their references (wrapper_store.cc).
//
// While a collection is in progress, new edges (a wrapper made, a node
// inserted, a value stored) are reported at once, so incremental marking
// never misses them.
class WrapperTracer {
 public:
  explicit WrapperTracer(v8::Isolate* isolate);
  ~WrapperTracer();

  bool IsTracing() const;
  // Barriers for mutations during a collection.
  void WrapperCreated(WrapperEntry& entry);
  void ValueStored(const ScriptValueRef& value);
  void NodeInserted(Node& node);

  // Objects traced in the last full collection (for tests).
  uint64_t traced_count() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_BINDINGS_CORE_WRAPPER_TRACER_H_
