#ifndef UI_GFX_IMAGE_IMAGE_H_
#define UI_GFX_IMAGE_IMAGE_H_

#include <stdint.h>

#include <memory>
#include <vector>

#include "base/containers/span.h"
#include "ui/gfx/geometry/size.h"
#include "ui/gfx/image/image_skia.h"

namespace gfx {

// The platform's image value: a multi-scale image, cheap to copy (copies
// share the representations). An image made from PNG bytes also keeps
// those bytes, so that asking for its PNG gives them back unchanged.
class Image {
 public:
  Image();
  explicit Image(const ImageSkia& image_skia);
  Image(const Image& other);
  Image& operator=(const Image& other);
  ~Image();

  // One bitmap at scale 1.
  static Image CreateFrom1xBitmap(const ImageSkiaRep& rep);
  // The PNG decoded at scale 1, keeping the bytes; an empty image when they
  // do not decode.
  static Image CreateFrom1xPNGBytes(base::span<const uint8_t> png);

  // No representation at all.
  bool IsEmpty() const { return image_skia_.IsEmpty(); }

  // The multi-scale form; shares the representations.
  ImageSkia AsImageSkia() const { return image_skia_; }
  const ImageSkia* ToImageSkia() const { return &image_skia_; }

  // PNG bytes of the 1x form: the bytes the image was made from, else the
  // representation for scale 1 encoded; empty for an empty image or when
  // encoding fails.
  std::vector<uint8_t> As1xPNGBytes() const;

  int Width() const { return image_skia_.width(); }
  int Height() const { return image_skia_.height(); }

 private:
  ImageSkia image_skia_;
  std::shared_ptr<const std::vector<uint8_t>> png_bytes_;
};

}  // namespace gfx

#endif  // UI_GFX_IMAGE_IMAGE_H_
