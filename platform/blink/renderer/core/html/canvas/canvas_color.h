#ifndef BLINK_RENDERER_CORE_HTML_CANVAS_CANVAS_COLOR_H_
#define BLINK_RENDERER_CORE_HTML_CANVAS_CANVAS_COLOR_H_

#include <cstdint>
#include <string>

namespace blink {

// A colour as a canvas keeps it: 8 bits per channel, not premultiplied.
struct CanvasColor {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 255;
  bool operator==(const CanvasColor& o) const {
    return r == o.r && g == o.g && b == o.b && a == o.a;
  }
};

// Parses a CSS colour: named colours, transparent, currentcolor (black
// here: a canvas has no inherited colour of its own), #rgb, #rgba,
// #rrggbb, #rrggbbaa, rgb()/rgba() and hsl()/hsla() in comma and space
// syntax. False, leaving `out` alone, when `text` is none of them.
bool ParseCanvasColor(const std::string& text, CanvasColor* out);

// "#rrggbb" for opaque colours, else "rgba(r, g, b, a)".
std::string SerializeCanvasColor(const CanvasColor& color);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_HTML_CANVAS_CANVAS_COLOR_H_
