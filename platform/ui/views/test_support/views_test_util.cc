/*
 * Drives GTK and the GLib main loop from tests: one call starts the toolkit, two others pump the
 * default main context up to a monotonic deadline, and a scoped object overrides the server-side
 * decoration setting until it is destroyed.
 */
#include "ui/views/test_support/views_test_util.h"

#include <glib.h>
#include <gtk/gtk.h>

#include "base/time/time.h"
#include "ui/views/widget/desktop_window_tree_host_linux.h"

namespace views::test {

bool InitializeToolkitForTesting() {
  // The static keeps the first answer, so a failed start is not tried again. The backend has to be
  // chosen before gtk_init_check opens the display.
  static const bool initialized = [] {
    gdk_set_allowed_backends("x11");
    return gtk_init_check(nullptr, nullptr) != FALSE;
  }();
  return initialized;
}

bool RunUntil(const std::function<bool()>& condition, base::TimeDelta timeout) {
  const gint64 deadline = g_get_monotonic_time() + timeout.InMicroseconds();
  while (!condition()) {
    if (g_get_monotonic_time() >= deadline)
      return condition();
    // Sleeps a little between events instead of spinning.
    if (!g_main_context_iteration(nullptr, FALSE))
      g_usleep(2000);
  }
  return true;
}

void RunFor(base::TimeDelta duration) {
  const gint64 deadline = g_get_monotonic_time() + duration.InMicroseconds();
  while (g_get_monotonic_time() < deadline) {
    if (!g_main_context_iteration(nullptr, FALSE))
      g_usleep(2000);
  }
}

ScopedServerSideDecorations::ScopedServerSideDecorations(bool supported) {
  DesktopWindowTreeHostLinux::SetServerSideDecorationsForTesting(supported);
}

ScopedServerSideDecorations::~ScopedServerSideDecorations() {
  DesktopWindowTreeHostLinux::SetServerSideDecorationsForTesting(std::nullopt);
}

}  // namespace views::test
