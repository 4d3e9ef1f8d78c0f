/*
 * Supplies the process-wide screen, backed by XRandR when there is an X connection and by GDK's
 * monitors otherwise, along with the geometric lookups shared by all screens. Queries go through
 * Current(), which reads the displays afresh unless observers are registered; then it returns the
 * cached snapshot. The first observer fills the cache and starts watching, and the last one to
 * leave undoes both. In between, native events schedule a single posted refresh, which replaces
 * the cache and hands the old and new lists to the notifier.
 */
#include "ui/display/screen.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/memory/weak_ptr.h"
#include "base/task/single_thread_task_runner.h"
#include "ui/base/x/x11_util.h"
#include "ui/display/display_change_notifier.h"
#include "ui/display/x11/x11_display_util.h"

// Xlib last: its macros clash with names above.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <gdk/gdkx.h>

namespace display {

namespace {

Screen* g_screen_override = nullptr;

// Ids here are the monitor's position in GDK's list, so they can shift when a monitor is added or
// removed.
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
  // GDK reports the rate in millihertz: 59940 becomes 59.94.
  const int refresh_mhz = gdk_monitor_get_refresh_rate(monitor);
  display.set_display_frequency(refresh_mhz / 1000.0f);
  if (const char* model = gdk_monitor_get_model(monitor))
    display.set_label(model);
  return display;
}

// The squared distance from `point` to `rect` (0 inside).
int64_t SquaredDistance(const gfx::Rect& rect, const gfx::Point& point) {
  // The right and bottom edges lie outside the rectangle, hence the + 1. With x = 0 and width
  // 1000, a point at x = 999 has dx 0 and one at x = 1000 has dx 1, so adjoining displays never
  // both claim a point.
  const int64_t dx = point.x() < rect.x()        ? rect.x() - point.x()
                     : point.x() >= rect.right() ? point.x() - rect.right() + 1
                                                 : 0;
  const int64_t dy = point.y() < rect.y() ? rect.y() - point.y()
                     : point.y() >= rect.bottom()
                         ? point.y() - rect.bottom() + 1
                         : 0;
  return dx * dx + dy * dy;
}

// One consistent reading of the configuration. The ids in primary_id and internal_ids refer to
// this list, so the three fields have to be replaced together.
struct Snapshot {
  std::vector<Display> displays;
  int64_t primary_id = Display::kInvalidDisplayId;
  std::vector<int64_t> internal_ids;
};

Snapshot ReadGdkMonitors() {
  Snapshot snapshot;
  GdkDisplay* display = gdk_display_get_default();
  if (!display)
    return snapshot;
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    if (!monitor)
      continue;
    // The id is the loop index, not the position in the vector, so a skipped null monitor leaves a
    // gap in the ids.
    snapshot.displays.push_back(DisplayFromMonitor(monitor, i));
    // Without a primary monitor the first one counts.
    if (monitor == primary ||
        snapshot.primary_id == Display::kInvalidDisplayId) {
      snapshot.primary_id = i;
    }
  }
  return snapshot;
}

// Tries XRandR, then GDK, then a single empty display with id 0. The result therefore has at least
// one display, which the front() calls in this file depend on.
Snapshot ReadDisplays() {
  Snapshot snapshot;
  if (::Display* xdisplay = ui::GetXDisplay()) {
    GdkWindow* root = gdk_get_default_root_window();
    const float scale =
        root ? static_cast<float>(gdk_window_get_scale_factor(root)) : 1.0f;
    X11DisplayList list =
        BuildDisplaysFromXRandR(xdisplay, ui::GetX11RootWindow(), scale);
    snapshot.displays = std::move(list.displays);
    snapshot.primary_id = list.primary_id;
    snapshot.internal_ids = std::move(list.internal_ids);
  }
  // The whole snapshot is replaced, not just the list, so that XRandR ids are not mixed with GDK's
  // index ids.
  if (snapshot.displays.empty())
    snapshot = ReadGdkMonitors();
  if (snapshot.displays.empty()) {
    snapshot.displays.emplace_back(0, gfx::Rect());
    snapshot.primary_id = 0;
  }
  return snapshot;
}

