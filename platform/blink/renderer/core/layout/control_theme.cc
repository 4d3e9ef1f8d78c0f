/*
 * Draws form controls on a cairo context, with GTK's style contexts where GTK can start and with
 * fixed shapes and colours where it cannot. Paint picks between the two for each part: a null from
 * GetContexts, an accent colour on certain parts, or a fair or bad level sends it to PaintPlain,
 * and the rest goes to GTK's render calls. The contexts are one shared set, built on first use,
 * and Paint changes their state, so a context's state lasts only until the next paint. Foreground
 * and SliderSize read text colour and slider size from the same set, with fixed values to fall
 * back on.
 */
#include "blink/renderer/core/layout/control_theme.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include "ui/views/linux_ui/gtk_style.h"

namespace blink {

namespace {

// The style contexts of the widgets' CSS nodes, made once.
struct Contexts {
  GtkStyleContext* window;
  GtkStyleContext* button;
  GtkStyleContext* entry;
  GtkStyleContext* check_button;
  GtkStyleContext* check;
  GtkStyleContext* radio_button;
  GtkStyleContext* radio;
  GtkStyleContext* combo_button;
  GtkStyleContext* scale_trough;
  GtkStyleContext* scale_highlight;
  GtkStyleContext* scale_slider;
  GtkStyleContext* progress_trough;
  GtkStyleContext* progress;
  GtkStyleContext* level_trough;
  GtkStyleContext* level_good;
  GtkStyleContext* level_fair;
  GtkStyleContext* level_bad;
  GtkStyleContext* spin_button;
  GtkStyleContext* menu;
  GtkStyleContext* menu_item;
};

GtkStyleContext* Node(const char* node, GtkStyleContext* parent) {
  return ui::CreateStyleContext(node, parent);
}

// A parent has to exist before its child, since the chain of parents is what the theme's CSS
// selectors match against. Nodes that nothing paints with, such as the combo box or the scale's
// contents, stay in locals and serve only as links in that chain.
Contexts* MakeContexts() {
  auto* c = new Contexts();
  c->window = Node("window.background", nullptr);
  c->button = Node("button.text-button", c->window);
  c->entry = Node("entry", c->window);
  c->check_button = Node("checkbutton", c->window);
  c->check = Node("check", c->check_button);
  c->radio_button = Node("radiobutton", c->window);
  c->radio = Node("radio", c->radio_button);
  GtkStyleContext* combo = Node("combobox", c->window);
  c->combo_button = Node("button.combo", combo);
  GtkStyleContext* scale = Node("scale.horizontal", c->window);
  GtkStyleContext* contents = Node("contents", scale);
  c->scale_trough = Node("trough", contents);
  c->scale_highlight = Node("highlight.top", c->scale_trough);
  c->scale_slider = Node("slider", c->scale_trough);
  GtkStyleContext* bar = Node("progressbar.horizontal", c->window);
  c->progress_trough = Node("trough", bar);
  c->progress = Node("progress.left", c->progress_trough);
  GtkStyleContext* level = Node("levelbar.horizontal.continuous", c->window);
  c->level_trough = Node("trough", level);
  c->level_good = Node("block.filled.full", c->level_trough);
  c->level_fair = Node("block.filled.high", c->level_trough);
  c->level_bad = Node("block.filled.low", c->level_trough);
  GtkStyleContext* spin = Node("spinbutton.vertical", c->window);
  c->spin_button = Node("button.up", spin);
  // The menu hangs from a root of its own rather than from c->window, so that rules for popup
  // windows apply to it and its items.
  GtkStyleContext* popup = Node("window.background.popup", nullptr);
  c->menu = Node("menu", popup);
  c->menu_item = Node("menuitem", c->menu);
  return c;
}

// Null where GTK cannot start. The renderer never needs GTK otherwise, so
// it starts here, on the first control a page paints.
Contexts* GetContexts() {
  // The static runs its initialiser once, so a failed start is remembered as null and not tried
  // again. Callers have to test the result.
  static Contexts* contexts = [] () -> Contexts* {
    // An existing default display means GDK is already open, so the start is skipped. Otherwise
    // the two settings below must come before gtk_init_check, which is when GTK reads them.
    if (!gdk_display_get_default()) {
      // The renderer's number formatting must stay in the C locale.
      gtk_disable_setlocale();
      // GTK's accessibility bridge would wait on the session bus for the
      // accessibility bus (seconds when it has to be started) while the
      // page's paint stalls; a renderer shows no GTK widgets to expose.
      g_setenv("NO_AT_BRIDGE", "1", TRUE);
      // Unlike gtk_init, this call reports failure instead of ending the process, which is what
      // lets the plain look take over.
      if (!gtk_init_check(nullptr, nullptr)) return nullptr;
    }
    return MakeContexts();
  }();
  return contexts;
}

// The returned context is shared, not a copy: a state set on it is seen by the next user of the
// same part. A value outside the listed parts gets the button's context.
GtkStyleContext* ContextFor(Contexts* c, ThemePart part) {
  switch (part) {
    case ThemePart::kButton: return c->button;
    case ThemePart::kEntry: return c->entry;
    case ThemePart::kCheck: return c->check;
    case ThemePart::kRadio: return c->radio;
    case ThemePart::kComboButton: return c->combo_button;
    case ThemePart::kScaleTrough: return c->scale_trough;
    case ThemePart::kScaleHighlight: return c->scale_highlight;
    case ThemePart::kScaleSlider: return c->scale_slider;
    case ThemePart::kProgressTrough: return c->progress_trough;
    case ThemePart::kProgressBar: return c->progress;
    case ThemePart::kLevelTrough: return c->level_trough;
    case ThemePart::kLevelGood: return c->level_good;
    case ThemePart::kLevelFair: return c->level_fair;
    case ThemePart::kLevelBad: return c->level_bad;
    case ThemePart::kSpinButton: return c->spin_button;
    case ThemePart::kMenu: return c->menu;
    case ThemePart::kMenuItem: return c->menu_item;
  }
  return c->button;
}

// Disabled suppresses focus, hover and press but leaves the value of the control visible:
// disabled, hovered and checked together give INSENSITIVE | CHECKED. A selected item uses the
// hover flag, as GTK menus highlight their current item that way.
GtkStateFlags FlagsOf(const ThemeState& s) {
  int flags = GTK_STATE_FLAG_NORMAL;
  if (s.disabled) flags |= GTK_STATE_FLAG_INSENSITIVE;
  if (s.focused && !s.disabled) flags |= GTK_STATE_FLAG_FOCUSED;
  if (s.hovered && !s.disabled) flags |= GTK_STATE_FLAG_PRELIGHT;
  if (s.pressed && !s.disabled) flags |= GTK_STATE_FLAG_ACTIVE;
  if (s.checked) flags |= GTK_STATE_FLAG_CHECKED;
  if (s.indeterminate) flags |= GTK_STATE_FLAG_INCONSISTENT;
  if (s.selected) flags |= GTK_STATE_FLAG_PRELIGHT;
  return static_cast<GtkStateFlags>(flags);
}

// --- the plain look, where there is no desktop theme --------------------------

void Rgb(cairo_t* cr, unsigned rgb, double alpha = 1) {
  // The colour is packed as 0xRRGGBB: 0x3584e4 splits into 53, 132 and 228, or about 0.21, 0.52
  // and 0.89 for cairo.
  cairo_set_source_rgba(cr, ((rgb >> 16) & 0xff) / 255.0,
                        ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0,
                        alpha);
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h,
                 double r) {
  // The radius is held to half the shorter side so that the corner arcs cannot overlap; 99 by 7
  // with radius 4 gets 3.5. The outer max keeps it from going negative when an inset has made a
  // side less than zero.
  r = std::max(0.0, std::min({r, w / 2, h / 2}));
  // Starting a sub-path drops the current point, which cairo_arc would otherwise join to the first
  // corner with a line. The straight sides come from that same joining between arcs. Nothing is
  // painted here: the caller fills or strokes.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -G_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, G_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, G_PI / 2, G_PI);
  cairo_arc(cr, x + r, y + r, r, G_PI, 3 * G_PI / 2);
  cairo_close_path(cr);
}

constexpr unsigned kDefaultAccent = 0x3584e4;

void FillAndStroke(cairo_t* cr, unsigned fill, unsigned stroke) {
  Rgb(cr, fill);
  // The path has to survive the fill so the stroke can follow the same outline; the stroke then
  // clears it, ready for the next shape.
  cairo_fill_preserve(cr);
  Rgb(cr, stroke);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

void PaintPlain(cairo_t* cr, ThemePart part, double x, double y, double w,
                double h, const ThemeState& s) {
  const unsigned border = s.disabled ? 0xc0c0c0 : 0x767676;
  const unsigned tint = s.has_accent ? s.accent : kDefaultAccent;
  switch (part) {
    case ThemePart::kButton:
    case ThemePart::kComboButton:
    case ThemePart::kSpinButton: {
      // Later tests override earlier ones, so pressed wins over hovered, and disabled over both.
      unsigned fill = part == ThemePart::kComboButton ? 0xffffff : 0xefefef;
      if (s.hovered && !s.disabled) fill = 0xe5e5e5;
      if (s.pressed && !s.disabled) fill = 0xd0d0d0;
      if (s.disabled) fill = 0xf5f5f5;
      RoundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, 3);
      FillAndStroke(cr, fill, border);
      break;
    }
    case ThemePart::kEntry:
      RoundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, 2);
      FillAndStroke(cr, s.disabled ? 0xf5f5f5 : 0xffffff,
                    s.focused ? tint : border);
      if (s.focused) {
        // The first outline's path is gone after its stroke, so a new one is built. Inset by 1 and
        // drawn 2 wide, it covers the outer two units of the box and hides the thin border.
        RoundedRect(cr, x + 1, y + 1, w - 2, h - 2, 2);
        Rgb(cr, tint);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
      }
      break;
    case ThemePart::kCheck:
    case ThemePart::kRadio: {
      const bool on = s.checked || s.indeterminate;
      // The mark is a square or circle on the shorter side, centred in the box: 20 by 13 gives a
      // size of 13 with 3.5 left over on either side.
      double size = std::min(w, h);
      double cx = x + w / 2, cy = y + h / 2;
      if (part == ThemePart::kRadio) {
        cairo_arc(cr, cx, cy, size / 2 - 0.5, 0, 2 * G_PI);
      } else {
        RoundedRect(cr, cx - size / 2 + 0.5, cy - size / 2 + 0.5, size - 1,
                    size - 1, 2);
      }
      unsigned accent = s.disabled ? 0xa0a0a0 : tint;
      FillAndStroke(cr, on ? accent : 0xffffff, on ? accent : border);
      if (!on) break;
      Rgb(cr, 0xffffff);
      if (part == ThemePart::kRadio) {
        cairo_arc(cr, cx, cy, size / 5, 0, 2 * G_PI);
        cairo_fill(cr);
      } else if (s.indeterminate) {
        // Indeterminate is tested before the tick, so it wins when both are set. At size 14 the
        // bar is 7.84 wide and 2 high, starting 1 above the centre; the minimum of 1.5 keeps it
        // visible in small boxes.
        cairo_rectangle(cr, cx - size * 0.28, cy - size / 14, size * 0.56,
                        std::max(1.5, size / 7));
        cairo_fill(cr);
      } else {
        cairo_set_line_width(cr, std::max(1.5, size / 7));
        // The tick's three points scale with the box: at size 10 they lie at (-2.8, 0), (-0.6,
        // 2.2) and (3, -2.2) from the centre, with y growing downwards.
        cairo_move_to(cr, cx - size * 0.28, cy);
        cairo_line_to(cr, cx - size * 0.06, cy + size * 0.22);
        cairo_line_to(cr, cx + size * 0.3, cy - size * 0.22);
        cairo_stroke(cr);
      }
      break;
    }
    case ThemePart::kScaleTrough:
    case ThemePart::kProgressTrough:
    case ThemePart::kLevelTrough:
      // Asking for h / 2 gives round ends, as RoundedRect cuts it to half of the inset height.
      RoundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, h / 2);
      FillAndStroke(cr, 0xe6e6e6, s.disabled ? 0xd0d0d0 : 0xb0b0b0);
      break;
    case ThemePart::kScaleHighlight:
    case ThemePart::kProgressBar:
    case ThemePart::kLevelGood:
    case ThemePart::kLevelFair:
    case ThemePart::kLevelBad: {
      unsigned fill = s.disabled ? 0xa0a0a0 : tint;
      // These come after the disabled grey and replace it, so a level's colour keeps its meaning
      // in a disabled control.
      if (part == ThemePart::kLevelGood) fill = 0x33d17a;
      if (part == ThemePart::kLevelFair) fill = 0xf6d32d;
      if (part == ThemePart::kLevelBad) fill = 0xe01b24;
      const bool level = part == ThemePart::kLevelGood ||
                         part == ThemePart::kLevelFair ||
                         part == ThemePart::kLevelBad;
      RoundedRect(cr, x, y, w, h, level ? 1 : h / 2);
      Rgb(cr, fill);
      cairo_fill(cr);
      break;
    }
    case ThemePart::kScaleSlider:
      cairo_arc(cr, x + w / 2, y + h / 2, std::min(w, h) / 2 - 0.5, 0,
                2 * G_PI);
      FillAndStroke(cr, s.pressed ? 0xe0e0e0 : 0xffffff, border);
      break;
    case ThemePart::kMenu:
      cairo_rectangle(cr, x + 0.5, y + 0.5, w - 1, h - 1);
      FillAndStroke(cr, 0xffffff, 0x767676);
      break;
    case ThemePart::kMenuItem:
      // An unselected item paints nothing, leaving the menu's own background to show.
      if (s.selected) {
        cairo_rectangle(cr, x, y, w, h);
        Rgb(cr, tint);
        cairo_fill(cr);
      }
      break;
  }
}

}  // namespace

