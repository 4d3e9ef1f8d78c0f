#ifndef UI_VIEWS_WINDOW_NON_CLIENT_VIEW_H_
#define UI_VIEWS_WINDOW_NON_CLIENT_VIEW_H_

#include <memory>

#include "ui/base/hit_test.h"
#include "ui/gfx/geometry/insets.h"
#include "ui/views/view.h"

namespace views {

class ClientView;

// The part of a window around its client view: title bar, borders, resize
// edges (or nothing at all). It places the client view, tells the widget
// what each point of the window is, and gives the window's size limits.
class NonClientFrameView : public View {
 public:
  NonClientFrameView();
  ~NonClientFrameView() override;

  const char* GetClassName() const override;

  // The frame-component rule shared by frames with resize borders: which
  // edge or corner of a `width` by `height` frame `point` is in, with
  // `resize_border` as the thickness of each edge. The top test widens to
  // `top_resize_corner_height`, the side tests to `resize_corner_width` in
  // the corners. With `can_resize` false a border point is HTBORDER.
  // HTNOWHERE inside.
  static int GetHTComponentForFrame(const gfx::Point& point,
                                    const gfx::Insets& resize_border,
                                    int top_resize_corner_height,
                                    int resize_corner_width,
                                    bool can_resize,
                                    const gfx::Size& size);

  // Where the client view goes, in this view's coordinates.
  virtual gfx::Rect GetBoundsForClientView() const = 0;
  // The window bounds that give a client view of `client_bounds`.
  virtual gfx::Rect GetWindowBoundsForClientBounds(
      const gfx::Rect& client_bounds) const = 0;
  // What `point` (in this view's coordinates) is.
  virtual int NonClientHitTest(const gfx::Point& point) = 0;
  virtual void ResetWindowControls() {}
  virtual void UpdateWindowIcon() {}
  virtual void UpdateWindowTitle() {}
  // The window's size limits changed.
  virtual void SizeConstraintsChanged() {}

  // ViewTargeterDelegate: the frame takes no point of the client view.
  bool DoesIntersectRect(const View* target,
                         const gfx::Rect& rect) const override;
};

// The root of a widget's view tree: the frame view with the client view
// over it.
class NonClientView : public View {
 public:
  explicit NonClientView(Widget* widget);
  ~NonClientView() override;

  const char* GetClassName() const override;
  // The widget, as the root of its tree.
  Widget* GetWidget() override;
  const Widget* GetWidget() const override;

  void SetFrameView(std::unique_ptr<NonClientFrameView> frame_view);
  NonClientFrameView* frame_view() const { return frame_view_; }
  // Owned by the view tree.
  void SetClientView(ClientView* client_view);
  ClientView* client_view() const { return client_view_; }

  // The client view's answer (a window whose client view refuses stays).
  bool CanClose();
  int NonClientHitTest(const gfx::Point& point);
  gfx::Rect GetWindowBoundsForClientBounds(const gfx::Rect& client_bounds);

  // View:
  void Layout() override;
  gfx::Size CalculatePreferredSize() const override;
  gfx::Size GetMinimumSize() const override;
  gfx::Size GetMaximumSize() const override;
  View* TargetForRect(View* root, const gfx::Rect& rect) override;

 private:
  Widget* const widget_;
  NonClientFrameView* frame_view_ = nullptr;
  ClientView* client_view_ = nullptr;
};

}  // namespace views

#endif  // UI_VIEWS_WINDOW_NON_CLIENT_VIEW_H_
