#ifndef UI_VIEWS_CONTROLS_BUTTON_IMAGE_BUTTON_H_
#define UI_VIEWS_CONTROLS_BUTTON_IMAGE_BUTTON_H_

#include "ui/gfx/image/image_skia.h"
#include "ui/views/controls/button/button.h"

namespace views {

// A button drawn as one image per state, centred; a state without an image
// shows the normal one.
class ImageButton : public Button {
 public:
  explicit ImageButton(PressedCallback callback = PressedCallback());
  ~ImageButton() override;

  const char* GetClassName() const override;

  void SetImage(ButtonState state, const gfx::ImageSkia& image);
  const gfx::ImageSkia& GetImage(ButtonState state) const;
  // The image the current state paints.
  const gfx::ImageSkia& GetImageToPaint() const;

 protected:
  gfx::Size CalculatePreferredSize() const override;
  void OnPaint(gfx::Canvas* canvas) override;

 private:
  gfx::ImageSkia images_[STATE_COUNT];
};

}  // namespace views

#endif  // UI_VIEWS_CONTROLS_BUTTON_IMAGE_BUTTON_H_
