/*
 * Lets outside code follow a view's changes without subclassing it; the notifications have empty
 * bodies, so an observer overrides just those it needs.
 */
#ifndef UI_VIEWS_VIEW_OBSERVER_H_
#define UI_VIEWS_VIEW_OBSERVER_H_

#include "base/observer_list_types.h"

namespace views {

class View;

class ViewObserver : public base::CheckedObserver {
 public:
  virtual void OnViewBoundsChanged(View* observed_view) {}
  virtual void OnViewVisibilityChanged(View* observed_view) {}
  virtual void OnChildViewAdded(View* observed_view, View* child) {}
  virtual void OnChildViewRemoved(View* observed_view, View* child) {}
  // Called at the start of the view's destructor.
  virtual void OnViewIsDeleting(View* observed_view) {}

 protected:
  // Protected, so code holding a ViewObserver pointer cannot delete the observer through it.
  ~ViewObserver() override = default;
};

}  // namespace views

#endif  // UI_VIEWS_VIEW_OBSERVER_H_
