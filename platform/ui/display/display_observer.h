#ifndef UI_DISPLAY_DISPLAY_OBSERVER_H_
#define UI_DISPLAY_DISPLAY_OBSERVER_H_

#include <stdint.h>

#include "base/observer_list_types.h"
#include "ui/display/display.h"

namespace display {

// Told of changes of the display list, on the UI thread, once the platform
// has read the new configuration.
class DisplayObserver : public base::CheckedObserver {
 public:
  // Bits of `changed_metrics`.
  enum DisplayMetric : uint32_t {
    DISPLAY_METRIC_NONE = 0,
    DISPLAY_METRIC_BOUNDS = 1 << 0,
    DISPLAY_METRIC_WORK_AREA = 1 << 1,
    DISPLAY_METRIC_DEVICE_SCALE_FACTOR = 1 << 2,
    DISPLAY_METRIC_ROTATION = 1 << 3,
    DISPLAY_METRIC_PRIMARY = 1 << 4,
    DISPLAY_METRIC_COLOR_SPACE = 1 << 5,
    DISPLAY_METRIC_REFRESH_RATE = 1 << 6,
    DISPLAY_METRIC_LABEL = 1 << 7,
  };

  virtual void OnDisplayAdded(const Display& new_display) {}
  virtual void OnDisplayRemoved(const Display& old_display) {}
  virtual void OnDisplayMetricsChanged(const Display& display,
                                       uint32_t changed_metrics) {}

 protected:
  ~DisplayObserver() override = default;
};

}  // namespace display

#endif  // UI_DISPLAY_DISPLAY_OBSERVER_H_
