#include "blink/renderer/platform/graphics/blur.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace blink {

namespace {

// One box pass of `radius` over `lines` lines of `length` pixels, a pixel
// `step` bytes after the one before it and a line `line_step` bytes after
// the one before it.
void BoxPass(unsigned char* data, int length, int lines, ptrdiff_t step,
             ptrdiff_t line_step, int channels, int radius, int outside,
             std::vector<int>* sums) {
  if (radius <= 0) return;
  const int size = 2 * radius + 1;
  sums->resize(static_cast<size_t>(length));
  for (int line = 0; line < lines; ++line) {
    for (int c = 0; c < channels; ++c) {
      unsigned char* p = data + line * line_step + c;
      auto at = [&](int i) {
        return i < 0 || i >= length ? outside : p[i * step];
      };
      int sum = 0;
      for (int i = -radius; i <= radius; ++i) sum += at(i);
      for (int i = 0; i < length; ++i) {
        (*sums)[i] = sum;
        sum += at(i + radius + 1) - at(i - radius);
      }
      for (int i = 0; i < length; ++i)
        p[i * step] = static_cast<unsigned char>(((*sums)[i] + size / 2) / size);
    }
  }
}

}  // namespace

void BlurPixels(unsigned char* data, int width, int height, int stride,
                int channels, double sigma, int outside) {
  if (!(sigma > 0) || width <= 0 || height <= 0) return;
  // Past the surface's size more blur changes nothing visible, and an
  // unbounded sigma would overflow the box widths.
  sigma = std::min(sigma, 2.0 * std::max(width, height) + 1);
  // Box widths whose three passes have the Gaussian's variance.
  double ideal = std::sqrt(4 * sigma * sigma + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  int upper = lower + 2;
  double m = (12 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9) /
             (-4.0 * lower - 4);
  int small_passes = static_cast<int>(std::lround(m));
  std::vector<int> sums;
  for (int pass = 0; pass < 3; ++pass) {
    int radius = ((pass < small_passes ? lower : upper) - 1) / 2;
    BoxPass(data, width, height, channels, stride, channels, radius, outside,
            &sums);
    BoxPass(data, height, width, stride, channels, channels, radius, outside,
            &sums);
  }
}

void BlurImageSurface(cairo_surface_t* surface, double sigma, int outside) {
  if (!(sigma > 0)) return;
  cairo_format_t format = cairo_image_surface_get_format(surface);
  int channels = format == CAIRO_FORMAT_A8       ? 1
                 : format == CAIRO_FORMAT_ARGB32 ? 4
                                                 : 0;
  if (!channels) return;
  cairo_surface_flush(surface);
  BlurPixels(cairo_image_surface_get_data(surface),
             cairo_image_surface_get_width(surface),
             cairo_image_surface_get_height(surface),
             cairo_image_surface_get_stride(surface), channels, sigma, outside);
  cairo_surface_mark_dirty(surface);
}

}  // namespace blink
