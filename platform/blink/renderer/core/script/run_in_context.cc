/*
 * Enters a context for one callback, leaving the microtask checkpoint to the outermost entry.
 */
#include "blink/renderer/core/script/run_in_context.h"

namespace blink {

void RunInContext(v8::Local<v8::Context> context,
                  const std::function<void()>& body) {
  v8::Isolate* isolate = context->GetIsolate();
  // Read before the scope below enters the context and changes the answer.
  bool outermost = !isolate->InContext();
  {
    v8::Context::Scope context_scope(context);
    body();
  }
  if (outermost && !isolate->IsExecutionTerminating())
    isolate->PerformMicrotaskCheckpoint();
}

}  // namespace blink
