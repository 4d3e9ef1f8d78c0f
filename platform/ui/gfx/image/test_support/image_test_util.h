#ifndef UI_GFX_IMAGE_TEST_SUPPORT_IMAGE_TEST_UTIL_H_
#define UI_GFX_IMAGE_TEST_SUPPORT_IMAGE_TEST_UTIL_H_

#include <stdint.h>

#include <functional>
#include <vector>

#include "ui/gfx/image/image_skia_rep.h"

namespace gfx::test {

// A bitmap whose pixels (premultiplied, native order, as 0xAARRGGBB) come
// from `pixel`(x, y).
ImageSkiaRep MakeRep(int width,
                     int height,
                     float scale,
                     const std::function<uint32_t(int, int)>& pixel);
// The same from a list of pixels, row by row.
ImageSkiaRep MakeRep(int width,
                     int height,
                     float scale,
                     const std::vector<uint32_t>& pixels);

uint32_t PixelAt(const ImageSkiaRep& rep, int x, int y);

}  // namespace gfx::test

#endif  // UI_GFX_IMAGE_TEST_SUPPORT_IMAGE_TEST_UTIL_H_
