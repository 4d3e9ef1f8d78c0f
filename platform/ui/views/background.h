#ifndef UI_VIEWS_BACKGROUND_H_
#define UI_VIEWS_BACKGROUND_H_

#include <memory>

#include "ui/gfx/sk_color.h"

namespace gfx {
class Canvas;
}

namespace views {

class View;

// What a view paints under its contents.
class Background {
 public:
  virtual ~Background() = default;

  virtual void Paint(gfx::Canvas* canvas, View* view) const = 0;
  // The colour of a solid background; transparent for other kinds.
  SkColor get_color() const { return color_; }

 protected:
  void SetNativeControlColor(SkColor color) { color_ = color; }

 private:
  SkColor color_ = SK_ColorTRANSPARENT;
};

// A background of one colour over the whole view; its pixels replace what
// was under the view (alpha included), so a translucent colour stays
// translucent on a translucent window.
std::unique_ptr<Background> CreateSolidBackground(SkColor color);

}  // namespace views

#endif  // UI_VIEWS_BACKGROUND_H_
