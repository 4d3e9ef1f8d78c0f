#ifndef CONTENT_RENDERER_FRAME_DAMAGE_H_
#define CONTENT_RENDERER_FRAME_DAMAGE_H_

#include <stdint.h>

#include "ui/gfx/geometry/rect.h"

namespace content {

// The smallest rectangle holding every pixel that differs between two
// frames of the same geometry (32-bit pixels, `stride` bytes a row); empty
// when they are the same.
gfx::Rect ComputeFrameDamage(const uint8_t* before,
                             const uint8_t* after,
                             int width,
                             int height,
                             int stride);

}  // namespace content

#endif  // CONTENT_RENDERER_FRAME_DAMAGE_H_
