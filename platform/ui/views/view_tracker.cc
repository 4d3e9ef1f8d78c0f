/*
 * Keeps a view pointer by observing the view; registration and pointer change together in SetView.
 */
#include "ui/views/view_tracker.h"

#include "ui/views/view.h"

namespace views {

ViewTracker::ViewTracker(View* view) {
  SetView(view);
}

ViewTracker::~ViewTracker() {
  SetView(nullptr);
}

void ViewTracker::SetView(View* view) {
  if (view == view_)
    return;
  if (view_)
    view_->RemoveObserver(this);
  view_ = view;
  if (view_)
    view_->AddObserver(this);
}

void ViewTracker::OnViewIsDeleting(View* observed_view) {
  // Unregisters while the view can still be called.
  SetView(nullptr);
}

}  // namespace views
