/*
 * Moves the front end's page view between two homes, this view when docked and a separate window
 * when undocked, and places the inspected page around it. SetIsDocked closes whatever is open,
 * creates the window if one is wanted, and hands over to ShowDevTools, which attaches the view.
 * Whether undocked_window_ exists decides which path the other methods take, and devtools_parent_
 * records where the front end's view was put. Layout then divides the area in the docked case. The
 * host is asked for the front end's WebContents each time, since it may be null.
 */
#include "shell/browser/ui/inspectable_web_contents_view.h"

#include <algorithm>
#include <utility>

#include "content/public/browser/web_contents.h"
#include "shell/browser/ui/inspectable_web_contents.h"
#include "ui/views/widget/widget.h"
#include "ui/views/widget/widget_delegate.h"
#include "ui/views/window/client_view.h"

namespace kestrune {

namespace {

// Gives its children its whole area (the front end's page in its window).
class FillView : public views::View {
 public:
  void Layout() override {
    for (views::View* child : children())
      child->SetBoundsRect(GetContentsBounds());
  }
};

// Closing the window closes DevTools; the host's closing takes the window
// down.
class DevToolsClientView : public views::ClientView {
 public:
  DevToolsClientView(views::Widget* widget,
                     views::View* contents,
                     InspectableWebContentsView* view)
      : views::ClientView(widget, contents), view_(view) {}
  // Returning false vetoes the widget's own close. The request travels through the host instead,
  // and the window goes when CloseDevTools calls CloseNow.
  bool CanClose() override {
    view_->OnWindowCloseRequested();
    return false;
  }

