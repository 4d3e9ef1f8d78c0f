#ifndef UI_GFX_CSS_COLOR_PARSER_H_
#define UI_GFX_CSS_COLOR_PARSER_H_

#include <string_view>

#include "ui/gfx/sk_color.h"

namespace gfx {

// Parses a CSS colour string: "#rgb", "#rgba", "#rrggbb", "#rrggbbaa",
// rgb()/rgba() and hsl()/hsla() (comma- or space-separated, with an
// optional alpha as a number or percentage), the named colours and
// "transparent". Case-insensitive; surrounding white space is ignored.
// False, with *color untouched, for anything else.
bool ParseCssColorString(std::string_view text, SkColor* color);

}  // namespace gfx

#endif  // UI_GFX_CSS_COLOR_PARSER_H_
