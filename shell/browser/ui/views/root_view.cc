#include "shell/browser/ui/views/root_view.h"

#include <algorithm>

#include "shell/browser/native_window.h"

namespace kestrune {

RootView::RootView(NativeWindow* window) : window_(window) {
  set_owned_by_client();
}

RootView::~RootView() = default;

const char* RootView::GetClassName() const {
  return "RootView";
}

void RootView::SetMenuBarVisibility(bool visible) {
  // Without a content view, or without a menu bar, there is nothing to
  // show or hide.
  if (!content_view() || !HasMenu() || menu_bar_visible_ == visible)
    return;
  menu_bar_visible_ = visible;
  InvalidateLayout();
}

views::View* RootView::content_view() const {
  return window_->content_view();
}

void RootView::Layout() {
  views::View* content = content_view();
  if (!content)
    return;
  const int menu_bar_height = menu_bar_visible_ ? kMenuBarHeight : 0;
  content->SetBounds(0, menu_bar_height, width(),
                     std::max(height() - menu_bar_height, 0));
}

gfx::Size RootView::GetMinimumSize() const {
  return window_->GetMinimumSize();
}

gfx::Size RootView::GetMaximumSize() const {
  return window_->GetMaximumSize();
}

}  // namespace kestrune
