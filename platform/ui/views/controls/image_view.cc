/*
 * Draws one image centred in the view, scaled when an explicit size differs from the image's own.
 * GetImageSize() picks between the two sizes, and both layout and painting go through it, so they
 * agree.
 */
#include "ui/views/controls/image_view.h"

#include <cairo.h>

#include "ui/gfx/canvas.h"

namespace views {

ImageView::ImageView() = default;
ImageView::~ImageView() = default;

const char* ImageView::GetClassName() const {
  return "ImageView";
}

void ImageView::SetImage(const gfx::ImageSkia& image) {
  const gfx::Size old_size = GetImageSize();
  image_ = image;
  // With an explicit size set, a new image leaves the size as it was and needs only a repaint.
  if (GetImageSize() != old_size)
    PreferredSizeChanged();
  SchedulePaint();
}

void ImageView::SetImageSize(const gfx::Size& size) {
  image_size_ = size;
  PreferredSizeChanged();
  SchedulePaint();
}

gfx::Size ImageView::GetImageSize() const {
  return image_size_ ? *image_size_ : image_.size();
}

gfx::Rect ImageView::GetImageBounds() const {
  const gfx::Size size = GetImageSize();
  const gfx::Rect contents = GetContentsBounds();
  return gfx::Rect(contents.x() + (contents.width() - size.width()) / 2,
                   contents.y() + (contents.height() - size.height()) / 2,
                   size.width(), size.height());
}

gfx::Size ImageView::CalculatePreferredSize() const {
  gfx::Size size = GetImageSize();
  size.Enlarge(GetInsets().width(), GetInsets().height());
  return size;
}

void ImageView::OnPaint(gfx::Canvas* canvas) {
  View::OnPaint(canvas);
  if (image_.IsEmpty())
    return;
  const gfx::Rect bounds = GetImageBounds();
  if (bounds.IsEmpty())
    return;
  const gfx::Size natural = image_.size();
  // At its natural size the image is drawn without a transform. The empty check also keeps zero
  // out of the divisions below.
  if (natural == bounds.size() || natural.IsEmpty()) {
    canvas->DrawImageInt(image_, bounds.x(), bounds.y());
    return;
  }
  // Drawn at another size: scaled into the bounds.
  cairo_t* cr = canvas->cairo();
  // Save and restore keep the transform from reaching whatever is drawn next on this canvas.
  cairo_save(cr);
  // Translating first leaves the offset unscaled: a 16 wide image shown 32 wide at x 10 is doubled
  // but still starts at 10, where the reverse order would put it at 20.
  cairo_translate(cr, bounds.x(), bounds.y());
  cairo_scale(cr, static_cast<double>(bounds.width()) / natural.width(),
              static_cast<double>(bounds.height()) / natural.height());
  canvas->DrawImageInt(image_, 0, 0);
  cairo_restore(cr);
}

}  // namespace views
