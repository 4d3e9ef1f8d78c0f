#include "ui/gfx/codec/png_codec.h"

#include <png.h>
#include <string.h>

#include "ui/gfx/codec/decode_limits.h"
#include "ui/gfx/codec/pixel_conversions.h"

namespace gfx {

namespace {

// Deflate, which carries a PNG's image data, packs at most 258 bytes into
// two bits; a little more for the zlib and chunk framing.
constexpr uint64_t kMaxDeflateRatio = 1100;

// Offsets in a PNG whose signature and IHDR libpng accepted: IHDR is the
// first chunk, its fields follow the 8-byte signature and the chunk's
// 8-byte header.
constexpr size_t kBitDepthOffset = 24;
constexpr size_t kColorTypeOffset = 25;

// The bytes of unfiltered image data the header announces (without the
// extra rows interlacing adds), the least the deflate stream must expand to.
uint64_t RawImageBytes(base::span<const uint8_t> input,
                       uint64_t width,
                       uint64_t height) {
  uint64_t channels = 1;
  switch (input[kColorTypeOffset]) {
    case PNG_COLOR_TYPE_RGB:
      channels = 3;
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      channels = 2;
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      channels = 4;
      break;
    default:  // Grey and palette images: one sample per pixel.
      break;
  }
  const uint64_t bits_per_pixel = channels * input[kBitDepthOffset];
  const uint64_t row_bytes = (width * bits_per_pixel + 7) / 8;
  return height * (row_bytes + 1);
}

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* output = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  output->insert(output->end(), data, data + length);
}

void FlushNothing(png_structp png) {}

// libpng leaves this function by longjmp on error, so it keeps nothing
// that needs destroying and reads no local changed after the setjmp once
// it has come back through it.
bool WriteRows(png_structp png,
               png_infop info,
               const ImageSkiaRep& rep,
               bool opaque,
               uint8_t* row) {
  if (setjmp(png_jmpbuf(png)))
    return false;
  const int width = rep.pixel_width();
  const int height = rep.pixel_height();
  png_set_IHDR(png, info, width, height, 8,
               opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // zlib's level 4 compresses screenshots and drawings as well as its
  // default of 6 but photographs two to three times faster; of the
  // filters, the two that do well on both kinds: trying all five per row
  // costs more than it saves.
  png_set_compression_level(png, 4);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_PAETH);
  png_write_info(png, info);
  const uint8_t* pixels = rep.pixels();
  const size_t stride = static_cast<size_t>(rep.row_bytes());
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = pixels + y * stride;
    if (opaque)
      BGRAToRGB(in, width, row);
    else
      PremultipliedBGRAToRGBA(in, width, row);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

// static
ImageSkiaRep PNGCodec::Decode(base::span<const uint8_t> input, float scale) {
  png_image image;
  memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (input.empty() ||
      !png_image_begin_read_from_memory(&image, input.data(), input.size())) {
    return ImageSkiaRep();
  }
  const uint64_t width = image.width;
  const uint64_t height = image.height;
  if (!DecodedSizeIsAcceptable(width, height) ||
      !EncodedSizeCanHold(RawImageBytes(input, width, height), input.size(),
                          kMaxDeflateRatio)) {
    png_image_free(&image);
    return ImageSkiaRep();
  }
  ImageSkiaRep rep = ImageSkiaRep::CreateARGB32(
      static_cast<int>(width), static_cast<int>(height), scale);
  if (rep.is_null()) {
    png_image_free(&image);
    return rep;
  }
  // BGRA bytes are cairo's ARGB32 on little-endian machines; the stride is
  // counted in components, one byte each here.
  image.format = PNG_FORMAT_BGRA;
  uint8_t* pixels = rep.pixels();
  // Frees the image in every case.
  if (!png_image_finish_read(&image, nullptr, pixels, rep.row_bytes(),
                             nullptr)) {
    return ImageSkiaRep();
  }
  const size_t stride = static_cast<size_t>(rep.row_bytes());
  for (uint64_t y = 0; y < height; ++y)
    PremultiplyBGRAInPlace(pixels + y * stride, static_cast<int>(width));
  cairo_surface_mark_dirty(rep.surface());
  return rep;
}

// static
bool PNGCodec::Encode(const ImageSkiaRep& rep, std::vector<uint8_t>* output) {
  output->clear();
  if (rep.is_null() || !rep.IsN32())
    return false;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png)
    return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  const bool opaque = IsOpaque(rep);
  std::vector<uint8_t> row(static_cast<size_t>(rep.pixel_width()) * 4);
  png_set_write_fn(png, output, &AppendToVector, &FlushNothing);
  const bool ok = WriteRows(png, info, rep, opaque, row.data());
  png_destroy_write_struct(&png, &info);
  if (!ok)
    output->clear();
  return ok;
}

}  // namespace gfx
