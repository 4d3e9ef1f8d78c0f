#ifndef SHELL_COMMON_SKIA_UTIL_H_
#define SHELL_COMMON_SKIA_UTIL_H_

#include <stddef.h>
#include <stdint.h>

#include "base/files/file_path.h"

namespace gfx {
class ImageSkia;
}

namespace kestrune::skia_util {

// Loading images into a multi-scale image. The format is found by trying
// the decoders (PNG, then JPEG), never from a file's extension. Each
// operation adds what it decoded as one representation and returns
// whether it added anything; nothing is logged or thrown.

// `path` as the 1x image plus its scale-suffixed siblings ("icon@2x.png"
// beside "icon.png", ...); a path whose name already carries a suffix
// ("icon@2x.png") is loaded alone at the scale it names. Files are read
// through the archive reader, so paths inside app.vyrk work.
bool PopulateImageSkiaRepsFromPath(gfx::ImageSkia* image,
                                   const base::FilePath& path);

// The scale the file name announces ("@2x" gives 2), 1 when none.
float GetScaleFactorFromPath(const base::FilePath& path);

bool AddImageSkiaRepFromPath(gfx::ImageSkia* image,
                             const base::FilePath& path,
                             double scale_factor);
bool AddImageSkiaRepFromPNG(gfx::ImageSkia* image,
                            const uint8_t* data,
                            size_t size,
                            double scale_factor);
bool AddImageSkiaRepFromJPEG(gfx::ImageSkia* image,
                             const uint8_t* data,
                             size_t size,
                             double scale_factor);
// PNG, else JPEG, else `width` x `height` raw 32-bit premultiplied pixels
// in native order (rows of width x 4 bytes; extra bytes are ignored).
bool AddImageSkiaRepFromBuffer(gfx::ImageSkia* image,
                               const uint8_t* data,
                               size_t size,
                               int width,
                               int height,
                               double scale_factor);

// Bytes of a `width` x `height` 32-bit bitmap, rows of width x 4 bytes; 0
// when a row would take 2^31 bytes or more, or for negative sizes.
size_t N32BitmapByteSize(int width, int height);

}  // namespace kestrune::skia_util

#endif  // SHELL_COMMON_SKIA_UTIL_H_