bool ControlTheme::UsesDesktopTheme() {
  // Asking is enough to start GTK if no earlier call has.
  return GetContexts() != nullptr;
}

void ControlTheme::Paint(cairo_t* cr, ThemePart part, double x, double y,
                         double w, double h, const ThemeState& state) {
  // An empty box returns before GetContexts, so it does not start GTK.
  if (!cr || w <= 0 || h <= 0) return;
  cairo_save(cr);
  Contexts* contexts = GetContexts();
  // The theme cannot be tinted: parts in the page's accent colour are ours.
  const bool accented =
      state.has_accent &&
      (part == ThemePart::kCheck || part == ThemePart::kRadio ||
       part == ThemePart::kScaleHighlight || part == ThemePart::kProgressBar);
  // The theme has no colours for a meter's worse regions (its rule for
  // filled blocks hides the one for low levels): they are ours, yellow and
  // red as in browsers.
  if (!contexts || accented || part == ThemePart::kLevelFair ||
      part == ThemePart::kLevelBad) {
    // cairo_save does not set the current path aside, so points left by the caller would otherwise
    // become part of the first shape.
    cairo_new_path(cr);
    PaintPlain(cr, part, x, y, w, h, state);
    cairo_restore(cr);
    return;
  }
  GtkStyleContext* context = ContextFor(contexts, part);
  // The contexts are ours alone: each paint sets the state it needs.
  gtk_style_context_set_state(context, FlagsOf(state));
  if (part == ThemePart::kMenu) {
    // The list stands on the popup window's background.
    gtk_render_background(contexts->window, cr, x, y, w, h);
  }
  // The order is back to front: background, frame, then the check or radio mark, whose look
  // follows the state set above.
  gtk_render_background(context, cr, x, y, w, h);
  gtk_render_frame(context, cr, x, y, w, h);
  if (part == ThemePart::kCheck) gtk_render_check(context, cr, x, y, w, h);
  if (part == ThemePart::kRadio) gtk_render_option(context, cr, x, y, w, h);
  if (state.focused && !state.disabled &&
      (part == ThemePart::kButton || part == ThemePart::kComboButton ||
       part == ThemePart::kCheck || part == ThemePart::kRadio ||
       part == ThemePart::kScaleSlider)) {
    // The theme draws the focus inside buttons; checks and sliders are too
    // small for that, so it goes around them.
    const bool small = part == ThemePart::kCheck || part == ThemePart::kRadio ||
                       part == ThemePart::kScaleSlider;
    // A 16 by 16 check at (10, 10) gets its focus ring at (8, 8), 20 by 20. This reaches outside
    // the box passed in, so a clip tight to that box would cut it off.
    const double out = small ? 2 : 0;
    gtk_render_focus(context, cr, x - out, y - out, w + 2 * out,
                     h + 2 * out);
  }
  cairo_restore(cr);
}

