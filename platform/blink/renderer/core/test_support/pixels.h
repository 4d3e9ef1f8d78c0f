#ifndef BLINK_RENDERER_CORE_TEST_SUPPORT_PIXELS_H_
#define BLINK_RENDERER_CORE_TEST_SUPPORT_PIXELS_H_

#include <cairo.h>

#include <cstdint>
#include <vector>

namespace blink {

// The pixel at (x, y) of an image surface as 0xRRGGBB.
uint32_t PixelAt(cairo_surface_t* surface, int x, int y);

// Pixels where two paintings of the same size differ in some channel by
// more than anti-aliasing does (`tolerance` of 255).
int DifferingPixels(cairo_surface_t* a, cairo_surface_t* b, int tolerance = 40);

// A painting's pixels as 0xRRGGBB, row after row.
std::vector<uint32_t> PixelsOf(cairo_surface_t* surface);
// Pixels where two such lists differ by more than `tolerance` summed over
// the channels.
int DifferingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                    int tolerance = 24);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_TEST_SUPPORT_PIXELS_H_
