/*
 * Ties a V8 context to its ScriptState and its world through raw pointers in two embedder data
 * slots, so code that holds just a context can find them. Disposal clears the ScriptState slot but
 * leaves the world slot, so WorldOf still answers for a detached context while From gives null.
 */
#include "blink/renderer/bindings/core/script_state.h"

#include "blink/renderer/core/frame/local_frame.h"

namespace blink {

ScriptState::ScriptState(v8::Local<v8::Context> context,
                         DOMWrapperWorld* world, LocalFrame* frame)
    : isolate_(context->GetIsolate()),
      context_(isolate_, context),
      world_(world),
      frame_(frame) {
  context->SetAlignedPointerInEmbedderData(kContextSlot, this);
  context->SetAlignedPointerInEmbedderData(kWorldSlot, world);
}

ScriptState::~ScriptState() {
  DisposeContext();
}

void ScriptState::DisposeContext() {
  // Makes the destructor's call do nothing after an explicit disposal.
  if (context_.IsEmpty())
    return;
  v8::HandleScope scope(isolate_);
  // Has to come before the Reset, which empties the handle context() reads.
  context()->SetAlignedPointerInEmbedderData(kContextSlot, nullptr);
  context_.Reset();
  frame_ = nullptr;
}

ScriptState* ScriptState::From(v8::Local<v8::Context> context) {
  if (context.IsEmpty() ||
      context->GetNumberOfEmbedderDataFields() <= kWorldSlot)
    return nullptr;
  return static_cast<ScriptState*>(
      context->GetAlignedPointerFromEmbedderData(kContextSlot));
}

DOMWrapperWorld* ScriptState::WorldOf(v8::Local<v8::Context> context) {
  if (context.IsEmpty() ||
      context->GetNumberOfEmbedderDataFields() <= kWorldSlot)
    return nullptr;
  return static_cast<DOMWrapperWorld*>(
      context->GetAlignedPointerFromEmbedderData(kWorldSlot));
}

ScriptState* ScriptState::Current(v8::Isolate* isolate) {
  if (!isolate->InContext())
    return nullptr;
  return From(isolate->GetCurrentContext());
}

LocalDOMWindow* ScriptState::window() const {
  return frame_ ? frame_->DomWindow() : nullptr;
}

}  // namespace blink
