/*
 * Runs a notifier over hand-built display lists and checks what reaches an observer. The observer
 * turns its callbacks into lines of text, so one comparison covers their order, ids and metric
 * bits together. The static bit comparison is tested separately, without an observer.
 */
#include "ui/display/display_change_notifier.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace display {
namespace {

class Recorder : public DisplayObserver {
 public:
  void OnDisplayAdded(const Display& d) override {
    log.push_back("added " + std::to_string(d.id()));
  }
  void OnDisplayRemoved(const Display& d) override {
    log.push_back("removed " + std::to_string(d.id()));
  }
  void OnDisplayMetricsChanged(const Display& d, uint32_t metrics) override {
    log.push_back("changed " + std::to_string(d.id()) + " " +
                  std::to_string(metrics));
  }
  std::vector<std::string> log;
};

Display Make(int64_t id, gfx::Rect bounds) {
  return Display(id, bounds);
}

TEST(DisplayChangeNotifierTest, TellsRemovalsAdditionsThenChanges) {
  DisplayChangeNotifier notifier;
  Recorder recorder;
  notifier.AddObserver(&recorder);

  // Only the work area differs from the old display 2: 560 high instead of 600. The bounds bit
  // therefore stays out of the expected 2 | 16 = 18.
  Display moved = Make(2, {1000, 0, 800, 600});
  moved.set_work_area({1000, 0, 800, 560});
  Display rotated_scaled = Make(3, {0, 0, 100, 100});
  rotated_scaled.set_rotation(Display::ROTATE_90);
  rotated_scaled.set_device_scale_factor(2);
  rotated_scaled.set_work_area({0, 0, 50, 50});
  // The new list runs 3, 2, 4, yet the addition of 4 must come before both changes. The changes
  // follow the new list's order, not the old one's.
  notifier.NotifyDisplaysChanged(
      {Make(1, {0, 0, 1000, 800}), Make(2, {1000, 0, 800, 600}),
       Make(3, {0, 0, 100, 100})},
      {rotated_scaled, moved, Make(4, {0, 800, 640, 480})}, 1, 2);

  EXPECT_EQ(recorder.log,
            (std::vector<std::string>{
                "removed 1", "added 4",
                // Work area, scale and rotation.
                "changed 3 " + std::to_string(2 | 4 | 8),
                // Work area, and it became the primary one.
                "changed 2 " + std::to_string(2 | 16)}));
}

TEST(DisplayChangeNotifierTest, SameListTellsNothing) {
  DisplayChangeNotifier notifier;
  Recorder recorder;
  notifier.AddObserver(&recorder);
  const std::vector<Display> list = {Make(7, {0, 0, 10, 10})};
  notifier.NotifyDisplaysChanged(list, list, 7, 7);
  EXPECT_TRUE(recorder.log.empty());

  // With the observer gone, even a real removal of display 7 must leave the log empty.
  notifier.RemoveObserver(&recorder);
  notifier.NotifyDisplaysChanged(list, {}, 7, -1);
  EXPECT_TRUE(recorder.log.empty());
}

TEST(DisplayChangeNotifierTest, ChangedMetricsBits) {
  Display a = Make(1, {0, 0, 10, 10});
  Display b = a;
  EXPECT_EQ(DisplayChangeNotifier::ChangedMetrics(a, b), 0u);
  b.set_bounds({0, 0, 20, 10});
  // Restoring the work area keeps its bit out of the result, which leaves 1 | 64 | 128 = 193.
  b.set_work_area(a.work_area());
  b.set_display_frequency(60);
  b.set_label("x");
  EXPECT_EQ(DisplayChangeNotifier::ChangedMetrics(a, b),
            DisplayObserver::DISPLAY_METRIC_BOUNDS |
                DisplayObserver::DISPLAY_METRIC_REFRESH_RATE |
                DisplayObserver::DISPLAY_METRIC_LABEL);
}

}  // namespace
}  // namespace display
