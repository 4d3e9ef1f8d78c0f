#ifndef BLINK_RENDERER_BINDINGS_CORE_SERIALIZED_VALUE_H_
#define BLINK_RENDERER_BINDINGS_CORE_SERIALIZED_VALUE_H_

#include <cstdint>
#include <vector>

#include "blink/renderer/bindings/core/v8_binding.h"
#include "v8.h"

namespace blink {
namespace bindings {

// Structured clone in V8's serializer format (messages, history states,
// structuredClone). A value that cannot be cloned throws DataCloneError
// with the context's prefix; returns false then.
bool SerializeValue(v8::Isolate* isolate, v8::Local<v8::Value> value,
                    const ExceptionContext& context,
                    std::vector<uint8_t>* out);
// Null when the bytes do not deserialize.
v8::Local<v8::Value> DeserializeValue(v8::Isolate* isolate,
                                      const std::vector<uint8_t>& bytes);

}  // namespace bindings
}  // namespace blink

#endif  // BLINK_RENDERER_BINDINGS_CORE_SERIALIZED_VALUE_H_
