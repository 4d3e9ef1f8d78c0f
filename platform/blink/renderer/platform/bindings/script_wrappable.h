#ifndef BLINK_RENDERER_PLATFORM_BINDINGS_SCRIPT_WRAPPABLE_H_
#define BLINK_RENDERER_PLATFORM_BINDINGS_SCRIPT_WRAPPABLE_H_

#include <cstdint>

namespace blink {

struct WrapperTypeInfo;
class ScriptWrappableVisitor;
struct WrapperList;

// The base of every engine object scripts can see (nodes, events, lists...).
//
// Ownership: engine objects are reference counted (AddRef/Release, held by
// scoped_refptr). A parent holds a reference on each child; a script
// wrapper holds one reference on its object for as long as the wrapper
// lives, in whichever world it was made. Wrappers themselves are ordinary
// V8 objects, kept alive by V8's collector through the embedder tracer of
// the bindings (see bindings/core/wrapper_tracer.h): a wrapper is reachable
// when script reaches it, or when script reaches any wrapper of a node in
// the same tree, or when the tree belongs to a document a frame shows.
// Reference counting alone would leak every cycle that runs through script
// (an event listener closing over an ancestor of its target is the common
// one); tracing alone would need a garbage-collected C++ heap, which the
// platform's V8 build does not offer. The two together free a detached
// subtree once no script reaches it, in whatever order its wrappers of
// several worlds are collected, because each wrapper drops only its own
// reference and the last one frees the object.
class ScriptWrappable {
 public:
  ScriptWrappable(const ScriptWrappable&) = delete;
  ScriptWrappable& operator=(const ScriptWrappable&) = delete;

  void AddRef() const { ++ref_count_; }
  void Release() const {
    if (--ref_count_ == 0)
      const_cast<ScriptWrappable*>(this)->Dispose();
  }
  int ref_count_for_testing() const { return ref_count_; }
  // Drops a reference without disposing; true when it was the last one.
  // For owners that free many objects in one loop (a subtree).
  bool ReleaseWithoutDispose() const { return --ref_count_ == 0; }

  // The interface scripts see this object as (its most derived one).
  virtual const WrapperTypeInfo* GetWrapperTypeInfo() const = 0;

  // Reports what this object keeps alive for script: other wrappables and
  // script values (listener functions, callbacks). Called by the collector's
  // tracer while one of this object's wrappers is reachable.
  virtual void Trace(ScriptWrappableVisitor& visitor) const {}

  // Nodes are traced as whole trees; other objects one by one.
  virtual bool IsNode() const { return false; }

  // The per-world wrappers; owned by the bindings.
  WrapperList* wrapper_list() const { return wrappers_; }
  void set_wrapper_list(WrapperList* list) { wrappers_ = list; }

  // The collection this object was last traced in (the tracer's mark).
  uint32_t trace_epoch() const { return trace_epoch_; }
  void set_trace_epoch(uint32_t epoch) const { trace_epoch_ = epoch; }

 protected:
  ScriptWrappable() = default;
  virtual ~ScriptWrappable();
  // Called when the last reference goes; deletes by default.
  virtual void Dispose() { delete this; }

 private:
  mutable int32_t ref_count_ = 0;
  mutable uint32_t trace_epoch_ = 0;
  WrapperList* wrappers_ = nullptr;
};

// Set by the collector's tracer while a collection is marking: edges made
// then are reported at once (see bindings/core/wrapper_tracer.h).
struct MarkingBarriers {
  // A node was inserted into a tree.
  static thread_local void (*subtree_inserted)(ScriptWrappable* node);
};

}  // namespace blink

#endif  // BLINK_RENDERER_PLATFORM_BINDINGS_SCRIPT_WRAPPABLE_H_
