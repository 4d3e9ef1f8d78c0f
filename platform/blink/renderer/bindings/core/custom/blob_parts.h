#ifndef BLINK_RENDERER_BINDINGS_CORE_CUSTOM_BLOB_PARTS_H_
#define BLINK_RENDERER_BINDINGS_CORE_CUSTOM_BLOB_PARTS_H_

#include <string>

#include "blink/renderer/bindings/core/v8_binding.h"

namespace blink {

// Appends the bytes of a sequence of blob parts (buffers, views, blobs,
// strings as UTF-8) to `bytes`; false with an exception thrown otherwise.
bool BlobPartsToBytes(const bindings::ArgContext& ac,
                      v8::Local<v8::Value> parts, std::string* bytes);

}  // namespace blink

#endif  // BLINK_RENDERER_BINDINGS_CORE_CUSTOM_BLOB_PARTS_H_
