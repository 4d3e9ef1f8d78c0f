#ifndef SHELL_COMMON_V8_VALUE_SERIALIZER_H_
#define SHELL_COMMON_V8_VALUE_SERIALIZER_H_

#include <stddef.h>
#include <stdint.h>

#include "base/containers/span.h"
#include "v8.h"

namespace mojo {
struct CloneableMessage;
}

namespace base {
class UnguessableToken;
}

namespace kestrune {

// Writes `value` as the framework's cloneable-message stream: the envelope
// (0xFF, version 19), the engine's header and the value, native images as
// host objects. On failure throws Error "An object could not be cloned."
// (left pending for the calling script), returns false and leaves `out`
// unchanged.
bool SerializeV8Value(v8::Isolate* isolate,
                      v8::Local<v8::Value> value,
                      mojo::CloneableMessage* out);

// Whether a message of `num_bytes` (its serialized value and its channel
// name) can be carried to another process; when not, throws Error "Message
// is too large to send (N bytes; the limit is M bytes)". Senders check
// before anything is sent, so a message is never dropped on its way.
bool CheckMessageSize(v8::Isolate* isolate, size_t num_bytes);

// Reads a stream written by SerializeV8Value (or a newer envelope with a
// trailer-offset record) in the isolate's current context. JavaScript null
// when the stream is malformed; an exception thrown while reading stays
// pending.
v8::Local<v8::Value> DeserializeV8Value(v8::Isolate* isolate,
                                        const mojo::CloneableMessage& in);
v8::Local<v8::Value> DeserializeV8Value(v8::Isolate* isolate,
                                        base::span<const uint8_t> data);

// The agent-cluster token stamped on every message written here; made once
// per process.
const base::UnguessableToken& GetEmbedderAgentClusterToken();

}  // namespace kestrune

#endif  // SHELL_COMMON_V8_VALUE_SERIALIZER_H_
