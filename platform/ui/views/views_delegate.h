#ifndef UI_VIEWS_VIEWS_DELEGATE_H_
#define UI_VIEWS_VIEWS_DELEGATE_H_

#include "ui/views/widget/widget.h"

namespace views {

// The toolkit-wide delegate: the embedder answers a few questions for
// every widget. One instance at a time; it registers itself while it
// lives.
class ViewsDelegate {
 public:
  ViewsDelegate(const ViewsDelegate&) = delete;
  ViewsDelegate& operator=(const ViewsDelegate&) = delete;
  virtual ~ViewsDelegate();

  // The live instance, or null.
  static ViewsDelegate* GetInstance();

  // Called at the start of Widget::Init.
  virtual void OnBeforeWidgetInit(Widget::InitParams* params) {}
  // Whether the window manager draws the title bar of a window that is
  // (or is not) maximized.
  virtual bool WindowManagerProvidesTitleBar(bool maximized);

 protected:
  ViewsDelegate();
};

}  // namespace views

#endif  // UI_VIEWS_VIEWS_DELEGATE_H_
