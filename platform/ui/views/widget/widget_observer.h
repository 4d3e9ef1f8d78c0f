#ifndef UI_VIEWS_WIDGET_WIDGET_OBSERVER_H_
#define UI_VIEWS_WIDGET_WIDGET_OBSERVER_H_

#include "base/observer_list_types.h"
#include "ui/gfx/geometry/rect.h"

namespace views {

class Widget;

class WidgetObserver : public base::CheckedObserver {
 public:
  virtual void OnWidgetActivationChanged(Widget* widget, bool active) {}
  // The window's bounds on the screen changed (a move, a resize or both).
  virtual void OnWidgetBoundsChanged(Widget* widget,
                                     const gfx::Rect& new_bounds) {}
  virtual void OnWidgetVisibilityChanged(Widget* widget, bool visible) {}
  // The native window is about to go / has gone.
  virtual void OnWidgetDestroying(Widget* widget) {}
  virtual void OnWidgetDestroyed(Widget* widget) {}

 protected:
  ~WidgetObserver() override = default;
};

}  // namespace views

#endif  // UI_VIEWS_WIDGET_WIDGET_OBSERVER_H_