 private:
  InspectableWebContentsView* const view_;
};

}  // namespace

// Supplies the undocked window with its title, contents and client view. It holds plain pointers
// to the view and the contents, so both have to outlive the widget that owns this delegate.
class InspectableWebContentsView::WindowDelegate
    : public views::WidgetDelegate {
 public:
  WindowDelegate(InspectableWebContentsView* view, views::View* contents)
      : view_(view), contents_(contents) {
    SetCanResize(true);
    SetCanMaximize(true);
    SetCanMinimize(true);
  }
  views::View* GetContentsView() override { return contents_; }
  views::View* GetInitiallyFocusedView() override { return contents_; }
  std::u16string GetWindowTitle() const override { return view_->GetTitle(); }
  views::ClientView* CreateClientView(views::Widget* widget) override {
    return new DevToolsClientView(widget, contents_, view_);
  }

 private:
  InspectableWebContentsView* const view_;
  views::View* const contents_;
};

InspectableWebContentsView::InspectableWebContentsView(
    InspectableWebContents* host)
    : host_(host) {
  // A parent view must not delete this object; its lifetime belongs to whoever created it.
  set_owned_by_client();
  SetFocusBehavior(FocusBehavior::ALWAYS);
  if (content::WebContents* page = host->GetWebContents())
    contents_view_ = page->GetPageView();
  if (contents_view_)
    AddChildView(contents_view_);
}

// The host must still be alive here, as it is asked for the front end and given the bounds. The
// front end's view is taken out before the window closes, so that it isn't torn down with the
// window's view tree. The window is reset by hand because undocked_contents_ is declared after it
// and would otherwise be destroyed first, while the window still points to it.
InspectableWebContentsView::~InspectableWebContentsView() {
  if (undocked_window_)
    host_->SaveDevToolsBounds(undocked_window_->GetWindowBoundsInScreen());
  DetachDevToolsView();
  if (undocked_window_)
    undocked_window_->CloseNow();
  undocked_window_.reset();
  // The page's view may have been moved to another parent meanwhile; it is removed only if it is
  // still a child here.
  if (contents_view_ && contents_view_->parent() == this)
    RemoveChildView(contents_view_);
}

// Without a front end view this returns with devtools_parent_ null, which Layout and ShowDevTools
// read as nothing attached.
void InspectableWebContentsView::AttachDevToolsView(views::View* parent) {
  DetachDevToolsView();
  content::WebContents* devtools = host_->GetDevToolsWebContents();
  views::View* view = devtools ? devtools->GetPageView() : nullptr;
  if (!view)
    return;
  // A view has one parent at a time, so it leaves its current one, whoever that is, before it is
  // added here.
  if (view->parent())
    view->parent()->RemoveChildView(view);
  // Below the page: the page, added after it, draws over it where the
  // front end placed it.
  parent->AddChildViewAt(view, 0);
  devtools_parent_ = parent;
}

void InspectableWebContentsView::DetachDevToolsView() {
  if (!devtools_parent_)
    return;
  content::WebContents* devtools = host_->GetDevToolsWebContents();
  views::View* view = devtools ? devtools->GetPageView() : nullptr;
  // If something else has taken the view since, it is left with its new parent and just the record
  // is cleared.
  if (view && view->parent() == devtools_parent_)
    devtools_parent_->RemoveChildView(view);
  devtools_parent_ = nullptr;
}

// Does nothing when already showing, so a change of dock side or window has to go through
// CloseDevTools first, as SetIsDocked does.
void InspectableWebContentsView::ShowDevTools(bool activate) {
  if (devtools_visible_)
    return;
  devtools_visible_ = true;
  if (undocked_window_) {
    AttachDevToolsView(undocked_contents_.get());
    undocked_window_->SetBounds(host_->GetDevToolsBounds());
    if (activate)
      undocked_window_->Show();
    else
      undocked_window_->ShowInactive();
    undocked_contents_->Layout();
    // Layout reports a resize only for a docked front end, so the undocked case reports it here.
    if (delegate_)
      delegate_->DevToolsResized();
    return;
  }
  docked_ = true;
  AttachDevToolsView(this);
  if (activate && devtools_parent_) {
    content::WebContents* devtools = host_->GetDevToolsWebContents();
    if (devtools && devtools->GetPageView())
      devtools->GetPageView()->RequestFocus();
  }
  InvalidateLayout();
  Layout();
}

void InspectableWebContentsView::CloseDevTools() {
  if (!devtools_visible_)
    return;
  devtools_visible_ = false;
  if (undocked_window_) {
    // A minimized window's current bounds are no use for reopening, so the bounds it would be
    // restored to are saved instead.
    host_->SaveDevToolsBounds(undocked_window_->IsMinimized()
                                  ? undocked_window_->GetRestoredBounds()
                                  : undocked_window_->GetWindowBoundsInScreen());
    // The order matters: the front end's view leaves first so that it survives the window, then
    // the window goes, and only then the contents view, which the window's delegate and client
    // view point to.
    DetachDevToolsView();
    undocked_window_->CloseNow();
    undocked_window_.reset();
    undocked_contents_.reset();
    window_delegate_ = nullptr;
  } else {
    DetachDevToolsView();
    docked_ = false;
  }
  // The rectangle belongs to the session that ends here. The next docked opening starts from the
  // one third split until the front end sends a new one.
  has_inspected_page_bounds_ = false;
  InvalidateLayout();
  Layout();
}

bool InspectableWebContentsView::IsDevToolsViewFocused() const {
  if (!devtools_visible_)
    return false;
  content::WebContents* devtools = host_->GetDevToolsWebContents();
  views::View* view = devtools ? devtools->GetPageView() : nullptr;
  if (!view)
    return false;
  // In a window of its own, the view counts as focused only while that window is also the active
  // one.
  if (undocked_window_)
    return undocked_window_->IsActive() && view->HasFocus();
  return view->HasFocus();
}

// Closing first puts both cases on the same footing: undocked_window_ is null afterwards, so when
// docked is true ShowDevTools takes the docked path. DevTools ends up showing even if it was
// closed before the call.
void InspectableWebContentsView::SetIsDocked(bool docked, bool activate) {
  CloseDevTools();
  if (!docked) {
    undocked_contents_ = std::make_unique<FillView>();
    // The unique_ptr owns this view, so the widget's view tree must not delete it as well.
    undocked_contents_->set_owned_by_client();
    auto delegate = std::make_unique<WindowDelegate>(this,
                                                     undocked_contents_.get());
    window_delegate_ = delegate.get();
    // The widget takes over the delegate, which is why it is released below and only a plain
    // pointer is kept.
    delegate->SetOwnedByWidget(true);
    undocked_window_ = std::make_unique<views::Widget>();
    views::Widget::InitParams params;
    params.ownership = views::Widget::InitParams::CLIENT_OWNS_WIDGET;
    params.delegate = delegate.release();
    params.bounds = host_->GetDevToolsBounds();
    params.wm_role_name = "devtools";
    undocked_window_->Init(std::move(params));
  }
  ShowDevTools(activate);
}

void InspectableWebContentsView::SetInspectedPageBounds(
    const gfx::Rect& bounds) {
  inspected_page_bounds_ = bounds;
  has_inspected_page_bounds_ = true;
  InvalidateLayout();
  Layout();
}

// A title that arrives while no window exists is dropped. The new text has to be stored before the
// update, because the window reads it back through GetTitle.
void InspectableWebContentsView::SetTitle(const std::u16string& title) {
  if (!undocked_window_)
    return;
  title_ = title;
  undocked_window_->UpdateWindowTitle();
}

void InspectableWebContentsView::OnWindowCloseRequested() {
  host_->CloseDevTools();
}

void InspectableWebContentsView::OnFocus() {
  if (contents_view_)
    contents_view_->RequestFocus();
}

// While docked, the front end's view gets the whole area and the page is laid over part of it.
// Otherwise the page fills the area.
void InspectableWebContentsView::Layout() {
  const gfx::Rect area = GetContentsBounds();
  content::WebContents* devtools = host_->GetDevToolsWebContents();
  views::View* devtools_view =
      docked_ && devtools_parent_ == this && devtools ? devtools->GetPageView()
                                                      : nullptr;
  if (!devtools_view) {
    if (contents_view_)
      contents_view_->SetBoundsRect(area);
  } else {
    devtools_view->SetBoundsRect(area);
    gfx::Rect page = area;
    if (has_inspected_page_bounds_) {
      page = inspected_page_bounds_;
      // The front end's rectangle is relative to the shared area, so it is shifted by the area's
      // origin and then clipped. In an area of 900 x 600 at the origin, a page at x 100 with width
      // 1000 is cut to width 800.
      page.Offset(area.x(), area.y());
      page.Intersect(area);
    } else {
      // Until the front end places the page: a third of the area goes to
      // DevTools on the side the dock state names.
      const std::string& side = host_->dock_state();
      // With an area of 900 x 600, "left" puts the page at x 300 with width 600, and "bottom"
      // gives it the top 400 pixels. Any other state leaves DevTools the 300 pixels on the right.
      const int w = area.width() * 2 / 3;
      const int h = area.height() * 2 / 3;
      if (side == "left")
        page = gfx::Rect(area.right() - w, area.y(), w, area.height());
      else if (side == "bottom")
        page = gfx::Rect(area.x(), area.y(), area.width(), h);
      else
        page = gfx::Rect(area.x(), area.y(), w, area.height());
    }
    if (contents_view_)
      contents_view_->SetBoundsRect(page);
  }
  // Children are laid out explicitly, so their contents are refreshed even when their bounds came
  // out unchanged.
  for (views::View* child : children())
    child->Layout();
  if (devtools_view && delegate_)
    delegate_->DevToolsResized();
}

}  // namespace kestrune
