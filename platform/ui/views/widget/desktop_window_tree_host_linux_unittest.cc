#include "ui/views/widget/desktop_window_tree_host_linux.h"

#include <gdk/gdk.h>

#include <vector>

#include "gtest/gtest.h"

namespace views {
namespace {

// GDK tells a pinch's scale since it began; each event passed on tells
// the step since the last one.
TEST(DesktopWindowTreeHostLinuxTest, TouchpadPinchBecomesSteps) {
  struct Case {
    GdkTouchpadGesturePhase phase;
    double scale;
    ui::EventType type;
    double step;
  };
  const std::vector<Case> cases = {
      {GDK_TOUCHPAD_GESTURE_PHASE_BEGIN, 1, ui::EventType::kPinchBegin, 1},
      {GDK_TOUCHPAD_GESTURE_PHASE_UPDATE, 1.5, ui::EventType::kPinchUpdate, 1.5},
      {GDK_TOUCHPAD_GESTURE_PHASE_UPDATE, 3, ui::EventType::kPinchUpdate, 2},
      {GDK_TOUCHPAD_GESTURE_PHASE_UPDATE, 1.5, ui::EventType::kPinchUpdate, 0.5},
      // A scale that is no positive number counts as the pinch's start.
      {GDK_TOUCHPAD_GESTURE_PHASE_UPDATE, -1, ui::EventType::kPinchUpdate, 1 / 1.5},
      {GDK_TOUCHPAD_GESTURE_PHASE_END, 1, ui::EventType::kPinchEnd, 1},
      // The next pinch starts afresh.
      {GDK_TOUCHPAD_GESTURE_PHASE_BEGIN, 1, ui::EventType::kPinchBegin, 1},
      {GDK_TOUCHPAD_GESTURE_PHASE_UPDATE, 0.8, ui::EventType::kPinchUpdate, 0.8},
      {GDK_TOUCHPAD_GESTURE_PHASE_CANCEL, 0.8, ui::EventType::kPinchEnd, 1},
  };
  double last_scale = 1;
  for (const Case& c : cases) {
    GdkEventTouchpadPinch gdk = {};
    gdk.type = GDK_TOUCHPAD_PINCH;
    gdk.phase = c.phase;
    gdk.scale = c.scale;
    gdk.x = 12.5;
    gdk.y = 30;
    gdk.x_root = 112;
    gdk.y_root = 230;
    gdk.state = GDK_CONTROL_MASK;
    std::optional<ui::PinchEvent> event =
        DesktopWindowTreeHostLinux::PinchFromGdk(gdk, &last_scale);
    ASSERT_TRUE(event);
    EXPECT_EQ(c.type, event->type());
    EXPECT_DOUBLE_EQ(c.step, event->scale()) << c.scale;
    EXPECT_EQ(gfx::Point(12, 30), event->location());
    EXPECT_EQ(gfx::Point(112, 230), event->root_location());
    EXPECT_TRUE(event->flags() & ui::EF_CONTROL_DOWN);
  }
}

}  // namespace
}  // namespace views
