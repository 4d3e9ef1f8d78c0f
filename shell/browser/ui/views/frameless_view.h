#ifndef SHELL_BROWSER_UI_VIEWS_FRAMELESS_VIEW_H_
#define SHELL_BROWSER_UI_VIEWS_FRAMELESS_VIEW_H_

#include "ui/gfx/geometry/insets.h"
#include "ui/views/window/non_client_view.h"

namespace views {
class Widget;
}

namespace kestrune {

class NativeWindowViews;

// The frame of a window without one: it draws nothing and tells, for each
// point, whether it is the page, a resize edge or corner, or a draggable
// region. It gives the toolkit the window's content size limits. Base of
// the self-drawn frame (ClientFrameViewLinux).
class FramelessView : public views::NonClientFrameView {
 public:
  // The thickness of the resize border inside the window.
  static constexpr int kResizeInsideBoundsSize = 5;
  // How far the corners reach along the edges.
  static constexpr int kResizeAreaCornerSize = 16;

  FramelessView();
  ~FramelessView() override;

  const char* GetClassName() const override;

  // Stores both, once, right after construction.
  virtual void Attach(NativeWindowViews* window, views::Widget* widget);
  // The resize edge or corner at `point`, or HTNOWHERE.
  virtual int HitTestResizeBorder(const gfx::Point& point) const;
  // The same with `insets` as the border's thickness on each side.
  int HitTestResizeBorderWith(const gfx::Point& point,
                              const gfx::Insets& insets) const;

  // views::NonClientFrameView:
  gfx::Rect GetBoundsForClientView() const override;
  gfx::Rect GetWindowBoundsForClientBounds(
      const gfx::Rect& client_bounds) const override;
  int NonClientHitTest(const gfx::Point& point) override;
  void ResetWindowControls() override {}
  void UpdateWindowIcon() override {}
  void UpdateWindowTitle() override {}
  void SizeConstraintsChanged() override {}

  // views::View:
  gfx::Size CalculatePreferredSize() const override;
  gfx::Size GetMinimumSize() const override;
  gfx::Size GetMaximumSize() const override;
  View* TargetForRect(View* root, const gfx::Rect& rect) override;
  bool DoesIntersectRect(const View* target,
                         const gfx::Rect& rect) const override;

 protected:
  NativeWindowViews* window() const { return window_; }
  views::Widget* frame() const { return frame_; }

 private:
  NativeWindowViews* window_ = nullptr;
  views::Widget* frame_ = nullptr;
};

// A window's maximum size for the toolkit: each dimension of 0 (no limit)
// becomes the largest size, the other dimension keeps its limit.
gfx::Size ToolkitMaximumSize(const gfx::Size& maximum);

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_VIEWS_FRAMELESS_VIEW_H_
