#ifndef SHELL_BROWSER_UI_INSPECTABLE_WEB_CONTENTS_VIEW_H_
#define SHELL_BROWSER_UI_INSPECTABLE_WEB_CONTENTS_VIEW_H_

#include <memory>
#include <string>

#include "ui/gfx/geometry/rect.h"
#include "ui/views/view.h"

namespace views {
class Widget;
}

namespace kestrune {

class InspectableWebContents;

// View events the page's script object hears of.
class InspectableWebContentsViewDelegate {
 public:
  virtual ~InspectableWebContentsViewDelegate() = default;
  virtual void DevToolsFocused() {}
  virtual void DevToolsOpened() {}
  virtual void DevToolsClosed() {}
  virtual void DevToolsResized() {}
};

// What a window shows for a page: the page itself and, while DevTools is
// open docked, the front end beside it; undocked, the front end goes to a
// window of its own. The front end lays the page out: it sends the page's
// rectangle inside the area they share.
class InspectableWebContentsView : public views::View {
 public:
  explicit InspectableWebContentsView(InspectableWebContents* host);
  InspectableWebContentsView(const InspectableWebContentsView&) = delete;
  InspectableWebContentsView& operator=(const InspectableWebContentsView&) =
      delete;
  ~InspectableWebContentsView() override;

  void SetDelegate(InspectableWebContentsViewDelegate* delegate) {
    delegate_ = delegate;
  }
  InspectableWebContentsViewDelegate* GetDelegate() const { return delegate_; }

  void ShowDevTools(bool activate);
  void CloseDevTools();
  bool IsDevToolsViewShowing() const { return devtools_visible_; }
  bool IsDevToolsViewFocused() const;
  bool IsUndocked() const { return undocked_window_ != nullptr; }
  void SetIsDocked(bool docked, bool activate);
  void SetInspectedPageBounds(const gfx::Rect& bounds);
  void SetTitle(const std::u16string& title);
  const std::u16string& GetTitle() const { return title_; }
  views::Widget* undocked_window() const { return undocked_window_.get(); }
  // The undocked window asks to close.
  void OnWindowCloseRequested();

  // views::View:
  void Layout() override;
  // The window's focus goes on to the page.
  void OnFocus() override;

 private:
  class WindowDelegate;

  // Puts the front end's page view into `parent` (or takes it out).
  void AttachDevToolsView(views::View* parent);
  void DetachDevToolsView();

  InspectableWebContents* const host_;
  InspectableWebContentsViewDelegate* delegate_ = nullptr;
  views::View* contents_view_ = nullptr;
  std::unique_ptr<views::Widget> undocked_window_;
  WindowDelegate* window_delegate_ = nullptr;
  // The view the front end's page view is a child of, or null.
  views::View* devtools_parent_ = nullptr;
  std::unique_ptr<views::View> undocked_contents_;
  gfx::Rect inspected_page_bounds_;
  bool has_inspected_page_bounds_ = false;
  bool devtools_visible_ = false;
  bool docked_ = false;
  std::u16string title_ = u"Developer Tools";
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_INSPECTABLE_WEB_CONTENTS_VIEW_H_
