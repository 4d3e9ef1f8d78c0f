#ifndef UI_DISPLAY_DISPLAY_CHANGE_NOTIFIER_H_
#define UI_DISPLAY_DISPLAY_CHANGE_NOTIFIER_H_

#include <stdint.h>

#include <vector>

#include "base/observer_list.h"
#include "ui/display/display.h"
#include "ui/display/display_observer.h"

namespace display {

// Compares two display lists, matched by id, and tells observers what
// changed: removals first, then additions, then metric changes, each in
// list order.
class DisplayChangeNotifier {
 public:
  DisplayChangeNotifier();
  DisplayChangeNotifier(const DisplayChangeNotifier&) = delete;
  DisplayChangeNotifier& operator=(const DisplayChangeNotifier&) = delete;
  ~DisplayChangeNotifier();

  void AddObserver(DisplayObserver* observer);
  void RemoveObserver(DisplayObserver* observer);
  bool HasObservers() const { return !observers_.empty(); }

  // The DisplayObserver metric bits in which `a` and `b` differ (their
  // ids are not compared). `primary_changed` adds the primary bit.
  static uint32_t ChangedMetrics(const Display& a, const Display& b);

  void NotifyDisplaysChanged(const std::vector<Display>& old_displays,
                             const std::vector<Display>& new_displays,
                             int64_t old_primary_id,
                             int64_t new_primary_id);

 private:
  base::ObserverList<DisplayObserver> observers_;
};

}  // namespace display

#endif  // UI_DISPLAY_DISPLAY_CHANGE_NOTIFIER_H_
