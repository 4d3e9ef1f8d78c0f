#ifndef BLINK_RENDERER_BINDINGS_CORE_SCRIPT_HALF_H_
#define BLINK_RENDERER_BINDINGS_CORE_SCRIPT_HALF_H_

// Interfaces written in script over a native half: the script is a
// function expression (native, global) returning the interfaces, run once
// per context on first use of any of its globals.

#include <cstddef>

#include "v8.h"

namespace blink::bindings {

struct ScriptHalf {
  const char* name;         // the script's name in stack traces
  const char* source;
  const char* native_key;   // private of the global holding the native half
  const char* exports_key;  // private of the global caching the exports
};

// The exports of `half` in `context`, running the script the first time.
v8::MaybeLocal<v8::Object> ScriptHalfExports(v8::Local<v8::Context> context,
                                             const ScriptHalf& half);

// Keeps `native` for the script and makes `names` lazy globals taken from
// the exports (replacing globals of those names). `half` must outlive the
// context.
bool InstallScriptHalf(v8::Local<v8::Context> context, const ScriptHalf& half,
                       v8::Local<v8::Object> native, const char* const* names,
                       size_t count);

}  // namespace blink::bindings

#endif  // BLINK_RENDERER_BINDINGS_CORE_SCRIPT_HALF_H_
