#ifndef UI_GFX_IMAGE_BITMAP_MESSAGE_ENCODING_H_
#define UI_GFX_IMAGE_BITMAP_MESSAGE_ENCODING_H_

#include <stdint.h>

#include <optional>
#include <vector>

#include "base/containers/span.h"
#include "ui/gfx/image/image_skia_rep.h"

namespace gfx {

// A bitmap in the interface-message encoding of a 32-bit native-order
// bitmap (the payload only, without a message header): a 24-byte struct
// {size, version, image info pointer, pixel array pointer}; the 40-byte
// image info {size, version, alpha type, width, height, padding, optional
// transfer-function floats, optional matrix floats}; the pixel array
// {byte size, element count, bytes padded to 8}. Pointers are 64-bit
// offsets relative to the pointer's own position, 0 for null.

// Alpha types as the encoding numbers them.
enum class EncodedAlphaType : int32_t {
  kUnknown = 0,
  kOpaque = 1,
  kPremul = 2,
  kUnpremul = 3,
};

// Nullopt when the bitmap is null or not 32-bit premultiplied native order.
std::optional<std::vector<uint8_t>> EncodeN32Bitmap(const ImageSkiaRep& rep);

// The bitmap in `bytes` as a representation at `scale`; a null
// representation when the bytes are not a well-formed encoding (sizes,
// offsets, bounds, alignment of the structs, pixel count = width × height
// × 4). Unpremultiplied pixels are premultiplied. The input needs no
// particular alignment.
ImageSkiaRep DecodeN32Bitmap(base::span<const uint8_t> bytes, float scale);

}  // namespace gfx

#endif  // UI_GFX_IMAGE_BITMAP_MESSAGE_ENCODING_H_
