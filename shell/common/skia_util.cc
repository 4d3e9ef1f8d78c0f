/*
 * Decodes image bytes into representations of a multi-scale image. Loading by path takes the
 * scales from suffixes in the file name, reads each file and hands its bytes to the PNG decoder,
 * then to the JPEG one if that added nothing. A buffer that neither accepts may still be copied as
 * raw pixels. Every route ends in AddDecoded(), which turns a null representation into a false
 * result.
 */
#include "shell/common/skia_util.h"

#include <string.h>

#include <array>
#include <string>
#include <string_view>

#include "base/strings/pattern.h"
#include "base/strings/string_util.h"
#include "base/threading/thread_restrictions.h"
#include "shell/common/vyrk/vyrk_util.h"
#include "ui/gfx/codec/jpeg_codec.h"
#include "ui/gfx/codec/png_codec.h"
#include "ui/gfx/image/image_skia.h"

namespace kestrune::skia_util {

namespace {

struct ScaleSuffix {
  std::string_view suffix;
  float scale;
};

// Tried in this order.
constexpr std::array<ScaleSuffix, 11> kScaleSuffixes = {{
    {"@2x", 2.0f},
    {"@3x", 3.0f},
    {"@1x", 1.0f},
    {"@4x", 4.0f},
    {"@5x", 5.0f},
    {"@1.25x", 1.25f},
    {"@1.33x", 1.33f},
    {"@1.4x", 1.4f},
    {"@1.5x", 1.5f},
    {"@1.8x", 1.8f},
    {"@2.5x", 2.5f},
}};

std::string NameWithoutExtension(const base::FilePath& path) {
  return path.BaseName().RemoveFinalExtension().AsUTF8Unsafe();
}

bool AddDecoded(gfx::ImageSkia* image, const gfx::ImageSkiaRep& rep) {
  if (rep.is_null())
    return false;
  image->AddRepresentation(rep);
  return true;
}

}  // namespace

size_t N32BitmapByteSize(int width, int height) {
  if (width <= 0 || height <= 0)
    return 0;
  // Widened before multiplying, so the int product cannot overflow. A width of 536870911 gives a
  // row of 2147483644 bytes and passes; one more gives 2^31 and is refused. With both factors
  // below 2^31 the 64-bit total cannot overflow either.
  const uint64_t row = static_cast<uint64_t>(width) * 4;
  if (row >= (uint64_t{1} << 31))
    return 0;
  return static_cast<size_t>(row * static_cast<uint64_t>(height));
}

float GetScaleFactorFromPath(const base::FilePath& path) {
  const std::string name = NameWithoutExtension(path);
  for (const ScaleSuffix& row : kScaleSuffixes) {
    if (base::EndsWith(name, row.suffix, base::CompareCase::INSENSITIVE_ASCII))
      return row.scale;
  }
  return 1.0f;
}

bool PopulateImageSkiaRepsFromPath(gfx::ImageSkia* image,
                                   const base::FilePath& path) {
  // A name that already carries a scale is loaded alone.
  if (base::MatchPattern(NameWithoutExtension(path), "*@*x"))
    return AddImageSkiaRepFromPath(image, path, GetScaleFactorFromPath(path));
  bool added = AddImageSkiaRepFromPath(image, path, 1.0);
  for (const ScaleSuffix& row : kScaleSuffixes) {
    const base::FilePath sibling =
        path.InsertBeforeExtensionASCII(std::string(row.suffix));
    // The path comes back empty when there is no name to insert into, as for "..". The |= below
    // still runs the load when an earlier one has succeeded.
    if (!sibling.empty())
      added |= AddImageSkiaRepFromPath(image, sibling, row.scale);
  }
  return added;
}

bool AddImageSkiaRepFromPath(gfx::ImageSkia* image,
                             const base::FilePath& path,
                             double scale_factor) {
  std::string contents;
  {
    // The permission to block covers the read alone; decoding happens after it has ended.
    base::ScopedAllowBlocking allow_blocking;
    if (!vyrk::ReadFileToString(path, &contents))
      return false;
  }
  const auto* data = reinterpret_cast<const uint8_t*>(contents.data());
  return AddImageSkiaRepFromPNG(image, data, contents.size(), scale_factor) ||
         AddImageSkiaRepFromJPEG(image, data, contents.size(), scale_factor);
}

bool AddImageSkiaRepFromPNG(gfx::ImageSkia* image,
                            const uint8_t* data,
                            size_t size,
                            double scale_factor) {
  return AddDecoded(image,
                    gfx::PNGCodec::Decode(base::span<const uint8_t>(data, size),
                                          static_cast<float>(scale_factor)));
}

bool AddImageSkiaRepFromJPEG(gfx::ImageSkia* image,
                             const uint8_t* data,
                             size_t size,
                             double scale_factor) {
  return AddDecoded(image, gfx::JPEGCodec::Decode(
                               base::span<const uint8_t>(data, size),
                               static_cast<float>(scale_factor)));
}

bool AddImageSkiaRepFromBuffer(gfx::ImageSkia* image,
                               const uint8_t* data,
                               size_t size,
                               int width,
                               int height,
                               double scale_factor) {
  if (AddImageSkiaRepFromPNG(image, data, size, scale_factor) ||
      AddImageSkiaRepFromJPEG(image, data, size, scale_factor)) {
    return true;
  }
  // A 2 x 3 image needs 2 * 4 * 3 = 24 bytes: 23 are refused, and of 30 the last 6 are ignored.
  // Zero also stands for unusable dimensions.
  const size_t required = N32BitmapByteSize(width, height);
  if (required == 0 || size < required)
    return false;
  gfx::ImageSkiaRep rep = gfx::ImageSkiaRep::CreateARGB32(
      width, height, static_cast<float>(scale_factor));
  if (rep.is_null())
    return false;
  uint8_t* pixels = rep.pixels();
  const size_t row = static_cast<size_t>(width) * 4;
  // Copied row by row because the surface's rows may be longer than width * 4, while the source
  // rows are packed.
  for (int y = 0; y < height; ++y)
    memcpy(pixels + y * static_cast<size_t>(rep.row_bytes()), data + y * row,
           row);
  // The pixels were written behind cairo's back, so it must be told that the surface changed.
  cairo_surface_mark_dirty(rep.surface());
  return AddDecoded(image, rep);
}

}  // namespace kestrune::skia_util
