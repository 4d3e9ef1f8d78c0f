#ifndef UI_GFX_IMAGE_IMAGE_H_
#define UI_GFX_IMAGE_IMAGE_H_

#include "ui/gfx/geometry/size.h"
#include "ui/gfx/image/image_skia.h"

namespace gfx {

// The platform's image value: a multi-scale image, cheap to copy (copies
// share the representations).
class Image {
 public:
  Image();
  explicit Image(const ImageSkia& image_skia);
  Image(const Image& other);
  Image& operator=(const Image& other);
  ~Image();

  // One bitmap at scale 1.
  static Image CreateFrom1xBitmap(const ImageSkiaRep& rep);

  // No representation at all.
  bool IsEmpty() const { return image_skia_.IsEmpty(); }

  // The multi-scale form; shares the representations.
  ImageSkia AsImageSkia() const { return image_skia_; }
  const ImageSkia* ToImageSkia() const { return &image_skia_; }

  int Width() const { return image_skia_.width(); }
  int Height() const { return image_skia_.height(); }

 private:
  ImageSkia image_skia_;
};

}  // namespace gfx

#endif  // UI_GFX_IMAGE_IMAGE_H_
