#ifndef BLINK_RENDERER_BINDINGS_CORE_SCRIPT_STATE_H_
#define BLINK_RENDERER_BINDINGS_CORE_SCRIPT_STATE_H_

#include "v8.h"

namespace blink {

class DOMWrapperWorld;
class LocalDOMWindow;
class LocalFrame;

// One context: a frame's global in one world.
class ScriptState {
 public:
  // The context's embedder data slots that point back here and to the
  // context's world (the world outlives the ScriptState).
  static constexpr int kContextSlot = 8;
  static constexpr int kWorldSlot = 9;

  // The world of an engine context, or null for other contexts.
  static DOMWrapperWorld* WorldOf(v8::Local<v8::Context> context);

  ScriptState(v8::Local<v8::Context> context, DOMWrapperWorld* world,
              LocalFrame* frame);
  ScriptState(const ScriptState&) = delete;
  ScriptState& operator=(const ScriptState&) = delete;
  ~ScriptState();

  // Null for contexts that are not the engine's (Node's, tests').
  static ScriptState* From(v8::Local<v8::Context> context);
  static ScriptState* Current(v8::Isolate* isolate);

  v8::Isolate* isolate() const { return isolate_; }
  v8::Local<v8::Context> context() const { return context_.Get(isolate_); }
  bool ContextIsValid() const { return !context_.IsEmpty(); }
  DOMWrapperWorld* world() const { return world_; }
  LocalFrame* frame() const { return frame_; }
  LocalDOMWindow* window() const;
  // Detaches from the context; the ScriptState stays valid as an object.
  void DisposeContext();

 private:
  v8::Isolate* isolate_;
  v8::Global<v8::Context> context_;
  DOMWrapperWorld* world_;
  LocalFrame* frame_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_BINDINGS_CORE_SCRIPT_STATE_H_
