#ifndef UI_VIEWS_ACCESSIBILITY_AX_EVENT_MANAGER_H_
#define UI_VIEWS_ACCESSIBILITY_AX_EVENT_MANAGER_H_

#include "base/no_destructor.h"
#include "base/observer_list.h"
#include "ui/accessibility/ax_enums.h"
#include "ui/views/accessibility/ax_event_observer.h"

namespace views {

// Where View::NotifyAccessibilityEvent sends the events of all views, for
// whoever listens (the desktop's accessibility bridge, tools). UI thread
// only.
class AXEventManager {
 public:
  static AXEventManager* Get();

  AXEventManager(const AXEventManager&) = delete;
  AXEventManager& operator=(const AXEventManager&) = delete;

  void AddObserver(AXEventObserver* observer);
  void RemoveObserver(AXEventObserver* observer);
  void NotifyViewEvent(View* view, ax::mojom::Event event);

 private:
  friend class base::NoDestructor<AXEventManager>;
  AXEventManager();
  ~AXEventManager();

  base::ObserverList<AXEventObserver> observers_;
};

}  // namespace views

#endif  // UI_VIEWS_ACCESSIBILITY_AX_EVENT_MANAGER_H_
