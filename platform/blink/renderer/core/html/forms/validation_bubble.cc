/*
 * Lays out, draws and times a message box whose arrow points at a form control. Show measures the
 * text, picks a side of the control, stores the result in bounds_, above_ and arrow_x_, and posts
 * a delayed task that calls Hide. Paint only reads that stored geometry, so it must follow the
 * same paddings and arrow height as Show. A non-empty message_ is what makes the bubble count as
 * shown.
 */
#include "blink/renderer/core/html/forms/validation_bubble.h"

#include <pango/pangocairo.h>

#include <algorithm>

#include "base/functional/bind.h"
#include "base/task/single_thread_task_runner.h"
#include "base/time/time.h"
#include "blink/renderer/core/layout/page_container.h"

namespace blink {

namespace {

constexpr int kArrowHeight = 8;
constexpr int kPadding = 8;
constexpr int kIconSize = 18;
constexpr int kMaxTextWidth = 320;
constexpr base::TimeDelta kShownFor = base::Seconds(5);

// Used for both measuring and painting, so the text wraps the same way in each. The caller owns
// the layout and must unref it.
PangoLayout* MakeLayout(cairo_t* cr, const std::string& message) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Sans 10");
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_width(layout, kMaxTextWidth * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_text(layout, message.c_str(), -1);
  return layout;
}

void RoundedRect(cairo_t* cr, double x, double y, double w, double h,
                 int r) {
  litehtml::border_radiuses radii;
  radii.top_left_x = radii.top_left_y = radii.top_right_x = radii.top_right_y =
      radii.bottom_right_x = radii.bottom_right_y = radii.bottom_left_x =
          radii.bottom_left_y = r;
  AddRoundedRect(cr, x, y, w, h, radii);
}

}  // namespace

ValidationBubble::ValidationBubble() = default;
ValidationBubble::~ValidationBubble() = default;

void ValidationBubble::Show(const litehtml::position& anchor,
                            const std::string& message, int viewport_width,
                            int viewport_height) {
  // Cancels the hide task of an earlier message, which would otherwise take the new one away too
  // soon.
  weak_factory_.InvalidateWeakPtrs();
  message_ = message;
  if (message_.empty())
    return Hide();
  // Measured on a scratch surface: the text decides the size.
  cairo_surface_t* scratch =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  PangoLayout* layout = MakeLayout(cr, message_);
  int text_w = 0, text_h = 0;
  pango_layout_get_pixel_size(layout, &text_w, &text_h);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  // The three paddings are left of the icon, between icon and text, and right of the text. A text
  // of 200 by 16 gives a width of 24 + 18 + 200 = 242 and a height of 16 + 18 + 8 = 42.
  const int w = kPadding * 3 + kIconSize + text_w;
  const int h = kPadding * 2 + std::max(kIconSize, text_h) + kArrowHeight;
  // The outer max wins when the bubble is wider than the viewport, so its left edge stays visible.
  int x = std::max(0, std::min(anchor.x, viewport_width - w));
  // Below the control, or above it when there is no room below.
  above_ = anchor.bottom() + h > viewport_height && anchor.y - h >= 0;
  int y = above_ ? anchor.y - h : anchor.bottom();
  bounds_ = litehtml::position(x, y, w, h);
  // Keeps the arrow clear of the rounded corners. The width is at least 42, so the clamp's limits
  // can't cross.
  arrow_x_ = std::clamp(anchor.x + 16, x + 12, x + w - 12);
  // The weak pointer lets the task do nothing when the bubble is gone or when Show or Hide has run
  // since.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostDelayedTask(
      FROM_HERE,
      base::BindOnce(
          [](base::WeakPtr<ValidationBubble> self) {
            if (self)
              self->Hide();
          },
          weak_factory_.GetWeakPtr()),
      kShownFor);
  if (changed_)
    changed_();
}

void ValidationBubble::Hide() {
  // Read before message_ is cleared, since IsShown depends on it.
  const bool was_shown = IsShown();
  message_.clear();
  bounds_ = litehtml::position();
  weak_factory_.InvalidateWeakPtrs();
  if (was_shown && changed_)
    changed_();
}

void ValidationBubble::Paint(cairo_t* cr) {
  if (!cr || !IsShown())
    return;
  // The half pixel centres the one-pixel outline on whole pixels, which keeps it sharp.
  const double x = bounds_.x + 0.5;
  const double y = (above_ ? bounds_.y : bounds_.y + kArrowHeight) + 0.5;
  const double w = bounds_.width - 1;
  // The box leaves out the strip for the arrow, which is at the bottom when the bubble is above
  // the control and at the top otherwise.
  const double h = bounds_.height - kArrowHeight - 1;
  cairo_save(cr);
  // A soft shadow, then the box with its arrow towards the control.
  cairo_set_source_rgba(cr, 0, 0, 0, 0.18);
  RoundedRect(cr, x + 1, y + 2, w, h, 4);
  cairo_fill(cr);
  // Box and arrow go into one path, so a single fill and a single stroke draw both.
  RoundedRect(cr, x, y, w, h, 4);
  const double tip_y = above_ ? bounds_.bottom() - 0.5 : bounds_.y + 0.5;
  const double base_y = above_ ? y + h : y;
  cairo_move_to(cr, arrow_x_ - kArrowHeight, base_y);
  cairo_line_to(cr, arrow_x_, tip_y);
  cairo_line_to(cr, arrow_x_ + kArrowHeight, base_y);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.62, 0.62, 0.62);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // Cover the box's border where the arrow joins it.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, arrow_x_ - kArrowHeight + 1, base_y - 1,
                  2 * kArrowHeight - 2, 2);
  cairo_fill(cr);
  // The warning sign: an orange square with "!".
  const double icon_x = x + kPadding;
  const double icon_y = y + kPadding;
  cairo_set_source_rgb(cr, 0.96, 0.55, 0.1);
  RoundedRect(cr, icon_x, icon_y, kIconSize, kIconSize, 3);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, icon_x + kIconSize / 2.0 - 1.5, icon_y + 3, 3, 8);
  cairo_rectangle(cr, icon_x + kIconSize / 2.0 - 1.5, icon_y + 13, 3, 3);
  cairo_fill(cr);
  PangoLayout* layout = MakeLayout(cr, message_);
  cairo_set_source_rgb(cr, 0.13, 0.13, 0.13);
  cairo_move_to(cr, icon_x + kIconSize + kPadding, y + kPadding);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  cairo_restore(cr);
}

}  // namespace blink
