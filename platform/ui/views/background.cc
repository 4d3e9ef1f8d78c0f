/*
 * Fills a view's whole local bounds with one colour kept in the base class, so get_color() reports
 * the very value that Paint() draws.
 */
#include "ui/views/background.h"

#include "ui/gfx/canvas.h"
#include "ui/views/view.h"

namespace views {

namespace {

class SolidBackground : public Background {
 public:
  explicit SolidBackground(SkColor color) { SetNativeControlColor(color); }

  void Paint(gfx::Canvas* canvas, View* view) const override {
    canvas->FillRect(view->GetLocalBounds(), get_color());
  }
};

}  // namespace

std::unique_ptr<Background> CreateSolidBackground(SkColor color) {
  return std::make_unique<SolidBackground>(color);
}

}  // namespace views
