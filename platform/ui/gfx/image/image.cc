#include "ui/gfx/image/image.h"

namespace gfx {

Image::Image() = default;
Image::Image(const ImageSkia& image_skia) : image_skia_(image_skia) {}
Image::Image(const Image& other) = default;
Image& Image::operator=(const Image& other) = default;
Image::~Image() = default;

// static
Image Image::CreateFrom1xBitmap(const ImageSkiaRep& rep) {
  return Image(ImageSkia(ImageSkiaRep(rep.surface(), 1.0f)));
}

}  // namespace gfx
