#ifndef BLINK_RENDERER_PLATFORM_GRAPHICS_BLUR_H_
#define BLINK_RENDERER_PLATFORM_GRAPHICS_BLUR_H_

#include <cairo.h>

namespace blink {

// Blurs an A8 or ARGB32 image surface in place, close to a Gaussian of
// standard deviation `sigma` device pixels: three box passes each way whose
// widths give the Gaussian's variance. Pixels past the edges count as
// `outside` in every channel (255 blurs an inset shadow's surround in).
// Other formats are left as they are.
void BlurImageSurface(cairo_surface_t* surface, double sigma, int outside = 0);

// The same on raw pixels of `channels` bytes each (1 or 4).
void BlurPixels(unsigned char* data, int width, int height, int stride,
                int channels, double sigma, int outside = 0);

}  // namespace blink

#endif  // BLINK_RENDERER_PLATFORM_GRAPHICS_BLUR_H_
