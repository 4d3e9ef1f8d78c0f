#ifndef BLINK_RENDERER_CORE_FRAME_INSPECTOR_OVERLAY_H_
#define BLINK_RENDERER_CORE_FRAME_INSPECTOR_OVERLAY_H_

// The DevTools highlight of an element, painted over the page: its
// content, padding, border and margin boxes, each in its own translucent
// colour (the margin box shows only outside the border box, and so on
// inwards). Coordinates are the viewport's.

#include <cairo.h>

namespace blink {

class InspectorOverlay {
 public:
  struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
  };
  // Components from 0 to 1.
  struct Color {
    double r = 0, g = 0, b = 0, a = 0;
  };
  struct Highlight {
    Rect content, padding, border, margin;
    Color content_color, padding_color, border_color, margin_color;
  };

  void Show(const Highlight& highlight);
  void Hide();
  bool shown() const { return shown_; }
  const Highlight& highlight() const { return highlight_; }

  void Paint(cairo_t* cr) const;

 private:
  Highlight highlight_;
  bool shown_ = false;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FRAME_INSPECTOR_OVERLAY_H_