class ScreenLinux : public Screen {
 public:
  std::vector<Display> GetAllDisplays() const override {
    return Current().displays;
  }

  Display GetPrimaryDisplay() const override {
    // One snapshot serves both the list and the primary id. Two separate reads could straddle a
    // configuration change and disagree.
    const Snapshot snapshot = Current();
    for (const Display& display : snapshot.displays) {
      if (display.id() == snapshot.primary_id)
        return display;
    }
    return snapshot.displays.front();
  }

  bool IsInternalDisplayId(int64_t id) const override {
    // The GDK path fills no internal ids, so the answer there is false for every id.
    const Snapshot snapshot = Current();
    return std::find(snapshot.internal_ids.begin(), snapshot.internal_ids.end(),
                     id) != snapshot.internal_ids.end();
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
    // A widget that has not been realized has no GdkWindow yet, which leads to the primary display
    // below.
    GdkWindow* gdk_window =
        window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
    if (!gdk_window)
      return GetPrimaryDisplay();
    int x = 0;
    int y = 0;
    // The origin is in root window coordinates, the same space as the display bounds it is matched
    // against.
    gdk_window_get_origin(gdk_window, &x, &y);
    return GetDisplayMatching(gfx::Rect(x, y, gdk_window_get_width(gdk_window),
                                        gdk_window_get_height(gdk_window)));
  }

  void AddObserver(DisplayObserver* observer) override {
    if (!notifier_.HasObservers()) {
      // The cache is filled before any event can be handled, because Refresh compares against it
      // to find the first change.
      cached_ = ReadDisplays();
      StartWatching();
    }
    notifier_.AddObserver(observer);
  }

  void RemoveObserver(DisplayObserver* observer) override {
    notifier_.RemoveObserver(observer);
    if (!notifier_.HasObservers()) {
      StopWatching();
      cached_.reset();
    }
  }

 private:
  Snapshot Current() const { return cached_ ? *cached_ : ReadDisplays(); }

  void StartWatching() {
    if (watching_)
      return;
    watching_ = true;
    // With an X connection, changes arrive through an event filter on the root window; otherwise
    // through GDK's signal. StopWatching makes the same choice when it undoes this.
    if (::Display* xdisplay = ui::GetXDisplay()) {
      int error_base = 0;
      if (XRRQueryExtension(xdisplay, &randr_event_base_, &error_base)) {
        // The mask replaces this connection's earlier one: keep GDK's.
        XRRSelectInput(xdisplay, ui::GetX11RootWindow(),
                       RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask |
                           RROutputChangeNotifyMask |
                           RROutputPropertyNotifyMask);
      } else {
        // A negative base turns off the RandR test in Filter, which then reacts to work area
        // changes only.
        randr_event_base_ = -1;
      }
      // XSelectInput replaces the connection's whole event mask for the window, so the current
      // mask is read and extended. Selecting PropertyChangeMask alone would cut off the root
      // window events GDK has asked for.
      XWindowAttributes attributes;
      if (XGetWindowAttributes(xdisplay, ui::GetX11RootWindow(), &attributes)) {
        XSelectInput(xdisplay, ui::GetX11RootWindow(),
                     attributes.your_event_mask | PropertyChangeMask);
      }
      workarea_atom_ = ui::GetAtom("_NET_WORKAREA");
      gdk_window_add_filter(gdk_get_default_root_window(), &ScreenLinux::Filter,
                            this);
      return;
    }
    if (GdkScreen* screen = gdk_screen_get_default()) {
      monitors_changed_handler_ = g_signal_connect(
          screen, "monitors-changed", G_CALLBACK(&ScreenLinux::OnGdkChange),
          this);
    }
  }

