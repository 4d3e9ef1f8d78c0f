#ifndef BLINK_RENDERER_PLATFORM_GRAPHICS_BLEND_MODES_H_
#define BLINK_RENDERER_PLATFORM_GRAPHICS_BLEND_MODES_H_

#include <cairo.h>

#include <string_view>

namespace blink {

// The cairo operator of a canvas composite operation ("source-over",
// "xor", "multiply", ...); false for a name canvases do not know.
bool CompositeOperatorFromName(std::string_view name, cairo_operator_t* op);

// The cairo operator of a CSS blend mode ("normal", "multiply", ...,
// "luminosity"); false for any other name, Porter-Duff ones included.
bool BlendOperatorFromName(std::string_view name, cairo_operator_t* op);

}  // namespace blink

#endif  // BLINK_RENDERER_PLATFORM_GRAPHICS_BLEND_MODES_H_
