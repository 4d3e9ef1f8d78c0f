#ifndef BLINK_RENDERER_CORE_ANIMATION_INTERPOLATION_H_
#define BLINK_RENDERER_CORE_ANIMATION_INTERPOLATION_H_

#include <string>

namespace blink {

// What resolving a value needs: the sizes relative lengths stand for.
struct InterpolationContext {
  double font_size = 16;
  double root_font_size = 16;
};

// The value of `property` a fraction `t` of the way from `from` to `to`
// (both CSS text, `t` may leave 0..1 with overshooting easings): lengths,
// percentages, numbers and angles component by component, colours in
// premultiplied sRGB, transform lists function by function when they
// match and through their matrices otherwise, visibility visible while
// either end is; what cannot be interpolated swaps halfway.
std::string InterpolateCssValue(const std::string& property,
                                const std::string& from, const std::string& to,
                                double t, const InterpolationContext& context);

// Whether the value of `property` changes what is painted only, never
// the size or place of any box.
bool IsPaintOnlyProperty(const std::string& property);
// Whether only painting reads the value of `property` (styling the
// element computes nothing from it).
bool IsReadAtPaint(const std::string& property);
// Whether children take the value of `property` from their parent.
bool IsInheritedProperty(const std::string& property);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_ANIMATION_INTERPOLATION_H_
