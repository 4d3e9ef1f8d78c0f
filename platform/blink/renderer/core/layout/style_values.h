#ifndef BLINK_RENDERER_CORE_LAYOUT_STYLE_VALUES_H_
#define BLINK_RENDERER_CORE_LAYOUT_STYLE_VALUES_H_

// Lengths the layout engine cannot hold: calc(), min(), max() and clamp()
// over any mix of units, and the units it does not know (ch, and ex,
// which it reads as pixels). They are resolved by us, at layout time,
// once the base of their percentages is known.

#include <optional>
#include <string>
#include <string_view>

#include <litehtml/litehtml.h>

namespace blink {

// What the units of a length are relative to, in CSS pixels.
struct LengthBases {
  // Percentages resolve against this; < 0 when they cannot.
  double percent = -1;
  double font_size = 16;       // em
  double root_font_size = 16;  // rem
  double viewport_width = 0;   // vw, vmin, vmax
  double viewport_height = 0;  // vh
  double ch = 8;               // the advance of "0"
  double ex = 8;               // the x-height
};

// Whether `value` needs us: a math function or a unit the engine misreads.
bool NeedsLengthResolution(std::string_view value);

// The length `value` stands for in pixels; nullopt for what is not one
// (keywords, bad syntax, division by zero, percentages without a base).
// A bare number is a length only when `numbers_scale` > 0 (line-height
// multiplies the font size so).
std::optional<double> ResolveLength(std::string_view value,
                                    const LengthBases& bases,
                                    double numbers_scale = 0);

// The bases of `el`'s own lengths (`percent` still to be set); `for_font`
// gives those of its font-size (the parent's font).
LengthBases LengthBasesOf(const litehtml::element& el, bool for_font = false);

// The longhands of a margin, padding or inset shorthand whose values hold
// math functions (which the engine's own splitting of the shorthand
// would cut apart), as declarations without the last ';'.
bool ExpandMathShorthand(const std::string& property, std::string_view value,
                         std::string* longhands);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_STYLE_VALUES_H_
