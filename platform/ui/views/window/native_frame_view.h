#ifndef UI_VIEWS_WINDOW_NATIVE_FRAME_VIEW_H_
#define UI_VIEWS_WINDOW_NATIVE_FRAME_VIEW_H_

#include "ui/views/window/non_client_view.h"

namespace views {

class Widget;

// The frame of a window whose frame the window manager draws: nothing of
// the window is frame here, the client view covers all of it, and the
// size limits are those of the client view.
class NativeFrameView : public NonClientFrameView {
 public:
  explicit NativeFrameView(Widget* widget);
  ~NativeFrameView() override;

  const char* GetClassName() const override;

  // NonClientFrameView:
  gfx::Rect GetBoundsForClientView() const override;
  gfx::Rect GetWindowBoundsForClientBounds(
      const gfx::Rect& client_bounds) const override;
  int NonClientHitTest(const gfx::Point& point) override;

  // View:
  gfx::Size CalculatePreferredSize() const override;
  gfx::Size GetMinimumSize() const override;
  gfx::Size GetMaximumSize() const override;

 protected:
  Widget* widget() const { return widget_; }

 private:
  Widget* const widget_;
};

}  // namespace views

#endif  // UI_VIEWS_WINDOW_NATIVE_FRAME_VIEW_H_
