/*
 * Maps blend and composite names to cairo operators through one constant table. The canvas lookup
 * accepts every row, while the CSS lookup accepts just the rows flagged as blend modes, plus
 * "normal". Both scan linearly, match names exactly, case included, and write the output only on
 * success.
 */
#include "blink/renderer/platform/graphics/blend_modes.h"

namespace blink {

namespace {

struct Mode {
  std::string_view name;
  cairo_operator_t op;
  bool blend;  // a CSS blend mode as well as a canvas operation
};

// The flag alone separates similar names: "lighten" resolves in both lookups, but "lighter" is
// false here and so resolves for canvas only.
constexpr Mode kModes[] = {
    {"source-over", CAIRO_OPERATOR_OVER, false},
    {"source-in", CAIRO_OPERATOR_IN, false},
    {"source-out", CAIRO_OPERATOR_OUT, false},
    {"source-atop", CAIRO_OPERATOR_ATOP, false},
    {"destination-over", CAIRO_OPERATOR_DEST_OVER, false},
    {"destination-in", CAIRO_OPERATOR_DEST_IN, false},
    {"destination-out", CAIRO_OPERATOR_DEST_OUT, false},
    {"destination-atop", CAIRO_OPERATOR_DEST_ATOP, false},
    {"lighter", CAIRO_OPERATOR_ADD, false},
    {"copy", CAIRO_OPERATOR_SOURCE, false},
    {"xor", CAIRO_OPERATOR_XOR, false},
    {"multiply", CAIRO_OPERATOR_MULTIPLY, true},
    {"screen", CAIRO_OPERATOR_SCREEN, true},
    {"overlay", CAIRO_OPERATOR_OVERLAY, true},
    {"darken", CAIRO_OPERATOR_DARKEN, true},
    {"lighten", CAIRO_OPERATOR_LIGHTEN, true},
    {"color-dodge", CAIRO_OPERATOR_COLOR_DODGE, true},
    {"color-burn", CAIRO_OPERATOR_COLOR_BURN, true},
    {"hard-light", CAIRO_OPERATOR_HARD_LIGHT, true},
    {"soft-light", CAIRO_OPERATOR_SOFT_LIGHT, true},
    {"difference", CAIRO_OPERATOR_DIFFERENCE, true},
    {"exclusion", CAIRO_OPERATOR_EXCLUSION, true},
    {"hue", CAIRO_OPERATOR_HSL_HUE, true},
    {"saturation", CAIRO_OPERATOR_HSL_SATURATION, true},
    {"color", CAIRO_OPERATOR_HSL_COLOR, true},
    {"luminosity", CAIRO_OPERATOR_HSL_LUMINOSITY, true},
};

}  // namespace

bool CompositeOperatorFromName(std::string_view name, cairo_operator_t* op) {
  for (const Mode& mode : kModes) {
    if (mode.name == name) {
      *op = mode.op;
      return true;
    }
  }
  return false;
}

bool BlendOperatorFromName(std::string_view name, cairo_operator_t* op) {
  // "normal" has no row, so that the canvas lookup rejects it; it gives the same operator as
  // "source-over".
  if (name == "normal") {
    *op = CAIRO_OPERATOR_OVER;
    return true;
  }
  for (const Mode& mode : kModes) {
    // A name such as "xor" matches a row but fails the flag, so the scan runs out and returns
    // false.
    if (mode.blend && mode.name == name) {
      *op = mode.op;
      return true;
    }
  }
  return false;
}

}  // namespace blink
