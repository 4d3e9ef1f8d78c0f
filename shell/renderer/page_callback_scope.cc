#include "shell/renderer/page_callback_scope.h"

namespace kestrune {

PageCallbackScope::PageCallbackScope(v8::Isolate* isolate,
                                     v8::Local<v8::Context> context,
                                     v8::Local<v8::Object> resource)
    : isolate_(isolate), microtask_queue_(context->GetMicrotaskQueue()) {
  if (node::GetCurrentEnvironment(context))
    node_scope_.emplace(isolate, resource, node::async_context{0, 0});
}

PageCallbackScope::~PageCallbackScope() {
  // Closing Node's scope runs the checkpoint itself. A checkpoint does
  // nothing while a microtasks scope is open, so the call's own scope must
  // have ended by now.
  if (node_scope_)
    return;
  if (microtask_queue_)
    microtask_queue_->PerformCheckpoint(isolate_);
  else
    isolate_->PerformMicrotaskCheckpoint();
}

}  // namespace kestrune