  void StopWatching() {
    if (!watching_)
      return;
    watching_ = false;
    if (ui::GetXDisplay()) {
      // GDK finds the filter by function and data pointer together, so both must equal those given
      // to gdk_window_add_filter.
      gdk_window_remove_filter(gdk_get_default_root_window(),
                               &ScreenLinux::Filter, this);
    } else if (monitors_changed_handler_) {
      g_signal_handler_disconnect(gdk_screen_get_default(),
                                  monitors_changed_handler_);
      monitors_changed_handler_ = 0;
    }
    // Drops a Refresh that is posted but has not run. The flag must be cleared with it: left true,
    // it would make ScheduleRefresh return early after watching starts again, and no change would
    // be reported.
    weak_factory_.InvalidateWeakPtrs();
    refresh_pending_ = false;
  }

  static GdkFilterReturn Filter(GdkXEvent* gdk_xevent,
                                GdkEvent* event,
                                gpointer data) {
    auto* self = static_cast<ScreenLinux*>(data);
    const XEvent* xevent = static_cast<const XEvent*>(gdk_xevent);
    // RandR event types are offsets from a base the server assigns at run time. RRNotify covers
    // the CRTC, output and output property events selected in StartWatching.
    const bool randr =
        self->randr_event_base_ >= 0 &&
        (xevent->type == self->randr_event_base_ + RRScreenChangeNotify ||
         xevent->type == self->randr_event_base_ + RRNotify);
    const bool workarea = xevent->type == PropertyNotify &&
                          xevent->xproperty.atom == self->workarea_atom_;
    if (randr || workarea)
      self->ScheduleRefresh();
    // The event is only observed; GDK must still process it to update its own monitor state.
    return GDK_FILTER_CONTINUE;
  }

  static void OnGdkChange(GdkScreen* screen, gpointer data) {
    static_cast<ScreenLinux*>(data)->ScheduleRefresh();
  }

  // A change arrives as several events: read the configuration once they
  // have all been handled.
  void ScheduleRefresh() {
    if (refresh_pending_)
      return;
    refresh_pending_ = true;
    base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE, base::BindOnce(&ScreenLinux::Refresh,
                                  weak_factory_.GetWeakPtr()));
  }

  void Refresh() {
    // Cleared before reading, so that an event arriving from here on schedules another refresh.
    refresh_pending_ = false;
    if (!cached_)
      return;
    // The cache already holds the new list when observers are called, so an observer that queries
    // the screen sees the state it is being told about.
    Snapshot old_snapshot = std::move(*cached_);
    cached_ = ReadDisplays();
    notifier_.NotifyDisplaysChanged(old_snapshot.displays, cached_->displays,
                                    old_snapshot.primary_id,
                                    cached_->primary_id);
  }

  DisplayChangeNotifier notifier_;
  std::optional<Snapshot> cached_;
  bool watching_ = false;
  bool refresh_pending_ = false;
  int randr_event_base_ = -1;
  unsigned long workarea_atom_ = 0;
  gulong monitors_changed_handler_ = 0;
  // Declared last so that it is destroyed first, which cancels a pending Refresh before the other
  // members go away.
  base::WeakPtrFactory<ScreenLinux> weak_factory_{this};
};

}  // namespace

// static
Screen* Screen::GetScreen() {
  // Tested before the static below, so a process that installs its own screen early never
  // constructs the Linux one.
  if (g_screen_override)
    return g_screen_override;
  // Created on first use and never deleted, so it stays usable during static destruction at exit.
  static ScreenLinux* const screen = new ScreenLinux();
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
    // Strictly less, so the display listed first wins a tie.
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
  // Starting at 0 with a strict comparison means that displays which merely touch the rectangle do
  // not count. An empty rectangle overlaps nothing and is placed by its centre.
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

bool Screen::HasDisplayConnection() const {
  return gdk_display_get_default() != nullptr;
}

bool Screen::IsInternalDisplayId(int64_t id) const {
  return false;
}

}  // namespace display
