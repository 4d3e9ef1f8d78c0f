/*
 * Reads pixels out of cairo image surfaces and counts how many differ between two paintings. The
 * two ways of comparing apply `tolerance` differently: the surface version tests each colour
 * channel by itself, while the list version tests the sum over the three channels.
 */
#include "blink/renderer/core/test_support/pixels.h"

#include <cstdlib>

namespace blink {

uint32_t PixelAt(cairo_surface_t* surface, int x, int y) {
  // The stride is in bytes and may exceed the width times four, so the row is found in bytes
  // before indexing whole 32-bit pixels. The surface must therefore have a 32-bit format.
  const unsigned char* row = cairo_image_surface_get_data(surface) +
                             y * cairo_image_surface_get_stride(surface);
  return reinterpret_cast<const uint32_t*>(row)[x] & 0xffffffu;
}

int DifferingPixels(cairo_surface_t* a, cairo_surface_t* b, int tolerance) {
  // The size comes from `a` alone, so `b` must be at least as large.
  int width = cairo_image_surface_get_width(a);
  int height = cairo_image_surface_get_height(a);
  int n = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint32_t p = PixelAt(a, x, y), q = PixelAt(b, x, y);
      for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(static_cast<int>((p >> shift) & 0xff) -
                     static_cast<int>((q >> shift) & 0xff)) > tolerance) {
          ++n;
          // One channel over the limit is enough; stopping here counts the pixel once.
          break;
        }
      }
    }
  }
  return n;
}

std::vector<uint32_t> PixelsOf(cairo_surface_t* surface) {
  // Cairo requires pending drawing to be flushed before the data is read directly.
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  std::vector<uint32_t> pixels;
  pixels.reserve(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels.push_back(PixelAt(surface, x, y));
  }
  return pixels;
}

int DifferingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                    int tolerance) {
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const uint32_t p = a[i], q = b[i];
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8)
      d += std::abs(static_cast<int>((p >> shift) & 0xff) -
                    static_cast<int>((q >> shift) & 0xff));
    // Channel differences of 10, 10 and 5 add up to 25 and count at a tolerance of 24.
    if (d > tolerance) ++n;
  }
  return n;
}

}  // namespace blink
