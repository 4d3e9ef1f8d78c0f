#ifndef UI_GFX_CODEC_PIXEL_CONVERSIONS_H_
#define UI_GFX_CODEC_PIXEL_CONVERSIONS_H_

#include <stdint.h>

#include "ui/gfx/image/image_skia_rep.h"

namespace gfx {

// Row conversions between the bitmaps' 32-bit premultiplied native order
// (B, G, R, A bytes on little-endian machines) and the byte orders codecs
// read and write. `width` counts pixels.

// Straight BGRA to premultiplied, in place.
void PremultiplyBGRAInPlace(uint8_t* row, int width);
// Premultiplied BGRA to straight RGBA.
void PremultipliedBGRAToRGBA(const uint8_t* in, int width, uint8_t* out);
// BGRA to RGB, dropping alpha (for opaque rows).
void BGRAToRGB(const uint8_t* in, int width, uint8_t* out);

// Whether every pixel of the bitmap has full alpha.
bool IsOpaque(const ImageSkiaRep& rep);

}  // namespace gfx

#endif  // UI_GFX_CODEC_PIXEL_CONVERSIONS_H_
