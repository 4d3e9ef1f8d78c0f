#ifndef UI_GFX_CODEC_PNG_CODEC_H_
#define UI_GFX_CODEC_PNG_CODEC_H_

#include <stdint.h>

#include <vector>

#include "base/containers/span.h"
#include "ui/gfx/image/image_skia_rep.h"

namespace gfx {

// PNG through libpng. Bitmaps are 32-bit premultiplied in native order
// (cairo ARGB32).
class PNGCodec {
 public:
  PNGCodec() = delete;

  // A bitmap decoded from `input` at `scale`; a null representation when
  // the bytes are not a complete PNG, or when the size the file claims is
  // beyond decode_limits.h (checked before any pixel memory is taken).
  static ImageSkiaRep Decode(base::span<const uint8_t> input, float scale);

  // The bitmap's pixels as PNG (8 bits per channel, alpha kept; an opaque
  // bitmap is written without an alpha channel). False for a null or
  // non-32-bit bitmap.
  static bool Encode(const ImageSkiaRep& rep, std::vector<uint8_t>* output);
};

}  // namespace gfx

#endif  // UI_GFX_CODEC_PNG_CODEC_H_
