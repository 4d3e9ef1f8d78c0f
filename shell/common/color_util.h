#ifndef SHELL_COMMON_COLOR_UTIL_H_
#define SHELL_COMMON_COLOR_UTIL_H_

#include <string>
#include <string_view>

#include "ui/gfx/sk_color.h"

namespace kestrune {

// A CSS colour string. "#ARGB" and "#AARRGGBB" (alpha first, as the
// framework's API takes them) are read as such; everything else is CSS.
// Opaque white when the text is no colour.
SkColor ParseCSSColor(std::string_view text);

// "#RRGGBB", upper-case, alpha dropped.
std::string ToRGBHex(SkColor color);
// "RRGGBBAA", upper-case, with a leading "#" when `include_hash`.
std::string ToRGBAHex(SkColor color, bool include_hash = true);

}  // namespace kestrune

#endif  // SHELL_COMMON_COLOR_UTIL_H_
