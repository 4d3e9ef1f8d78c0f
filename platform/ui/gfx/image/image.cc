/*
 * Wraps a multi-scale image and converts it to and from PNG. PNG input is decoded once and its
 * bytes are kept beside the pixels, so encoding happens only for images built another way.
 */
#include "ui/gfx/image/image.h"

#include "ui/gfx/codec/png_codec.h"

namespace gfx {

Image::Image() = default;
Image::Image(const ImageSkia& image_skia) : image_skia_(image_skia) {}
Image::Image(const Image& other) = default;
Image& Image::operator=(const Image& other) = default;
Image::~Image() = default;

// static
Image Image::CreateFrom1xBitmap(const ImageSkiaRep& rep) {
  // Rewraps the same cairo surface, so the pixels stay shared and only the scale changes.
  return Image(ImageSkia(ImageSkiaRep(rep.surface(), 1.0f)));
}

// static
Image Image::CreateFrom1xPNGBytes(base::span<const uint8_t> png) {
  ImageSkiaRep rep = PNGCodec::Decode(png, 1.0f);
  if (rep.is_null())
    return Image();
  Image image{ImageSkia(rep)};
  image.png_bytes_ =
      std::make_shared<const std::vector<uint8_t>>(png.begin(), png.end());
  return image;
}

std::vector<uint8_t> Image::As1xPNGBytes() const {
  if (png_bytes_)
    return *png_bytes_;
  std::vector<uint8_t> png;
  if (!IsEmpty())
    PNGCodec::Encode(image_skia_.GetRepresentation(1.0f), &png);
  return png;
}

}  // namespace gfx
