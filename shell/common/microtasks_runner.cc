/*
 * Runs pending microtasks when a task ends, through Node if the current context has a Node
 * environment and through V8 directly if not. It does nothing before a task.
 */
#include "shell/common/microtasks_runner.h"

#include "shell/common/gin_helper/event_emitter_caller.h"
#include "shell/common/node_includes.h"

namespace kestrune {

MicrotasksRunner::MicrotasksRunner(v8::Isolate* isolate) : isolate_(isolate) {}

MicrotasksRunner::~MicrotasksRunner() = default;

void MicrotasksRunner::WillProcessTask(const base::PendingTask& pending_task,
                                       bool was_blocked_or_low_priority) {}

void MicrotasksRunner::DidProcessTask(const base::PendingTask& pending_task) {
  v8::Isolate* isolate = isolate_;
  v8::Isolate::Scope isolate_scope(isolate);
  // The observer is called outside script, so it opens its own scope for the handles made here,
  // including the callback scope's object.
  v8::HandleScope handle_scope(isolate);
  if (gin_helper::GetNodeEnvironment(isolate)) {
    // Closing an empty callback scope makes Node run its next-tick queue
    // and the microtask checkpoint.
    node::CallbackScope scope(isolate, v8::Object::New(isolate),
                              node::async_context{0, 0});
  } else {
    isolate->PerformMicrotaskCheckpoint();
  }
}

}  // namespace kestrune
