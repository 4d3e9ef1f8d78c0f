/*
 * Builds cairo-backed bitmaps from a function or a list of pixels and reads single pixels back, so
 * that images can be compared pixel by pixel.
 */
#include "ui/gfx/image/test_support/image_test_util.h"

#include <string.h>

namespace gfx::test {

ImageSkiaRep MakeRep(int width,
                     int height,
                     float scale,
                     const std::function<uint32_t(int, int)>& pixel) {
  ImageSkiaRep rep = ImageSkiaRep::CreateARGB32(width, height, scale);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t value = pixel(x, y);
      // Rows lie row_bytes() apart, which may be more than width * 4, so the offset must not be
      // worked out from the width.
      memcpy(rep.pixels() + y * rep.row_bytes() + x * 4, &value, 4);
    }
  }
  // Cairo must be told that the memory was written behind its back, or it may go on using cached
  // contents.
  cairo_surface_mark_dirty(rep.surface());
  return rep;
}

ImageSkiaRep MakeRep(int width,
                     int height,
                     float scale,
                     const std::vector<uint32_t>& pixels) {
  return MakeRep(width, height, scale,
                 [&](int x, int y) { return pixels[y * width + x]; });
}

uint32_t PixelAt(const ImageSkiaRep& rep, int x, int y) {
  uint32_t pixel;
  memcpy(&pixel, rep.pixels() + y * rep.row_bytes() + x * 4, 4);
  return pixel;
}

}  // namespace gfx::test
