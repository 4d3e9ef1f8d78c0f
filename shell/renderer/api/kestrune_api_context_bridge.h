#ifndef SHELL_RENDERER_API_KESTRUNE_API_CONTEXT_BRIDGE_H_
#define SHELL_RENDERER_API_KESTRUNE_API_CONTEXT_BRIDGE_H_

#include "v8.h"

namespace kestrune::api {

namespace context_bridge {
class ObjectCache;
}

// The context in which the errors of one copy are thrown.
enum class BridgeErrorTarget { kSource, kDestination };

// Copies `value` of `source_context` into `destination_context` of the same
// frame: primitives as they are, plain objects and arrays copied member by
// member, functions and promises replaced by proxies of the destination
// that copy in both directions on every use, errors rebuilt from their
// message, elements and blobs as the same engine object, anything else
// structured-cloned. `parent_value` is the object `value` was read from (a
// proxied function is called with it as receiver). On failure the
// exception is pending and nothing is returned.
v8::MaybeLocal<v8::Value> PassValueToOtherContext(
    v8::Local<v8::Context> source_context,
    v8::Local<v8::Context> destination_context,
    v8::Local<v8::Value> value,
    v8::Local<v8::Value> parent_value,
    context_bridge::ObjectCache* object_cache,
    bool support_dynamic_properties,
    int recursion_depth,
    BridgeErrorTarget error_target);

// Fills `exports` with the binding's functions (exposeAPIInWorld and the
// framework's own override entry points).
void InitializeContextBridgeBinding(v8::Local<v8::Object> exports,
                                    v8::Local<v8::Context> context);

}  // namespace kestrune::api

#endif  // SHELL_RENDERER_API_KESTRUNE_API_CONTEXT_BRIDGE_H_
