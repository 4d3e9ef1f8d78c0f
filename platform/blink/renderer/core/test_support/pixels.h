#ifndef BLINK_RENDERER_CORE_TEST_SUPPORT_PIXELS_H_
#define BLINK_RENDERER_CORE_TEST_SUPPORT_PIXELS_H_

#include <cairo.h>

#include <cstdint>

namespace blink {

// The pixel at (x, y) of an image surface as 0xRRGGBB.
uint32_t PixelAt(cairo_surface_t* surface, int x, int y);

// Pixels where two paintings of the same size differ in some channel by
// more than anti-aliasing does (`tolerance` of 255).
int DifferingPixels(cairo_surface_t* a, cairo_surface_t* b, int tolerance = 40);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_TEST_SUPPORT_PIXELS_H_
