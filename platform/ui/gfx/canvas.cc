/*
 * Draws rectangles, images and single lines of text on a borrowed cairo context. Each drawing
 * method brackets its own changes with cairo_save and cairo_restore, so colour, operator and
 * transform do not leak into the next call. Translate and ClipRect do persist, until the Restore
 * that matches an earlier Save. save_depth_ counts just the saves made through Save, which lets
 * the destructor unwind those still open.
 */
#include "ui/gfx/canvas.h"

#include <pango/pangocairo.h>

#include "base/check.h"
#include "base/strings/utf_string_conversions.h"
#include "ui/gfx/font_list.h"

namespace gfx {

// cairo takes straight colour components from 0 to 1, so a byte of 128 becomes about 0.502.
void SetCairoSourceColor(cairo_t* cr, SkColor color) {
  cairo_set_source_rgba(cr, SkColorGetR(color) / 255.0,
                        SkColorGetG(color) / 255.0, SkColorGetB(color) / 255.0,
                        SkColorGetA(color) / 255.0);
}

// A scale of zero, below zero or NaN fails the comparison and becomes 1.
Canvas::Canvas(cairo_t* cr, float image_scale)
    : cr_(cr), image_scale_(image_scale > 0 ? image_scale : 1.0f) {
  CHECK(cr_);
}

Canvas::~Canvas() {
  // Leaves the context as it was given.
  while (save_depth_ > 0)
    Restore();
}

void Canvas::Save() {
  cairo_save(cr_);
  ++save_depth_;
}

// A Restore without a Save is ignored; otherwise it would pop a state that belongs to the
// context's owner.
void Canvas::Restore() {
  if (save_depth_ == 0)
    return;
  cairo_restore(cr_);
  --save_depth_;
}

void Canvas::Translate(const Vector2d& offset) {
  cairo_translate(cr_, offset.x(), offset.y());
}

void Canvas::ClipRect(const Rect& rect) {
  cairo_rectangle(cr_, rect.x(), rect.y(), rect.width(), rect.height());
  cairo_clip(cr_);
}

// Compares against the bounding box of the clip, so a clip of irregular shape can give true for a
// rect that lies in one of its gaps. Rects that merely touch an edge do not count.
bool Canvas::IntersectsClipRect(const Rect& rect) const {
  double x1, y1, x2, y2;
  cairo_clip_extents(cr_, &x1, &y1, &x2, &y2);
  return rect.x() < x2 && rect.right() > x1 && rect.y() < y2 &&
         rect.bottom() > y1 && !rect.IsEmpty();
}

void Canvas::FillRect(const Rect& rect, SkColor color) {
  cairo_save(cr_);
  cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
  SetCairoSourceColor(cr_, color);
  cairo_rectangle(cr_, rect.x(), rect.y(), rect.width(), rect.height());
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void Canvas::DrawRect(const Rect& rect, SkColor color) {
  cairo_save(cr_);
  SetCairoSourceColor(cr_, color);
  cairo_rectangle(cr_, rect.x(), rect.y(), rect.width(), rect.height());
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void Canvas::DrawColor(SkColor color) {
  cairo_save(cr_);
  cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
  SetCairoSourceColor(cr_, color);
  cairo_paint(cr_);
  cairo_restore(cr_);
}

void Canvas::DrawImageInt(const ImageSkia& image, int x, int y) {
  if (image.IsEmpty())
    return;
  const ImageSkiaRep& rep = image.GetRepresentation(image_scale_);
  if (rep.is_null())
    return;
  cairo_save(cr_);
  cairo_translate(cr_, x, y);
  // Pixels of a 2x representation cover half as many units.
  const double scale = 1.0 / rep.scale();
  // Scaling after the translation keeps `x` and `y` in canvas units. A 32-pixel-wide 2x
  // representation is drawn at 0.5 and covers 16 units.
  cairo_scale(cr_, scale, scale);
  cairo_set_source_surface(cr_, rep.surface(), 0, 0);
  cairo_paint(cr_);
  cairo_restore(cr_);
}

void Canvas::DrawStringRect(const std::u16string& text,
                            const FontList& font,
                            SkColor color,
                            const Rect& rect,
                            bool center) {
  if (text.empty() || rect.IsEmpty())
    return;
  PangoLayout* layout = pango_cairo_create_layout(cr_);
  pango_layout_set_font_description(layout, font.font_description());
  const std::string utf8 = base::UTF16ToUTF8(text);
  pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
  // Pango measures in 1/PANGO_SCALE units. The width is what makes ellipsizing and centring work.
  pango_layout_set_width(layout, rect.width() * PANGO_SCALE);
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  pango_layout_set_alignment(layout,
                             center ? PANGO_ALIGN_CENTER : PANGO_ALIGN_LEFT);
  int text_width = 0;
  int text_height = 0;
  pango_layout_get_pixel_size(layout, &text_width, &text_height);
  cairo_save(cr_);
  cairo_rectangle(cr_, rect.x(), rect.y(), rect.width(), rect.height());
  cairo_clip(cr_);
  SetCairoSourceColor(cr_, color);
  // Text 16 high in a rect 30 high starts 7 down. Text 40 high starts 5 above the rect, and the
  // clip trims it at both ends.
  cairo_move_to(cr_, rect.x(), rect.y() + (rect.height() - text_height) / 2);
  pango_cairo_show_layout(cr_, layout);
  cairo_restore(cr_);
  g_object_unref(layout);
}

}  // namespace gfx
