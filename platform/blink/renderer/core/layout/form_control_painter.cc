/*
 * Draws form controls from a ControlPaintInfo, choosing the drawing by kind and leaving the native
 * pieces to ControlTheme. PaintFormControl is the entry point: check marks, sliders, bars and file
 * inputs are finished in its first switch, while the other kinds get a themed box if they have the
 * native look and then their label, buttons or swatch on top. Numbers come from the element's
 * attributes or the control's current value, and are brought into range before any geometry is
 * computed from them. The range, track and step button helpers outside the anonymous namespace
 * give the same figures the painting uses.
 */
#include "blink/renderer/core/layout/form_control_painter.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

#include "blink/renderer/core/layout/file_input_painter.h"
#include "blink/renderer/core/layout/page_container.h"

namespace blink {

namespace {

// A number attribute of `el`, or `fallback` when absent or not a number.
double NumberAttr(const litehtml::element& el, const char* name,
                  double fallback) {
  const char* text = el.get_attr(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  // g_ascii_strtod: the same in every locale.
  double v = g_ascii_strtod(text, &end);
  while (end && g_ascii_isspace(*end)) ++end;
  // Only white space may follow the number: "12 " gives 12, "12px" the fallback. Infinities and
  // NaN are refused too, as callers divide by and clamp with the result.
  if (end == text || (end && *end) || !std::isfinite(v)) return fallback;
  return v;
}

// For a control's current value rather than an attribute; here even a trailing space gives the
// fallback.
double NumberText(const std::string& text, double fallback) {
  if (text.empty()) return fallback;
  char* end = nullptr;
  double v = g_ascii_strtod(text.c_str(), &end);
  if (end == text.c_str() || *end || !std::isfinite(v)) return fallback;
  return v;
}

// Also picks the colour of a disabled label, so box and text come from the same theme part.
ThemePart BoxPart(ControlKind kind) {
  switch (kind) {
    case ControlKind::kTextField:
    case ControlKind::kPassword:
    case ControlKind::kNumber:
    case ControlKind::kTextArea:
    case ControlKind::kListBox:
      return ThemePart::kEntry;
    case ControlKind::kSelect:
      return ThemePart::kComboButton;
    default:
      return ThemePart::kButton;
  }
}

// The trough fills the content width, but the thumb's centre moves only between the ends
// RangeTrack gives. For a width of 200 and a thumb of 20 these are 10 and 190, so 25 in 0 to 100
// puts the centre at 55.
void PaintRange(cairo_t* cr, const ControlPaintInfo& info) {
  const litehtml::position& c = info.content;
  double min, max, step;
  RangeLimits(*info.element, &min, &max, &step);
  // std::clamp needs min <= max, which RangeLimits ensures. A value that is no number puts the
  // thumb at min.
  double value = std::clamp(NumberText(info.value, min), min, max);
  double fraction = max > min ? (value - min) / (max - min) : 0;
  double start, end;
  RangeTrack(c, &start, &end);
  const double thumb_x = c.x + start + (end - start) * fraction;
  const double size = std::min<double>(ControlTheme::SliderSize(), c.height);
  // A third of the height, kept within 2 to 6: a height of 12 gives 4, one of 30 gives 6.
  const double thickness = std::max(2.0, std::min(6.0, c.height / 3.0));
  const double cy = c.y + c.height / 2.0;
  ThemeState track = info.state;
  // Focus, hover and press show on the thumb alone; the trough keeps the rest of the state, such
  // as disabled.
  track.focused = track.hovered = track.pressed = false;
  ControlTheme::Paint(cr, ThemePart::kScaleTrough, c.x, cy - thickness / 2,
                      c.width, thickness, track);
  if (thumb_x > c.x) {
    ControlTheme::Paint(cr, ThemePart::kScaleHighlight, c.x,
                        cy - thickness / 2, thumb_x - c.x, thickness, track);
  }
  // Painted last, to cover the end of the highlight, which stops at the thumb's centre.
  ControlTheme::Paint(cr, ThemePart::kScaleSlider, thumb_x - size / 2,
                      cy - size / 2, size, size, info.state);
}

void PaintProgress(cairo_t* cr, const ControlPaintInfo& info) {
  const litehtml::position& b = info.border_box;
  ThemeState state = info.state;
  state.focused = false;
  const litehtml::element& el = *info.element;
  if (info.kind == ControlKind::kProgress) {
    ControlTheme::Paint(cr, ThemePart::kProgressTrough, b.x, b.y, b.width,
                        b.height, state);
    double max = NumberAttr(el, "max", 1);
    // Keeps the division below defined and the clamp's bounds in order.
    if (max <= 0) max = 1;
    // The attribute's presence decides, not its content: an unparsable value counts as 0 and
    // leaves the trough empty, while a missing one gives the centred block, 50 wide at offset 75
    // in a bar of 200.
    const bool indeterminate = !el.get_attr("value");
    double value = std::clamp(NumberAttr(el, "value", 0), 0.0, max);
    double x = b.x, w = b.width * value / max;
    if (indeterminate) {
      // No value: a block standing for work whose amount is unknown.
      w = b.width / 4.0;
      x = b.x + (b.width - w) / 2;
    }
    if (w >= 1) {
      ControlTheme::Paint(cr, ThemePart::kProgressBar, x, b.y, w, b.height,
                          state);
    }
    return;
  }
  ControlTheme::Paint(cr, ThemePart::kLevelTrough, b.x, b.y, b.width,
                      b.height, state);
  // Each limit is clamped by those before it, so min <= low <= high <= max holds whatever the
  // attributes say: in 0 to 10, low 8 with high 3 makes high 8.
  double min = NumberAttr(el, "min", 0);
  double max = std::max(min, NumberAttr(el, "max", 1));
  double value = std::clamp(NumberAttr(el, "value", 0), min, max);
  double low = std::clamp(NumberAttr(el, "low", min), min, max);
  double high = std::clamp(NumberAttr(el, "high", max), low, max);
  double optimum =
      std::clamp(NumberAttr(el, "optimum", (min + max) / 2), min, max);
  double w = max > min ? b.width * (value - min) / (max - min) : 0;
  if (w < 1) return;
  ThemePart part = ThemePart::kLevelGood;
  switch (MeterRegionOf(min, max, value, low, high, optimum)) {
    case MeterRegion::kGood: part = ThemePart::kLevelGood; break;
    case MeterRegion::kFair: part = ThemePart::kLevelFair; break;
    case MeterRegion::kBad: part = ThemePart::kLevelBad; break;
  }
  // The theme's blocks sit inside the trough's border.
  const double inset = b.height > 6 ? 1 : 0;
  // A 40 by 10 fill shrinks to 38 by 8. The max keeps the width from going negative when w is
  // between 1 and 2.
  ControlTheme::Paint(cr, part, b.x + inset, b.y + inset,
                      std::max(0.0, w - 2 * inset), b.height - 2 * inset,
                      state);
}

// Splits the right end of the padding box into two stacked halves; other kinds have a width of 0
// and get nothing.
void PaintStepButtons(cairo_t* cr, const ControlPaintInfo& info) {
  const int w = StepButtonsWidth(info.kind, info.content);
  if (w <= 0) return;
  const litehtml::position& p = info.padding_box;
  const double x = p.right() - w;
  const double half = p.height / 2.0;
  ThemeState state;
  // Only disabled is taken over, so a focused or hovered field does not light up its buttons.
  state.disabled = info.state.disabled;
  for (int i = 0; i < 2; ++i) {
    const double y = p.y + i * half;
    ControlTheme::Paint(cr, ThemePart::kSpinButton, x, y, w, half, state);
    ControlTheme::PaintArrow(cr, x, y, w, half, i == 0,
                             ControlTheme::Foreground(ThemePart::kSpinButton,
                                                      state));
  }
}

void PaintLabel(cairo_t* cr, const ControlPaintInfo& info,
                const std::string& label, bool centred) {
  if (label.empty()) return;
  PageContainer* container = info.container;
  const litehtml::position& c = info.content;
  const int w = container->TextWidth(label, info.font);
  // Centres the font's line in the content box: height 30 with a line of 20 and an ascent of 15
  // puts the baseline 20 below the top.
  const int baseline =
      c.y + (c.height - info.fm.height) / 2 + info.fm.ascent;
  litehtml::web_color color = info.color;
  // The theme's disabled colour replaces the CSS one only where the theme drew the box too; its
  // components run from 0 to 1.
  if (info.native_look && info.state.disabled) {
    ThemeColor t = ControlTheme::Foreground(BoxPart(info.kind), info.state);
    color = litehtml::web_color(static_cast<unsigned char>(t.r * 255),
                                static_cast<unsigned char>(t.g * 255),
                                static_cast<unsigned char>(t.b * 255));
  }
  cairo_save(cr);
  // Clipped to the padding box, so a long label may run into the padding but not over the border.
  // The save and restore confine the clip to this label.
  cairo_rectangle(cr, info.padding_box.x, info.padding_box.y,
                  info.padding_box.width, info.padding_box.height);
  cairo_clip(cr);
  container->DrawTextAt(cr, label, info.font, color,
                        centred ? c.x + (c.width - w) / 2 : c.x, baseline);
  cairo_restore(cr);
}

}  // namespace

int StepButtonsWidth(ControlKind kind, const litehtml::position& content) {
  if (kind != ControlKind::kNumber) return 0;
  // Follows the content height within limits: 12 gives 12, 20 gives 15.
  return std::clamp(content.height, 9, 15);
}

// The ends are offsets from the content's left edge, half a thumb in from each side. In a box
// narrower than the thumb both are equal and the thumb stays put.
void RangeTrack(const litehtml::position& content, double* start,
                double* end) {
  const double size =
      std::min<double>(ControlTheme::SliderSize(), content.height);
  *start = size / 2;
  *end = std::max(*start, content.width - size / 2);
}

void RangeLimits(const litehtml::element& el, double* min, double* max,
                 double* step) {
  *min = NumberAttr(el, "min", 0);
  *max = NumberAttr(el, "max", 100);
  // The default max counts too: min 150 without a max gives 150 for both.
  if (*max < *min) *max = *min;
  // A step of 0 stands for "any" alone, since zero, negative and unparsable steps become 1.
  const char* step_text = el.get_attr("step");
  if (step_text && !g_ascii_strcasecmp(step_text, "any")) {
    *step = 0;
  } else {
    *step = NumberAttr(el, "step", 1);
    if (*step <= 0) *step = 1;
  }
}

// The side the optimum lies on decides which end is good. With low 30, high 70 and optimum 90, a
// value of 80 is good, 50 fair and 10 bad. An optimum on or between the limits never yields bad.
// Expects low <= high.
MeterRegion MeterRegionOf(double min, double max, double value, double low,
                          double high, double optimum) {
  (void)min;
  (void)max;
  if (optimum < low) {
    if (value < low) return MeterRegion::kGood;
    return value <= high ? MeterRegion::kFair : MeterRegion::kBad;
  }
  if (optimum > high) {
    if (value > high) return MeterRegion::kGood;
    return value >= low ? MeterRegion::kFair : MeterRegion::kBad;
  }
  return value >= low && value <= high ? MeterRegion::kGood
                                       : MeterRegion::kFair;
}

void PaintFormControl(cairo_t* cr, const ControlPaintInfo& info) {
  if (!cr || !info.element) return;
  const litehtml::position& b = info.border_box;
  const litehtml::position& c = info.content;
  switch (info.kind) {
    case ControlKind::kCheckbox:
    case ControlKind::kRadio:
      if (info.appearance_none) return;
      {
        // The mark is square and centred: content of 20 by 14 gives a mark of 14, 3 from the left.
        const double size = std::min(c.width, c.height);
        ControlTheme::Paint(cr,
                            info.kind == ControlKind::kRadio
                                ? ThemePart::kRadio
                                : ThemePart::kCheck,
                            c.x + (c.width - size) / 2,
                            c.y + (c.height - size) / 2, size, size,
                            info.state);
      }
      return;
    case ControlKind::kRange:
      PaintRange(cr, info);
      return;
    case ControlKind::kProgress:
    case ControlKind::kMeter:
      if (!info.appearance_none) PaintProgress(cr, info);
      return;
    case ControlKind::kFile:
      PaintFileInput(cr, info);
      return;
    case ControlKind::kNone:
      return;
    default:
      break;
  }
  // Controls drawn as a box: the theme draws it in the native look.
  if (info.native_look) {
    ControlTheme::Paint(cr, BoxPart(info.kind), b.x, b.y, b.width, b.height,
                        info.state);
  }
  switch (info.kind) {
    case ControlKind::kInputButton:
      PaintLabel(cr, info, info.value, true);
      break;
    case ControlKind::kSelect: {
      // The arrow takes a column at the right as wide as the font's line is high; 0 means no
      // arrow.
      const int arrow = info.appearance_none ? 0 : info.fm.height;
      ControlPaintInfo text = info;
      text.content.width = std::max(0, c.width - arrow);
      PaintLabel(cr, text, info.label, false);
      if (arrow) {
        ThemeColor color = info.native_look
            ? ControlTheme::Foreground(ThemePart::kComboButton, info.state)
            : ThemeColor{info.color.red / 255.0, info.color.green / 255.0,
                         info.color.blue / 255.0, 1};
        ControlTheme::PaintArrow(cr, c.right() - arrow, c.y, arrow, c.height,
                                 false, color);
      }
      break;
    }
    case ControlKind::kNumber:
      PaintStepButtons(cr, info);
      break;
    case ControlKind::kColor: {
      // The chosen colour, as a swatch filling the content box.
      unsigned rgb = 0;
      // Anything but "#" and six more characters stays black; "#ff8000" gives 255, 128, 0.
      if (info.value.size() == 7 && info.value[0] == '#')
        rgb = static_cast<unsigned>(std::strtoul(info.value.c_str() + 1,
                                                 nullptr, 16));
      cairo_save(cr);
      // The half-pixel inset lets the one-pixel outline cover whole pixels instead of blurring
      // over two.
      cairo_rectangle(cr, c.x + 0.5, c.y + 0.5, std::max(0, c.width - 1),
                      std::max(0, c.height - 1));
      cairo_set_source_rgb(cr, ((rgb >> 16) & 0xff) / 255.0,
                           ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 0.46, 0.46, 0.46);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
      cairo_restore(cr);
      break;
    }
    default:
      break;
  }
}

}  // namespace blink
