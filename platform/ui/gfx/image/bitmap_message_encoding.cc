/*
 * Writes a 32-bit-per-pixel bitmap as a message and reads one back. The layout is a bitmap struct,
 * an image info struct and a byte array of tightly packed rows, linked by pointers that count from
 * their own position. Encoding lays the three out one after another; decoding follows the pointers
 * wherever they lead, so it checks offsets, sizes and counts before allocating the image. Failure
 * gives nullopt when encoding and an empty ImageSkiaRep when decoding.
 */
#include "ui/gfx/image/bitmap_message_encoding.h"

#include <string.h>

#include <limits>

namespace gfx {

namespace {

// An 8-byte header and two 8-byte pointers, at 8 (image info) and 16 (pixel array).
constexpr uint32_t kBitmapStructSize = 24;
// Header, then alpha type at 8, width at 12, height at 16, padding, and two optional array
// pointers at 24 and 32.
constexpr uint32_t kImageInfoStructSize = 40;
// The array's size in bytes, this header included, then its element count.
constexpr uint32_t kArrayHeaderSize = 8;
// Largest bitmap side accepted from a message; keeps width × height × 4
// far inside size_t and cairo's limits.
constexpr uint32_t kMaxDimension = 1 << 15;

// Rounds up to a multiple of 8: 76 becomes 80 and 80 stays 80.
size_t Align8(size_t n) {
  return (n + 7) & ~static_cast<size_t>(7);
}

// Does no bounds check; the caller must have sized `out` beforehand.
void PutU32(std::vector<uint8_t>* out, size_t offset, uint32_t value) {
  memcpy(out->data() + offset, &value, sizeof(value));
}

void PutU64(std::vector<uint8_t>* out, size_t offset, uint64_t value) {
  memcpy(out->data() + offset, &value, sizeof(value));
}

// Bounds-checked little reader over an unaligned byte run.
class Reader {
 public:
  explicit Reader(base::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool U32(size_t offset, uint32_t* out) const {
    // The offset is compared first so that the subtraction cannot wrap below zero.
    if (offset > bytes_.size() || bytes_.size() - offset < sizeof(*out))
      return false;
    memcpy(out, bytes_.data() + offset, sizeof(*out));
    return true;
  }
  bool U64(size_t offset, uint64_t* out) const {
    if (offset > bytes_.size() || bytes_.size() - offset < sizeof(*out))
      return false;
    memcpy(out, bytes_.data() + offset, sizeof(*out));
    return true;
  }
  // Follows the relative pointer stored at `offset`. A null pointer gives
  // *target = 0 and `*is_null`; a pointer outside the run or not 8-aligned
  // fails.
  bool Pointer(size_t offset, size_t* target, bool* is_null) const {
    uint64_t relative = 0;
    if (!U64(offset, &relative))
      return false;
    *is_null = relative == 0;
    if (*is_null) {
      *target = 0;
      return true;
    }
    // Limiting `relative` by itself first keeps the sum from wrapping. Only the distance is tested
    // for alignment, which is enough because the pointer fields read here sit at multiples of 8. A
    // target right at the end passes, and the next read there fails.
    if (relative % 8 != 0 || relative > bytes_.size() ||
        offset + relative > bytes_.size()) {
      return false;
    }
    *target = offset + static_cast<size_t>(relative);
    return true;
  }
  size_t size() const { return bytes_.size(); }
  const uint8_t* data() const { return bytes_.data(); }

 private:
  base::span<const uint8_t> bytes_;
};

// A struct header {size, version} at `offset` whose size is at least
// `min_size` and that fits in the run.
bool CheckStructHeader(const Reader& reader, size_t offset, uint32_t min_size) {
  uint32_t size = 0;
  uint32_t version = 0;
  if (!reader.U32(offset, &size) || !reader.U32(offset + 4, &version))
    return false;
  // A larger struct is accepted, and its extra bytes and the version are ignored.
  return size >= min_size && size % 8 == 0 && offset + size <= reader.size();
}

// An optional float array of exactly `count` elements.
bool CheckOptionalFloatArray(const Reader& reader,
                             size_t pointer_offset,
                             uint32_t count) {
  size_t target = 0;
  bool is_null = false;
  if (!reader.Pointer(pointer_offset, &target, &is_null))
    return false;
  if (is_null)
    return true;
  uint32_t byte_size = 0;
  uint32_t elements = 0;
  if (!reader.U32(target, &byte_size) || !reader.U32(target + 4, &elements))
    return false;
  // For 7 elements the array must state 8 + 28 = 36 bytes. The float values themselves are not
  // examined.
  return elements == count && byte_size == kArrayHeaderSize + 4 * count &&
         target + byte_size <= reader.size();
}

}  // namespace

std::optional<std::vector<uint8_t>> EncodeN32Bitmap(const ImageSkiaRep& rep) {
  if (rep.is_null() || !rep.IsN32())
    return std::nullopt;
  const uint32_t width = static_cast<uint32_t>(rep.pixel_width());
  const uint32_t height = static_cast<uint32_t>(rep.pixel_height());
  const size_t row = static_cast<size_t>(width) * 4;
  const size_t pixel_bytes = row * height;
  // The array header stores its total size, with its own 8 bytes, in 32 bits.
  if (pixel_bytes > std::numeric_limits<uint32_t>::max() - kArrayHeaderSize)
    return std::nullopt;

  const size_t info_offset = kBitmapStructSize;
  const size_t array_offset = info_offset + kImageInfoStructSize;
  // A 1x1 bitmap takes 24 + 40 + 8 + 4 = 76 bytes, padded to 80.
  std::vector<uint8_t> out(
      Align8(array_offset + kArrayHeaderSize + pixel_bytes), 0);

  PutU32(&out, 0, kBitmapStructSize);
  PutU32(&out, 4, 0);
  // Distances count from the pointer field itself: 24 - 8 = 16 here and 64 - 16 = 48 for the
  // array.
  PutU64(&out, 8, info_offset - 8);
  PutU64(&out, 16, array_offset - 16);

  PutU32(&out, info_offset, kImageInfoStructSize);
  PutU32(&out, info_offset + 4, 0);
  PutU32(&out, info_offset + 8,
         static_cast<uint32_t>(EncodedAlphaType::kPremul));
  PutU32(&out, info_offset + 12, width);
  PutU32(&out, info_offset + 16, height);
  // Padding and the two optional colour-space arrays stay zero (null).

  PutU32(&out, array_offset,
         static_cast<uint32_t>(kArrayHeaderSize + pixel_bytes));
  // Elements are single bytes, so the count equals the pixel bytes; the padding at the end is in
  // neither number.
  PutU32(&out, array_offset + 4, static_cast<uint32_t>(pixel_bytes));
  const uint8_t* pixels = rep.pixels();
  const int stride = rep.row_bytes();
  uint8_t* dest = out.data() + array_offset + kArrayHeaderSize;
  // Copied row by row because the stride may be larger than a row, while the message has no gaps.
  for (uint32_t y = 0; y < height; ++y)
    memcpy(dest + y * row, pixels + static_cast<size_t>(y) * stride, row);
  return out;
}

ImageSkiaRep DecodeN32Bitmap(base::span<const uint8_t> bytes, float scale) {
  Reader reader(bytes);
  if (!CheckStructHeader(reader, 0, kBitmapStructSize))
    return ImageSkiaRep();

  size_t info_offset = 0;
  size_t array_offset = 0;
  bool is_null = false;
  // Both pointers are required, so null is refused here although Pointer() accepts it.
  if (!reader.Pointer(8, &info_offset, &is_null) || is_null)
    return ImageSkiaRep();
  if (!reader.Pointer(16, &array_offset, &is_null) || is_null)
    return ImageSkiaRep();
  if (!CheckStructHeader(reader, info_offset, kImageInfoStructSize))
    return ImageSkiaRep();

  uint32_t alpha_type = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  if (!reader.U32(info_offset + 8, &alpha_type) ||
      !reader.U32(info_offset + 12, &width) ||
      !reader.U32(info_offset + 16, &height)) {
    return ImageSkiaRep();
  }
  // Both pointer fields lie inside the 40 bytes checked above. The arrays must be well formed, but
  // their contents have no effect on the result.
  if (!CheckOptionalFloatArray(reader, info_offset + 24, 7) ||
      !CheckOptionalFloatArray(reader, info_offset + 32, 9)) {
    return ImageSkiaRep();
  }
  if (alpha_type < static_cast<uint32_t>(EncodedAlphaType::kOpaque) ||
      alpha_type > static_cast<uint32_t>(EncodedAlphaType::kUnpremul)) {
    return ImageSkiaRep();
  }
  // Runs before the sides are multiplied and cast to int below, since both steps rely on the
  // limit.
  if (width == 0 || height == 0 || width > kMaxDimension ||
      height > kMaxDimension) {
    return ImageSkiaRep();
  }

  uint32_t array_bytes = 0;
  uint32_t count = 0;
  if (!reader.U32(array_offset, &array_bytes) ||
      !reader.U32(array_offset + 4, &count)) {
    return ImageSkiaRep();
  }
  const size_t row = static_cast<size_t>(width) * 4;
  const size_t expected = row * height;
  // Dimensions, element count and stated size must agree: 2x3 pixels need a count of 24 and a size
  // of 32. The copy below reads exactly this many bytes.
  if (count != expected || array_bytes != kArrayHeaderSize + expected ||
      array_offset + array_bytes > reader.size()) {
    return ImageSkiaRep();
  }

  ImageSkiaRep rep = ImageSkiaRep::CreateARGB32(
      static_cast<int>(width), static_cast<int>(height), scale);
  if (rep.is_null())
    return rep;
  const uint8_t* source = reader.data() + array_offset + kArrayHeaderSize;
  uint8_t* pixels = rep.pixels();
  const int stride = rep.row_bytes();
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* dest = pixels + static_cast<size_t>(y) * stride;
    memcpy(dest, source + y * row, row);
    // Only unpremultiplied pixels are converted; the other alpha types are copied as they came.
    if (alpha_type == static_cast<uint32_t>(EncodedAlphaType::kUnpremul)) {
      for (uint32_t x = 0; x < width; ++x) {
        uint32_t pixel = 0;
        memcpy(&pixel, dest + x * 4, 4);
        uint32_t a = pixel >> 24;
        // Multiplies by alpha with rounding to nearest: 200 at alpha 128 is (25600 + 127) / 255 =
        // 100. Alpha 255 leaves the channel unchanged, and no result exceeds alpha.
        auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
        pixel = (a << 24) | (mul((pixel >> 16) & 0xFF) << 16) |
                (mul((pixel >> 8) & 0xFF) << 8) | mul(pixel & 0xFF);
        memcpy(dest + x * 4, &pixel, 4);
      }
    }
  }
  // The pixels were written behind cairo's back, so it must be told before the surface is drawn
  // from.
  cairo_surface_mark_dirty(rep.surface());
  return rep;
}

}  // namespace gfx