ThemeColor ControlTheme::Foreground(ThemePart part, const ThemeState& state) {
  Contexts* contexts = GetContexts();
  if (!contexts) {
    // Tested before disabled, so the text stays white on the tint that PaintPlain puts behind a
    // selected item.
    if (part == ThemePart::kMenuItem && state.selected)
      return ThemeColor{1, 1, 1, 1};
    if (state.disabled) return ThemeColor{0x6d / 255.0, 0x6d / 255.0,
                                          0x6d / 255.0, 1};
    return ThemeColor{0, 0, 0, 1};
  }
  GtkStyleContext* context = ContextFor(contexts, part);
  GdkRGBA color;
  gtk_style_context_get_color(context, FlagsOf(state), &color);
  return ThemeColor{color.red, color.green, color.blue, color.alpha};
}

void ControlTheme::PaintArrow(cairo_t* cr, double x, double y, double w,
                              double h, bool up, const ThemeColor& color) {
  if (!cr) return;
  // The triangle is 2s wide and s high: a 16 by 16 box gives s = 4, so 8 by 4. The minimum of 2
  // means that a box under 4 wide gets an arrow wider than itself.
  const double s = std::max(2.0, std::min(w, h) / 4);
  const double cx = x + w / 2, cy = y + h / 2;
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
  // The sign mirrors the triangle about the centre: with d = 1 the flat side is above and the tip
  // below, and -1 swaps them.
  const double d = up ? -1 : 1;
  cairo_move_to(cr, cx - s, cy - d * s / 2);
  cairo_line_to(cr, cx + s, cy - d * s / 2);
  cairo_line_to(cr, cx, cy + d * s / 2);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_restore(cr);
}

int ControlTheme::SliderSize() {
  Contexts* contexts = GetContexts();
  if (!contexts) return 16;
  int w = 0, h = 0;
  // The argument list is read as name and int pointer pairs up to the closing null.
  gtk_style_context_get(contexts->scale_slider, GTK_STATE_FLAG_NORMAL,
                        "min-width", &w, "min-height", &h, nullptr);
  const int size = std::max(w, h);
  // A theme that sets no minimum size yields 0 and gets 16, as without GTK. Other values are held
  // to 10 to 24: 18 by 14 gives 18, 40 gives 24 and 4 gives 10.
  return size > 0 ? std::clamp(size, 10, 24) : 16;
}

}  // namespace blink
