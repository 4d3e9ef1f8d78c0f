#ifndef UI_GFX_IMAGE_IMAGE_OPERATIONS_H_
#define UI_GFX_IMAGE_IMAGE_OPERATIONS_H_

#include "ui/gfx/geometry/rect.h"
#include "ui/gfx/geometry/size.h"
#include "ui/gfx/image/image_skia.h"
#include "ui/gfx/image/image_skia_rep.h"

namespace gfx {

// Resampling quality. Good and better use a Hamming-windowed sinc of
// support 1; best a Lanczos filter of 3 lobes. Either is widened by the
// reduction factor when shrinking, so every source pixel counts.
enum class ResizeMethod {
  kGood,
  kBetter,
  kBest,
};

// `source` resampled to `pixel_size` (premultiplied pixels in, the same
// out, colour never above alpha), with `source`'s scale. A null
// representation for a null source or an empty size.
ImageSkiaRep ResizeRep(const ImageSkiaRep& source,
                       ResizeMethod method,
                       const Size& pixel_size);

// A copy of the pixels of `pixel_rect`, which must lie inside `source`.
ImageSkiaRep ExtractRepSubset(const ImageSkiaRep& source,
                              const Rect& pixel_rect);

// Multi-scale forms of the above.
//
// Each representation resized to `target_dip_size` times its own scale
// (rounded up). A null image for an empty source or size.
ImageSkia CreateResizedImage(const ImageSkia& source,
                             ResizeMethod method,
                             const Size& target_dip_size);
// Each representation cut to `subset_dip` times its scale (the pixels the
// scaled rectangle touches, inside the representation). A null image when
// nothing is left.
ImageSkia ExtractSubset(const ImageSkia& source, const Rect& subset_dip);

}  // namespace gfx

#endif  // UI_GFX_IMAGE_IMAGE_OPERATIONS_H_
