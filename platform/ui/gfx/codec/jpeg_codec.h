#ifndef UI_GFX_CODEC_JPEG_CODEC_H_
#define UI_GFX_CODEC_JPEG_CODEC_H_

#include <stdint.h>

#include <vector>

#include "base/containers/span.h"
#include "ui/gfx/image/image_skia_rep.h"

namespace gfx {

// JPEG through libjpeg-turbo. Bitmaps are 32-bit premultiplied in native
// order (cairo ARGB32).
class JPEGCodec {
 public:
  JPEGCodec() = delete;

  // An opaque bitmap decoded from `input` at `scale`: greyscale, YCbCr, RGB
  // and CMYK files, baseline or progressive. A null representation when the
  // bytes are not a JPEG, end before the image does, use arithmetic coding,
  // or claim a size beyond decode_limits.h (checked before any pixel memory
  // is taken).
  static ImageSkiaRep Decode(base::span<const uint8_t> input, float scale);

  // The bitmap as a baseline JPEG of `quality` (clamped to 0..100; the
  // colour channels as stored, so translucent pixels come out as if over
  // black). False for a null or non-32-bit bitmap.
  static bool Encode(const ImageSkiaRep& rep,
                     int quality,
                     std::vector<uint8_t>* output);
};

}  // namespace gfx

#endif  // UI_GFX_CODEC_JPEG_CODEC_H_
