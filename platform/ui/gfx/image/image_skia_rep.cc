/*
 * Pairs a counted reference to a cairo image surface with a scale. Copies add a reference and
 * share the pixels, moves hand the reference over, and the destructor drops it. The constructor
 * turns away failed and non-image surfaces, so the accessors only need to check for null.
 */
#include "ui/gfx/image/image_skia_rep.h"

#include <utility>

namespace gfx {

ImageSkiaRep::ImageSkiaRep() = default;

// Adds a reference of its own; the caller still has to release the one it holds.
ImageSkiaRep::ImageSkiaRep(cairo_surface_t* surface, float scale)
    : surface_(surface ? cairo_surface_reference(surface) : nullptr),
      scale_(scale) {
  // Cairo reports a failed creation through a surface in an error state, not a null pointer, hence
  // the status check.
  if (surface_ &&
      (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS ||
       cairo_surface_get_type(surface_) != CAIRO_SURFACE_TYPE_IMAGE)) {
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
  }
}

ImageSkiaRep::ImageSkiaRep(const ImageSkiaRep& other)
    : surface_(other.surface_ ? cairo_surface_reference(other.surface_)
                              : nullptr),
      scale_(other.scale_) {}

ImageSkiaRep& ImageSkiaRep::operator=(const ImageSkiaRep& other) {
  if (this != &other) {
    // The new reference is taken before the move releases the old one.
    ImageSkiaRep copy(other);
    *this = std::move(copy);
  }
  return *this;
}

ImageSkiaRep::ImageSkiaRep(ImageSkiaRep&& other) noexcept
    : surface_(std::exchange(other.surface_, nullptr)), scale_(other.scale_) {}

ImageSkiaRep& ImageSkiaRep::operator=(ImageSkiaRep&& other) noexcept {
  // A self-move would otherwise release the surface and then keep the stale pointer.
  if (this != &other) {
    if (surface_)
      cairo_surface_destroy(surface_);
    surface_ = std::exchange(other.surface_, nullptr);
    scale_ = other.scale_;
  }
  return *this;
}

ImageSkiaRep::~ImageSkiaRep() {
  if (surface_)
    cairo_surface_destroy(surface_);
}

// static
ImageSkiaRep ImageSkiaRep::CreateARGB32(int pixel_width,
                                        int pixel_height,
                                        float scale) {
  if (pixel_width <= 0 || pixel_height <= 0)
    return ImageSkiaRep();
  cairo_surface_t* surface = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, pixel_width, pixel_height);
  ImageSkiaRep rep(surface, scale);
  // `rep` holds its own reference by now, so the one from creation is dropped.
  cairo_surface_destroy(surface);
  return rep;
}

int ImageSkiaRep::pixel_width() const {
  return surface_ ? cairo_image_surface_get_width(surface_) : 0;
}

int ImageSkiaRep::pixel_height() const {
  return surface_ ? cairo_image_surface_get_height(surface_) : 0;
}

int ImageSkiaRep::GetWidth() const {
  // Fractions are cut off: 15 pixels at scale 2 give 7.
  return static_cast<int>(pixel_width() / scale());
}

int ImageSkiaRep::GetHeight() const {
  return static_cast<int>(pixel_height() / scale());
}

bool ImageSkiaRep::IsN32() const {
  return surface_ &&
         cairo_image_surface_get_format(surface_) == CAIRO_FORMAT_ARGB32;
}

int ImageSkiaRep::row_bytes() const {
  return surface_ ? cairo_image_surface_get_stride(surface_) : 0;
}

uint8_t* ImageSkiaRep::pixels() const {
  if (!surface_)
    return nullptr;
  // Finishes pending drawing before the pixels are accessed directly. Code that writes through the
  // pointer must mark the surface dirty afterwards.
  cairo_surface_flush(surface_);
  return cairo_image_surface_get_data(surface_);
}

size_t ImageSkiaRep::ComputeByteSize() const {
  int height = pixel_height();
  if (!surface_ || height == 0)
    return 0;
  int bits_per_pixel = 0;
  switch (cairo_image_surface_get_format(surface_)) {
    case CAIRO_FORMAT_ARGB32:
    case CAIRO_FORMAT_RGB24:
    case CAIRO_FORMAT_RGB30:
      bits_per_pixel = 32;
      break;
    case CAIRO_FORMAT_RGB16_565:
      bits_per_pixel = 16;
      break;
    case CAIRO_FORMAT_A8:
      bits_per_pixel = 8;
      break;
    case CAIRO_FORMAT_A1:
      bits_per_pixel = 1;
      break;
    default:
      // No pixel size is set for these formats, so the last row counts with its full stride.
      return static_cast<size_t>(row_bytes()) * height;
  }
  // The last row counts without padding, rounded up to whole bytes. An A8 surface of 10 x 3 with
  // stride 12 gives 12 * 2 + 10 = 34.
  size_t last_row =
      (static_cast<size_t>(pixel_width()) * bits_per_pixel + 7) / 8;
  return static_cast<size_t>(row_bytes()) * (height - 1) + last_row;
}

}  // namespace gfx
