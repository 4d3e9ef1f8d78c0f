#ifndef BLINK_RENDERER_BINDINGS_CORE_CONSOLE_H_
#define BLINK_RENDERER_BINDINGS_CORE_CONSOLE_H_

#include "v8.h"

namespace blink {

// The console namespace of an engine context: console.log and friends
// format their arguments and hand them to the frame client with the level
// and the caller's line and script.
void InstallConsole(v8::Local<v8::Context> context);

// While on, every console call also goes to the script engine's own console
// of the context (which the protocol agent's inspector listens to), so the
// inspector sees the real arguments and stack. Off until an agent asks.
void SetConsoleCallsToInspector(bool enabled);

}  // namespace blink

#endif  // BLINK_RENDERER_BINDINGS_CORE_CONSOLE_H_
