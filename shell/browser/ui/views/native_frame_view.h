#ifndef SHELL_BROWSER_UI_VIEWS_NATIVE_FRAME_VIEW_H_
#define SHELL_BROWSER_UI_VIEWS_NATIVE_FRAME_VIEW_H_

#include "ui/views/window/native_frame_view.h"

namespace kestrune {

class NativeWindow;

// The frame of a window whose frame the window manager draws. The
// toolkit's native frame, with the window's own size limits (outer window
// size) instead of the client view's.
class NativeFrameView : public views::NativeFrameView {
 public:
  NativeFrameView(NativeWindow* window, views::Widget* widget);
  ~NativeFrameView() override;

  const char* GetClassName() const override;

  // views::View:
  gfx::Size GetMinimumSize() const override;
  gfx::Size GetMaximumSize() const override;

 private:
  NativeWindow* const window_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_VIEWS_NATIVE_FRAME_VIEW_H_
