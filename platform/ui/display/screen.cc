#include "ui/display/screen.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <limits>

namespace display {

namespace {

Screen* g_screen_override = nullptr;

Display DisplayFromMonitor(GdkMonitor* monitor, int index) {
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  GdkRectangle workarea;
  gdk_monitor_get_workarea(monitor, &workarea);
  Display display(index, gfx::Rect(geometry.x, geometry.y, geometry.width,
                                   geometry.height));
  display.set_work_area(
      gfx::Rect(workarea.x, workarea.y, workarea.width, workarea.height));
  display.set_device_scale_factor(
      static_cast<float>(gdk_monitor_get_scale_factor(monitor)));
  const int refresh_mhz = gdk_monitor_get_refresh_rate(monitor);
  display.set_display_frequency(refresh_mhz / 1000.0f);
  if (const char* model = gdk_monitor_get_model(monitor))
    display.set_label(model);
  return display;
}

// The squared distance from `point` to `rect` (0 inside).
int64_t SquaredDistance(const gfx::Rect& rect, const gfx::Point& point) {
  const int64_t dx = point.x() < rect.x()        ? rect.x() - point.x()
                     : point.x() >= rect.right() ? point.x() - rect.right() + 1
                                                 : 0;
  const int64_t dy = point.y() < rect.y() ? rect.y() - point.y()
                     : point.y() >= rect.bottom()
                         ? point.y() - rect.bottom() + 1
                         : 0;
  return dx * dx + dy * dy;
}

class ScreenGdk : public Screen {
 public:
  std::vector<Display> GetAllDisplays() const override {
    std::vector<Display> displays;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) {
      displays.emplace_back(0, gfx::Rect());
      return displays;
    }
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
      if (GdkMonitor* monitor = gdk_display_get_monitor(display, i))
        displays.push_back(DisplayFromMonitor(monitor, i));
    }
    if (displays.empty())
      displays.emplace_back(0, gfx::Rect());
    return displays;
  }

  Display GetPrimaryDisplay() const override {
    GdkDisplay* display = gdk_display_get_default();
    if (display) {
      GdkMonitor* primary = gdk_display_get_primary_monitor(display);
      const int count = gdk_display_get_n_monitors(display);
      for (int i = 0; i < count; ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        // Without a primary monitor the first one counts.
        if (monitor && (monitor == primary || !primary))
          return DisplayFromMonitor(monitor, i);
      }
    }
    return Display(0, gfx::Rect());
  }

  gfx::Point GetCursorScreenPoint() override {
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
      return gfx::Point();
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer)
      return gfx::Point();
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return gfx::Point(x, y);
  }

  Display GetDisplayNearestWindow(gfx::NativeWindow window) const override {
    GdkDisplay* display = gdk_display_get_default();
    GdkWindow* gdk_window =
        window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
    if (!display || !gdk_window)
      return GetPrimaryDisplay();
    GdkMonitor* monitor =
        gdk_display_get_monitor_at_window(display, gdk_window);
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
      if (gdk_display_get_monitor(display, i) == monitor)
        return DisplayFromMonitor(monitor, i);
    }
    return GetPrimaryDisplay();
  }
};

}  // namespace

// static
Screen* Screen::GetScreen() {
  if (g_screen_override)
    return g_screen_override;
  static ScreenGdk* const screen = new ScreenGdk();
  return screen;
}

// static
void Screen::SetScreenInstance(Screen* screen) {
  g_screen_override = screen;
}

Display Screen::GetDisplayNearestPoint(const gfx::Point& point) const {
  const std::vector<Display> displays = GetAllDisplays();
  const Display* best = &displays.front();
  int64_t best_distance = std::numeric_limits<int64_t>::max();
  for (const Display& display : displays) {
    const int64_t distance = SquaredDistance(display.bounds(), point);
    if (distance < best_distance) {
      best_distance = distance;
      best = &display;
    }
  }
  return *best;
}

Display Screen::GetDisplayMatching(const gfx::Rect& rect) const {
  const std::vector<Display> displays = GetAllDisplays();
  const Display* best = nullptr;
  int64_t best_area = 0;
  for (const Display& display : displays) {
    const int64_t area =
        gfx::IntersectRects(display.bounds(), rect).size().Area64();
    if (area > best_area) {
      best_area = area;
      best = &display;
    }
  }
  return best ? *best : GetDisplayNearestPoint(rect.CenterPoint());
}

Display Screen::GetDisplayNearestWindow(gfx::NativeWindow window) const {
  return GetPrimaryDisplay();
}

}  // namespace display
