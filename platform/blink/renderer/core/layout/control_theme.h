#ifndef BLINK_RENDERER_CORE_LAYOUT_CONTROL_THEME_H_
#define BLINK_RENDERER_CORE_LAYOUT_CONTROL_THEME_H_

#include <cairo.h>

namespace blink {

// The pieces of form controls the desktop's theme draws.
enum class ThemePart {
  kButton,
  kEntry,
  kCheck,
  kRadio,
  kComboButton,  // a closed select
  kScaleTrough,
  kScaleHighlight,  // the part of a range's trough before the thumb
  kScaleSlider,
  kProgressTrough,
  kProgressBar,
  kLevelTrough,  // a meter
  kLevelGood,
  kLevelFair,
  kLevelBad,
  kSpinButton,  // one of a number field's step buttons
  kMenu,        // an open select's list
  kMenuItem,
};

struct ThemeState {
  bool disabled = false;
  bool focused = false;
  bool hovered = false;
  bool pressed = false;
  bool checked = false;
  bool indeterminate = false;
  // A menu item under the pointer or the keys.
  bool selected = false;
  // The page's accent-color (0xRRGGBB), which checks, radios, ranges and
  // progress bars take instead of the theme's.
  bool has_accent = false;
  unsigned accent = 0;
};

struct ThemeColor {
  double r = 0, g = 0, b = 0, a = 1;
};

// Draws control parts as the desktop's GTK theme draws its own widgets
// (style contexts for the widgets' CSS nodes, rendered with gtk_render_*).
// The theme is loaded on the first control painted, so pages without
// controls never load it; where GTK cannot start (no display) the parts
// are drawn in a plain look of our own.
class ControlTheme {
 public:
  // Whether the desktop's theme is in use (it is loaded by this call
  // the first time).
  static bool UsesDesktopTheme();

  static void Paint(cairo_t* cr, ThemePart part, double x, double y,
                    double w, double h, const ThemeState& state);
  // The colour of text and glyphs (arrows) drawn on a part.
  static ThemeColor Foreground(ThemePart part, const ThemeState& state);
  // A down arrow centred in the rectangle, as a closed select shows it.
  static void PaintArrow(cairo_t* cr, double x, double y, double w, double h,
                         bool up, const ThemeColor& color);
  // The theme's size for a range's thumb.
  static int SliderSize();
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_CONTROL_THEME_H_
