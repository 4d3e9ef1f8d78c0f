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

// Blobs and files inside serialized values, for the serializers of
// messages that have host objects of their own (ports): whether `object`
// was a blob and was written, and the blob or file of `tag` read back.
bool WriteBlobHostObject(v8::ValueSerializer& serializer,
                         v8::Local<v8::Object> object);
bool IsBlobHostObjectTag(uint32_t tag);
v8::MaybeLocal<v8::Object> ReadBlobHostObject(v8::Isolate* isolate,
                                              v8::ValueDeserializer& deserializer,
                                              uint32_t tag);

}  // namespace bindings
}  // namespace blink

#endif  // BLINK_RENDERER_BINDINGS_CORE_SERIALIZED_VALUE_H_
