/*
 * Finds the bounding box of the differences between two frames in two passes: whole rows are
 * compared from the top and from the bottom, then the rows between are scanned inwards from both
 * sides. Bytes past the width of a row are ignored.
 */
#include "content/renderer/frame_damage.h"

#include <string.h>

namespace content {

namespace {

uint32_t PixelAt(const uint8_t* row, int x) {
  uint32_t pixel;
  memcpy(&pixel, row + static_cast<size_t>(x) * 4, sizeof(pixel));
  return pixel;
}

}  // namespace

gfx::Rect ComputeFrameDamage(const uint8_t* before,
                             const uint8_t* after,
                             int width,
                             int height,
                             int stride) {
  if (width <= 0 || height <= 0) return gfx::Rect();
  const size_t row_bytes = static_cast<size_t>(width) * 4;
  auto row = [stride](const uint8_t* frame, int y) {
    return frame + static_cast<size_t>(y) * stride;
  };
  int top = 0;
  while (top < height && !memcmp(row(before, top), row(after, top), row_bytes))
    ++top;
  if (top == height) return gfx::Rect();
  int bottom = height - 1;
  // Row `top` is known to differ, so the search can stop there without comparing it.
  while (bottom > top &&
         !memcmp(row(before, bottom), row(after, bottom), row_bytes))
    --bottom;
  // Columns: each row only needs looking at outside what is known to
  // differ already.
  int left = width;
  int right = -1;
  for (int y = top; y <= bottom; ++y) {
    const uint8_t* a = row(before, y);
    const uint8_t* b = row(after, y);
    for (int x = 0; x < left; ++x) {
      if (PixelAt(a, x) != PixelAt(b, x)) {
        left = x;
        break;
      }
    }
    for (int x = width - 1; x > right; --x) {
      if (PixelAt(a, x) != PixelAt(b, x)) {
        right = x;
        break;
      }
    }
  }
  // Edges are inclusive, hence the + 1: changes at (6,1), (2,4), (10,4) and (6,7) give left 2,
  // right 10, top 1 and bottom 7, so a 9 by 7 rectangle at (2,1).
  return gfx::Rect(left, top, right - left + 1, bottom - top + 1);
}

}  // namespace content
