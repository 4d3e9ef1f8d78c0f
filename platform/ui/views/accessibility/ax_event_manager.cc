/*
 * Passes each view event synchronously to the registered observers through one process-wide
 * manager.
 */
#include "ui/views/accessibility/ax_event_manager.h"

#include "base/no_destructor.h"

namespace views {

// static
AXEventManager* AXEventManager::Get() {
  // Made on the first call and never destroyed, so observers can still unregister while the
  // process shuts down.
  static base::NoDestructor<AXEventManager> manager;
  return manager.get();
}

AXEventManager::AXEventManager() = default;
AXEventManager::~AXEventManager() = default;

void AXEventManager::AddObserver(AXEventObserver* observer) {
  observers_.AddObserver(observer);
}

void AXEventManager::RemoveObserver(AXEventObserver* observer) {
  observers_.RemoveObserver(observer);
}

void AXEventManager::NotifyViewEvent(View* view, ax::mojom::Event event) {
  for (AXEventObserver& observer : observers_) observer.OnViewEvent(view, event);
}

}  // namespace views
