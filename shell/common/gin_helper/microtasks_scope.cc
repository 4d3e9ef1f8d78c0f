/*
 * Settles at construction which of two behaviours applies, by process type; the destructor only
 * closes a V8 scope if one was opened.
 */
#include "shell/common/gin_helper/microtasks_scope.h"

#include "shell/common/process_util.h"

namespace gin_helper {

MicrotasksScope::MicrotasksScope(v8::Isolate* isolate,
                                 v8::MicrotaskQueue* microtask_queue,
                                 bool skip_browser_checkpoint,
                                 v8::MicrotasksScope::Type scope_type) {
  if (kestrune::IsBrowserProcess()) {
    if (!skip_browser_checkpoint) {
      // A context may have its own queue; with null, the isolate's default queue is drained
      // instead.
      if (microtask_queue)
        microtask_queue->PerformCheckpoint(isolate);
      else
        v8::MicrotasksScope::PerformCheckpoint(isolate);
    }
  } else {
    v8_microtasks_scope_.emplace(isolate, microtask_queue, scope_type);
  }
}

MicrotasksScope::~MicrotasksScope() = default;

}  // namespace gin_helper
