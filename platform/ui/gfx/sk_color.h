/*
 * Packs and unpacks 32-bit colours in constexpr functions, so that colours can be compile-time
 * constants. SkColorSetARGB does the packing, and the opaque shorthand and the named colours are
 * built on it.
 */
#ifndef UI_GFX_SK_COLOR_H_
#define UI_GFX_SK_COLOR_H_

#include <stdint.h>

// 32-bit ARGB colour, not premultiplied: alpha in bits 24-31, red 16-23,
// green 8-15, blue 0-7.
using SkColor = uint32_t;
using SkAlpha = uint8_t;

constexpr SkAlpha SK_AlphaTRANSPARENT = 0x00;
constexpr SkAlpha SK_AlphaOPAQUE = 0xFF;

constexpr SkColor SkColorSetARGB(unsigned a,
                                 unsigned r,
                                 unsigned g,
                                 unsigned b) {
  // Only the low 8 bits of each channel count, so a value out of range wraps instead of clamping:
  // 256 becomes 0. The channels 0xFF, 0x12, 0x34, 0x56 give 0xFF123456.
  return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) |
         (b & 0xFF);
}
constexpr SkColor SkColorSetRGB(unsigned r, unsigned g, unsigned b) {
  return SkColorSetARGB(0xFF, r, g, b);
}
constexpr unsigned SkColorGetA(SkColor color) {
  return (color >> 24) & 0xFF;
}
constexpr unsigned SkColorGetR(SkColor color) {
  return (color >> 16) & 0xFF;
}
constexpr unsigned SkColorGetG(SkColor color) {
  return (color >> 8) & 0xFF;
}
constexpr unsigned SkColorGetB(SkColor color) {
  return color & 0xFF;
}
constexpr SkColor SkColorSetA(SkColor color, unsigned a) {
  // Replaces the alpha without scaling the other channels: 0xFF123456 with alpha 0x80 becomes
  // 0x80123456.
  return (color & 0x00FFFFFF) | ((a & 0xFF) << 24);
}

constexpr SkColor SK_ColorTRANSPARENT = SkColorSetARGB(0, 0, 0, 0);
constexpr SkColor SK_ColorBLACK = SkColorSetARGB(0xFF, 0, 0, 0);
constexpr SkColor SK_ColorWHITE = SkColorSetARGB(0xFF, 0xFF, 0xFF, 0xFF);
constexpr SkColor SK_ColorRED = SkColorSetARGB(0xFF, 0xFF, 0, 0);
constexpr SkColor SK_ColorGREEN = SkColorSetARGB(0xFF, 0, 0xFF, 0);
constexpr SkColor SK_ColorBLUE = SkColorSetARGB(0xFF, 0, 0, 0xFF);

#endif  // UI_GFX_SK_COLOR_H_
