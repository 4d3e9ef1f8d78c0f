/*
 * Stretches one contents view over the client area and takes its size limits from it. Without a
 * contents view the sizes are empty and Layout does nothing.
 */
#include "ui/views/window/client_view.h"

#include "ui/base/hit_test.h"

namespace views {

ClientView::ClientView(Widget* widget, View* contents_view)
    : contents_view_(contents_view) {
  if (contents_view_)
    AddChildView(contents_view_);
}

ClientView::~ClientView() = default;

const char* ClientView::GetClassName() const {
  return "ClientView";
}

bool ClientView::CanClose() {
  return true;
}

int ClientView::NonClientHitTest(const gfx::Point& point) {
  // The point is in the parent's coordinates, so it is compared with bounds(), not
  // GetLocalBounds(), whose origin is the view's own corner.
  return bounds().Contains(point) ? HTCLIENT : HTNOWHERE;
}

void ClientView::Layout() {
  if (contents_view_)
    contents_view_->SetBoundsRect(GetLocalBounds());
}

gfx::Size ClientView::CalculatePreferredSize() const {
  return contents_view_ ? contents_view_->GetPreferredSize() : gfx::Size();
}

gfx::Size ClientView::GetMinimumSize() const {
  return contents_view_ ? contents_view_->GetMinimumSize() : gfx::Size();
}

gfx::Size ClientView::GetMaximumSize() const {
  return contents_view_ ? contents_view_->GetMaximumSize() : gfx::Size();
}

}  // namespace views
