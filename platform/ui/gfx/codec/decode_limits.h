#ifndef UI_GFX_CODEC_DECODE_LIMITS_H_
#define UI_GFX_CODEC_DECODE_LIMITS_H_

#include <stddef.h>
#include <stdint.h>

namespace gfx {

// What a decoder accepts before it takes any pixel memory. An image file
// states its size up front; neither a truncated file nor one whose header
// lies may make us allocate what it claims.

// cairo's image surfaces hold at most this many pixels per side.
inline constexpr int kMaxDecodedSide = 32767;
// 16384 x 16384: a 1 GiB bitmap.
inline constexpr uint64_t kMaxDecodedPixels = uint64_t{1} << 28;

// Whether a `width` x `height` image fits the limits above.
inline bool DecodedSizeIsAcceptable(uint64_t width, uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxDecodedSide &&
         height <= kMaxDecodedSide && width * height <= kMaxDecodedPixels;
}

// Whether `encoded_bytes` of input can hold `raw_bytes` of image data at
// all, for a coder that cannot pack more than `max_ratio` bytes into one.
// A small allowance keeps tiny images of one colour acceptable.
inline bool EncodedSizeCanHold(uint64_t raw_bytes,
                               size_t encoded_bytes,
                               uint64_t max_ratio) {
  constexpr uint64_t kAllowance = 64 * 1024;
  return raw_bytes <= static_cast<uint64_t>(encoded_bytes) * max_ratio +
                          kAllowance;
}

}  // namespace gfx

#endif  // UI_GFX_CODEC_DECODE_LIMITS_H_
