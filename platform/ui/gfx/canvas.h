#ifndef UI_GFX_CANVAS_H_
#define UI_GFX_CANVAS_H_

#include <cairo.h>

#include <string>

#include "ui/gfx/sk_color.h"
#include "ui/gfx/geometry/point.h"
#include "ui/gfx/geometry/rect.h"
#include "ui/gfx/image/image_skia.h"

namespace gfx {

class FontList;

// Drawing on a cairo context in device-independent units. The views
// toolkit paints every view through one of these; `image_scale` picks the
// representation of images.
class Canvas {
 public:
  // Does not take a reference on `cr`, which must outlive the canvas.
  explicit Canvas(cairo_t* cr, float image_scale = 1.0f);
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  ~Canvas();

  cairo_t* cairo() const { return cr_; }
  float image_scale() const { return image_scale_; }

  void Save();
  void Restore();
  void Translate(const Vector2d& offset);
  // Narrows the clip to `rect`.
  void ClipRect(const Rect& rect);
  // Whether the clip still covers part of `rect`.
  bool IntersectsClipRect(const Rect& rect) const;

  // Replaces the pixels of `rect` (alpha included).
  void FillRect(const Rect& rect, SkColor color);
  // Blends `color` over `rect`.
  void DrawRect(const Rect& rect, SkColor color);
  // Replaces every pixel inside the clip.
  void DrawColor(SkColor color);
  // The representation of `image` closest to the canvas's scale, at its
  // DIP size with its origin at `x`, `y`.
  void DrawImageInt(const ImageSkia& image, int x, int y);
  // One line of text, centred vertically in `rect`; starts at the left,
  // or is centred horizontally when `center` is set.
  void DrawStringRect(const std::u16string& text,
                      const FontList& font,
                      SkColor color,
                      const Rect& rect,
                      bool center);

 private:
  cairo_t* const cr_;
  const float image_scale_;
  int save_depth_ = 0;
};

// Sets the cairo source to `color`.
void SetCairoSourceColor(cairo_t* cr, SkColor color);

}  // namespace gfx

#endif  // UI_GFX_CANVAS_H_
