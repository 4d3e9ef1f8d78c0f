/*
 * Paints the image for the button's current state, centred in the contents bounds. The normal
 * image doubles as the fallback and is the only one that decides the preferred size, so hover or
 * pressed images of another size do not move the layout.
 */
#include "ui/views/controls/button/image_button.h"

#include "ui/gfx/canvas.h"

namespace views {

ImageButton::ImageButton(PressedCallback callback)
    : Button(std::move(callback)) {}

ImageButton::~ImageButton() = default;

const char* ImageButton::GetClassName() const {
  return "ImageButton";
}

void ImageButton::SetImage(ButtonState state, const gfx::ImageSkia& image) {
  const gfx::Size old_size = images_[STATE_NORMAL].size();
  images_[state] = image;
  if (images_[STATE_NORMAL].size() != old_size)
    PreferredSizeChanged();
  SchedulePaint();
}

const gfx::ImageSkia& ImageButton::GetImage(ButtonState state) const {
  return images_[state];
}

const gfx::ImageSkia& ImageButton::GetImageToPaint() const {
  const gfx::ImageSkia& image = images_[GetState()];
  return image.IsEmpty() ? images_[STATE_NORMAL] : image;
}

gfx::Size ImageButton::CalculatePreferredSize() const {
  gfx::Size size = images_[STATE_NORMAL].size();
  size.Enlarge(GetInsets().width(), GetInsets().height());
  return size;
}

void ImageButton::OnPaint(gfx::Canvas* canvas) {
  View::OnPaint(canvas);
  const gfx::ImageSkia& image = GetImageToPaint();
  if (image.IsEmpty())
    return;
  // Contents 30 wide at x 5 place a 16 wide image at 5 + (30 - 16) / 2 = 12. A larger image gets a
  // negative offset and overhangs the contents.
  const gfx::Rect contents = GetContentsBounds();
  canvas->DrawImageInt(image,
                       contents.x() + (contents.width() - image.width()) / 2,
                       contents.y() + (contents.height() - image.height()) / 2);
}

}  // namespace views
