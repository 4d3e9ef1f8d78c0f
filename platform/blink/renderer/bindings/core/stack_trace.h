#ifndef BLINK_RENDERER_BINDINGS_CORE_STACK_TRACE_H_
#define BLINK_RENDERER_BINDINGS_CORE_STACK_TRACE_H_

#include "v8.h"

namespace blink {

// Installs the isolate's stack formatting: the engine's contexts get
// "Error: message\n    at fn (url:line:column)" (or their own
// Error.prepareStackTrace), built from call sites V8 has already limited
// to the error's security context, so one world never sees another's
// frames; every other context (Node's) keeps Node's formatting.
void InstallStackTraceFormatting(v8::Isolate* isolate);

}  // namespace blink

#endif  // BLINK_RENDERER_BINDINGS_CORE_STACK_TRACE_H_
