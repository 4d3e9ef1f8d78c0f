#ifndef UI_VIEWS_CONTROLS_IMAGE_VIEW_H_
#define UI_VIEWS_CONTROLS_IMAGE_VIEW_H_

#include <optional>

#include "ui/gfx/image/image_skia.h"
#include "ui/views/view.h"

namespace views {

// An image centred in the view, at its own size or at the size given.
class ImageView : public View {
 public:
  ImageView();
  ~ImageView() override;

  const char* GetClassName() const override;

  void SetImage(const gfx::ImageSkia& image);
  const gfx::ImageSkia& GetImage() const { return image_; }
  // The size the image is drawn at; unset, its own size.
  void SetImageSize(const gfx::Size& size);
  gfx::Size GetImageSize() const;
  // Where the image lands in the view's local bounds.
  gfx::Rect GetImageBounds() const;

 protected:
  gfx::Size CalculatePreferredSize() const override;
  void OnPaint(gfx::Canvas* canvas) override;

 private:
  gfx::ImageSkia image_;
  std::optional<gfx::Size> image_size_;
};

}  // namespace views

#endif  // UI_VIEWS_CONTROLS_IMAGE_VIEW_H_
