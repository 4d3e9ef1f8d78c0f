#ifndef SHELL_RENDERER_PAGE_CALLBACK_SCOPE_H_
#define SHELL_RENDERER_PAGE_CALLBACK_SCOPE_H_

#include <optional>

#include "shell/common/node_includes.h"
#include "v8.h"

namespace kestrune {

// Wraps a call into a page's context made from outside any script, such as
// the delivery of a message from the main process. The renderer's isolate
// runs microtasks only at explicit checkpoints, so when the scope ends it
// runs what the call queued: in a Node context Node's ticks and microtasks
// (as after any of Node's callbacks), elsewhere the microtasks. Without it,
// what the page awaits would wait for the next unrelated event.
class PageCallbackScope {
 public:
  PageCallbackScope(v8::Isolate* isolate,
                    v8::Local<v8::Context> context,
                    v8::Local<v8::Object> resource);
  PageCallbackScope(const PageCallbackScope&) = delete;
  PageCallbackScope& operator=(const PageCallbackScope&) = delete;
  ~PageCallbackScope();

 private:
  v8::Isolate* isolate_;
  v8::MicrotaskQueue* microtask_queue_;
  std::optional<node::CallbackScope> node_scope_;
};

}  // namespace kestrune

#endif  // SHELL_RENDERER_PAGE_CALLBACK_SCOPE_H_
