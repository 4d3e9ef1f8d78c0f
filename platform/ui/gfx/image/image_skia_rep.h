#ifndef UI_GFX_IMAGE_IMAGE_SKIA_REP_H_
#define UI_GFX_IMAGE_IMAGE_SKIA_REP_H_

#include <stddef.h>
#include <stdint.h>

#include <cairo.h>

#include "ui/gfx/geometry/size.h"

namespace gfx {

// One bitmap of a multi-scale image together with the scale factor it was
// made for. The pixels live in a cairo image surface; copies share it.
// A scale of 0 marks an unscaled representation (it counts as 1).
class ImageSkiaRep {
 public:
  // A null representation (no bitmap).
  ImageSkiaRep();
  // Takes a reference on `surface`, which must be an image surface.
  ImageSkiaRep(cairo_surface_t* surface, float scale);
  ImageSkiaRep(const ImageSkiaRep& other);
  ImageSkiaRep& operator=(const ImageSkiaRep& other);
  ImageSkiaRep(ImageSkiaRep&& other) noexcept;
  ImageSkiaRep& operator=(ImageSkiaRep&& other) noexcept;
  ~ImageSkiaRep();

  // A cleared (transparent) 32-bit premultiplied bitmap; null when the size
  // is empty or cairo cannot allocate it.
  static ImageSkiaRep CreateARGB32(int pixel_width,
                                   int pixel_height,
                                   float scale);

  bool is_null() const { return surface_ == nullptr; }

  int pixel_width() const;
  int pixel_height() const;
  Size pixel_size() const { return Size(pixel_width(), pixel_height()); }
  // Sizes in DIPs: pixels divided by the scale, truncated.
  int GetWidth() const;
  int GetHeight() const;

  float scale() const { return unscaled() ? 1.0f : scale_; }
  bool unscaled() const { return scale_ == 0.0f; }

  // 32 bits per pixel, premultiplied, in native byte order (B, G, R, A on
  // little-endian machines).
  bool IsN32() const;
  int row_bytes() const;
  // The pixel memory (after flushing pending drawing); null for a null rep.
  uint8_t* pixels() const;
  // Bytes of pixel memory: row bytes for every row but the last, plus the
  // last row's pixels.
  size_t ComputeByteSize() const;

  cairo_surface_t* surface() const { return surface_; }

 private:
  cairo_surface_t* surface_ = nullptr;
  float scale_ = 0.0f;
};

}  // namespace gfx

#endif  // UI_GFX_IMAGE_IMAGE_SKIA_REP_H_
