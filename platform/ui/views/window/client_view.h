#ifndef UI_VIEWS_WINDOW_CLIENT_VIEW_H_
#define UI_VIEWS_WINDOW_CLIENT_VIEW_H_

#include "ui/views/view.h"

namespace views {

class Widget;

// The part of a window inside its frame; it shows the contents view given
// by the widget's delegate, stretched over it.
class ClientView : public View {
 public:
  ClientView(Widget* widget, View* contents_view);
  ~ClientView() override;

  const char* GetClassName() const override;

  // Asked when the window is to close; false keeps it open.
  virtual bool CanClose();
  // HTCLIENT inside the view, HTNOWHERE elsewhere (in this view's parent's
  // coordinates, like the frame's).
  virtual int NonClientHitTest(const gfx::Point& point);

  View* contents_view() const { return contents_view_; }

  // View:
  void Layout() override;
  gfx::Size CalculatePreferredSize() const override;
  gfx::Size GetMinimumSize() const override;
  gfx::Size GetMaximumSize() const override;

 private:
  View* const contents_view_;
};

}  // namespace views

#endif  // UI_VIEWS_WINDOW_CLIENT_VIEW_H_
