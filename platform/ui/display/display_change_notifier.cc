/*
 * Compares two snapshots of the display list and tells observers about the differences.
 * NotifyDisplaysChanged matches displays by id, reports removals, then additions, then changes,
 * and uses ChangedMetrics to work out which properties of a surviving display differ. The caller
 * supplies both lists and both primary ids; no snapshot is kept here.
 */
#include "ui/display/display_change_notifier.h"

#include <algorithm>

namespace display {

namespace {

// The pointer refers to an element of `displays`, so it holds only while that vector lives and is
// not modified.
const Display* FindById(const std::vector<Display>& displays, int64_t id) {
  auto it = std::find_if(displays.begin(), displays.end(),
                         [id](const Display& d) { return d.id() == id; });
  return it == displays.end() ? nullptr : &*it;
}

}  // namespace

DisplayChangeNotifier::DisplayChangeNotifier() = default;
DisplayChangeNotifier::~DisplayChangeNotifier() = default;

void DisplayChangeNotifier::AddObserver(DisplayObserver* observer) {
  observers_.AddObserver(observer);
}

void DisplayChangeNotifier::RemoveObserver(DisplayObserver* observer) {
  observers_.RemoveObserver(observer);
}

// static
uint32_t DisplayChangeNotifier::ChangedMetrics(const Display& a,
                                               const Display& b) {
  // Each difference adds its own flag, so one result can carry several. Being primary is not a
  // property of Display, so NotifyDisplaysChanged adds that flag itself.
  uint32_t changed = DisplayObserver::DISPLAY_METRIC_NONE;
  if (a.bounds() != b.bounds())
    changed |= DisplayObserver::DISPLAY_METRIC_BOUNDS;
  if (a.work_area() != b.work_area())
    changed |= DisplayObserver::DISPLAY_METRIC_WORK_AREA;
  if (a.device_scale_factor() != b.device_scale_factor())
    changed |= DisplayObserver::DISPLAY_METRIC_DEVICE_SCALE_FACTOR;
  if (a.rotation() != b.rotation())
    changed |= DisplayObserver::DISPLAY_METRIC_ROTATION;
  // The colour space and both depths share one flag, so observers cannot tell from it which of the
  // three changed.
  if (a.color_space() != b.color_space() ||
      a.color_depth() != b.color_depth() ||
      a.depth_per_component() != b.depth_per_component()) {
    changed |= DisplayObserver::DISPLAY_METRIC_COLOR_SPACE;
  }
  if (a.display_frequency() != b.display_frequency())
    changed |= DisplayObserver::DISPLAY_METRIC_REFRESH_RATE;
  if (a.label() != b.label())
    changed |= DisplayObserver::DISPLAY_METRIC_LABEL;
  return changed;
}

void DisplayChangeNotifier::NotifyDisplaysChanged(
    const std::vector<Display>& old_displays,
    const std::vector<Display>& new_displays,
    int64_t old_primary_id,
    int64_t new_primary_id) {
  // Observers get the old description here, as the display no longer appears in the new list.
  for (const Display& old_display : old_displays) {
    if (!FindById(new_displays, old_display.id())) {
      for (DisplayObserver& observer : observers_)
        observer.OnDisplayRemoved(old_display);
    }
  }
  for (const Display& new_display : new_displays) {
    if (!FindById(old_displays, new_display.id())) {
      for (DisplayObserver& observer : observers_)
        observer.OnDisplayAdded(new_display);
    }
  }
  for (const Display& new_display : new_displays) {
    const Display* old_display = FindById(old_displays, new_display.id());
    // A new display has already been announced as added, so it gets no change notice, even when it
    // is now the primary one.
    if (!old_display)
      continue;
    uint32_t changed = ChangedMetrics(*old_display, new_display);
    // True when the display became primary or ceased to be. If the primary id goes from 1 to 2 and
    // both displays stay, both are reported with this flag.
    if ((new_display.id() == new_primary_id) !=
        (old_display->id() == old_primary_id)) {
      changed |= DisplayObserver::DISPLAY_METRIC_PRIMARY;
    }
    // Displays that stayed the same are skipped, so passing two equal lists and the same primary
    // id notifies nobody.
    if (changed == DisplayObserver::DISPLAY_METRIC_NONE)
      continue;
    for (DisplayObserver& observer : observers_)
      observer.OnDisplayMetricsChanged(new_display, changed);
  }
}

}  // namespace display
