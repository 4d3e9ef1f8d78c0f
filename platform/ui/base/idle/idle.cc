/*
 * Derives the idle state from two blocking queries, the session's screen saver over D-Bus and the
 * X server's idle counter. The lock is asked first and wins, so idle time is not read while the
 * screen is locked. A failed query counts as not locked or as zero seconds, which gives ACTIVE for
 * a positive threshold.
 */
#include "ui/base/idle/idle.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <gio/gio.h>

#include "dbus/bus_connection.h"
#include "ui/base/x/x11_util.h"

namespace ui {

namespace {

// A screen saver that does not answer at once is taken as not locking.
constexpr int kLockQueryTimeoutMs = 500;

}  // namespace

int CalculateIdleTime() {
  Display* display = GetXDisplay();
  if (!display)
    return 0;
  int event_base = 0;
  int error_base = 0;
  if (!XScreenSaverQueryExtension(display, &event_base, &error_base))
    return 0;
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  if (!info)
    return 0;
  int seconds = 0;
  // The counter is in milliseconds and rounds down: 59999 gives 59, still ACTIVE for a threshold
  // of 60.
  if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info))
    seconds = static_cast<int>(info->idle / 1000);
  XFree(info);
  return seconds;
}

bool CheckIdleStateIsLocked() {
  GDBusConnection* bus = dbus::GetSessionBus();
  if (!bus)
    return false;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
      "org.freedesktop.ScreenSaver", "GetActive", nullptr,
      G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
      kLockQueryTimeoutMs, nullptr, nullptr);
  if (!reply)
    return false;
  // The format "b" stores a gboolean, which is an int, so a C++ bool would be too small.
  gboolean active = FALSE;
  g_variant_get(reply, "(b)", &active);
  g_variant_unref(reply);
  return active;
}

IdleState CalculateIdleState(int idle_threshold) {
  if (CheckIdleStateIsLocked())
    return IDLE_STATE_LOCKED;
  return CalculateIdleTime() >= idle_threshold ? IDLE_STATE_IDLE
                                               : IDLE_STATE_ACTIVE;
}

}  // namespace ui
