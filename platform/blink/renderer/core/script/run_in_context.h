#ifndef BLINK_RENDERER_CORE_SCRIPT_RUN_IN_CONTEXT_H_
#define BLINK_RENDERER_CORE_SCRIPT_RUN_IN_CONTEXT_H_

#include <functional>

#include "v8.h"

namespace blink {

// Runs `body` inside `context`. When no script was running around it (the
// engine's own tasks: a fetch that finished, an event of the loader), the
// microtasks it queued run after it, as they do after every task.
void RunInContext(v8::Local<v8::Context> context,
                  const std::function<void()>& body);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_SCRIPT_RUN_IN_CONTEXT_H_
