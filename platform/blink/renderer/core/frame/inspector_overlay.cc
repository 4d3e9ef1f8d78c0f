/*
 * Keeps a copy of the last highlight and, while it is shown, paints it as three nested rings round
 * a solid content box, so the translucent colours don't stack up where the boxes nest.
 */
#include "blink/renderer/core/frame/inspector_overlay.h"

namespace blink {

namespace {

// `outer` without `inner` (inner clipped to outer's area by even-odd).
void FillRing(cairo_t* cr, const InspectorOverlay::Rect& outer,
              const InspectorOverlay::Rect* inner,
              const InspectorOverlay::Color& color) {
  if (color.a <= 0 || outer.width <= 0 || outer.height <= 0) return;
  cairo_new_path(cr);
  cairo_rectangle(cr, outer.x, outer.y, outer.width, outer.height);
  if (inner && inner->width > 0 && inner->height > 0)
    cairo_rectangle(cr, inner->x, inner->y, inner->width, inner->height);
  // Area covered by both rectangles stays unpainted: a 100x100 outer round a centred 80x80 inner
  // gets a band 10 wide.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
  cairo_fill(cr);
}

}  // namespace

void InspectorOverlay::Show(const Highlight& highlight) {
  highlight_ = highlight;
  shown_ = true;
}

void InspectorOverlay::Hide() { shown_ = false; }

void InspectorOverlay::Paint(cairo_t* cr) const {
  if (!shown_) return;
  const Highlight& h = highlight_;
  // FillRing changes the fill rule and the source colour; the caller gets its own back.
  cairo_save(cr);
  FillRing(cr, h.margin, &h.border, h.margin_color);
  FillRing(cr, h.border, &h.padding, h.border_color);
  FillRing(cr, h.padding, &h.content, h.padding_color);
  FillRing(cr, h.content, nullptr, h.content_color);
  cairo_restore(cr);
}

}  // namespace blink
