/*
 * Converts between colour text and SkColor. Parsing reorders the framework's alpha-first hex forms
 * and leaves everything else to gfx's CSS parser, while the output functions print each channel as
 * two hex digits.
 */
#include "shell/common/color_util.h"

#include "base/strings/string_util.h"
#include "base/strings/stringprintf.h"
#include "ui/gfx/css_color_parser.h"

namespace kestrune {

namespace {

// `digits` does not count the "#", so "#8F00" matches 4.
bool IsHexColor(std::string_view text, size_t digits) {
  if (text.size() != digits + 1 || text[0] != '#')
    return false;
  for (char c : text.substr(1)) {
    if (!base::IsHexDigit(c))
      return false;
  }
  return true;
}

}  // namespace

SkColor ParseCSSColor(std::string_view text) {
  // "#80FF0000" becomes "#FF000080" and "#8F00" becomes "#F008"; "#RGB" and "#RRGGBB" carry no
  // alpha and pass through unchanged.
  std::string css(text);
  // Move the leading alpha digit(s) to the end: CSS wants alpha last.
  if (IsHexColor(text, 4))
    css = std::string("#") + css.substr(2) + css[1];
  else if (IsHexColor(text, 8))
    css = std::string("#") + css.substr(3) + css.substr(1, 2);
  SkColor color = SK_ColorWHITE;
  if (!gfx::ParseCssColorString(css, &color))
    return SK_ColorWHITE;
  return color;
}

std::string ToRGBHex(SkColor color) {
  return base::StringPrintf("#%02X%02X%02X", SkColorGetR(color),
                            SkColorGetG(color), SkColorGetB(color));
}

std::string ToRGBAHex(SkColor color, bool include_hash) {
  std::string hex = base::StringPrintf("%02X%02X%02X%02X", SkColorGetR(color),
                                       SkColorGetG(color), SkColorGetB(color),
                                       SkColorGetA(color));
  return include_hash ? "#" + hex : hex;
}

}  // namespace kestrune
