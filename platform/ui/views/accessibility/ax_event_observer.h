#ifndef UI_VIEWS_ACCESSIBILITY_AX_EVENT_OBSERVER_H_
#define UI_VIEWS_ACCESSIBILITY_AX_EVENT_OBSERVER_H_

#include "base/observer_list_types.h"
#include "ui/accessibility/ax_enums.h"

namespace views {

class View;

// Hears the accessibility events of every view.
class AXEventObserver : public base::CheckedObserver {
 public:
  virtual void OnViewEvent(View* view, ax::mojom::Event event) = 0;
};

}  // namespace views

#endif  // UI_VIEWS_ACCESSIBILITY_AX_EVENT_OBSERVER_H_
