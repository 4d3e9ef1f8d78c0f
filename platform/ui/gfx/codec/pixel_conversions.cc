/*
 * Converts rows of pixels between premultiplied BGRA and the straight RGBA or RGB byte orders, and
 * checks whether a bitmap is opaque, in which case BGRAToRGB loses nothing by dropping alpha.
 */
#include "ui/gfx/codec/pixel_conversions.h"

#include <stddef.h>

namespace gfx {

namespace {

// Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100.
inline uint8_t Premultiply(uint32_t c, uint32_t a) {
  return static_cast<uint8_t>((c * a + 127) / 255);
}

// Zero alpha returns early to avoid dividing by zero. A channel above its alpha would overflow the
// byte, so 200 at alpha 100 comes to 510 and is capped at 255.
inline uint8_t Unpremultiply(uint32_t c, uint32_t a) {
  if (a == 0)
    return 0;
  uint32_t v = (c * 255 + a / 2) / a;
  return static_cast<uint8_t>(v > 255 ? 255 : v);
}

}  // namespace

void PremultiplyBGRAInPlace(uint8_t* row, int width) {
  for (int x = 0; x < width; ++x, row += 4) {
    const uint32_t a = row[3];
    // Full alpha leaves the colours unchanged, so the arithmetic is skipped.
    if (a == 255)
      continue;
    row[0] = Premultiply(row[0], a);
    row[1] = Premultiply(row[1], a);
    row[2] = Premultiply(row[2], a);
  }
}

void PremultipliedBGRAToRGBA(const uint8_t* in, int width, uint8_t* out) {
  for (int x = 0; x < width; ++x, in += 4, out += 4) {
    const uint32_t a = in[3];
    if (a == 255) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    } else {
      out[0] = Unpremultiply(in[2], a);
      out[1] = Unpremultiply(in[1], a);
      out[2] = Unpremultiply(in[0], a);
    }
    out[3] = static_cast<uint8_t>(a);
  }
}

void BGRAToRGB(const uint8_t* in, int width, uint8_t* out) {
  for (int x = 0; x < width; ++x, in += 4, out += 3) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
  }
}

bool IsOpaque(const ImageSkiaRep& rep) {
  if (rep.is_null() || !rep.IsN32())
    return false;
  const uint8_t* pixels = rep.pixels();
  const size_t stride = static_cast<size_t>(rep.row_bytes());
  const int width = rep.pixel_width();
  for (int y = 0; y < rep.pixel_height(); ++y) {
    const uint8_t* row = pixels + y * stride;
    for (int x = 0; x < width; ++x) {
      if (row[x * 4 + 3] != 255)
        return false;
    }
  }
  return true;
}

}  // namespace gfx
