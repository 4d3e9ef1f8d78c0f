// The framework's side of tools/bench/window: opens windows the way the
// window classes do (NativeWindow on the views toolkit), shows each until
// the X server has mapped it and closes it.
//   kestrune_window_bench time COUNT    prints the microseconds it took
//   kestrune_window_bench memory COUNT  opens COUNT windows, keeps them,
//                                       prints the resident kilobytes added
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/browser/native_window.h"
#include "shell/common/gin_helper/dictionary.h"

namespace {

long ResidentKilobytes() {
  FILE* file = fopen("/proc/self/statm", "r");
  long pages = 0;
  long resident = 0;
  if (file) {
    if (fscanf(file, "%ld %ld", &pages, &resident) != 2)
      resident = 0;
    fclose(file);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

gboolean OnMapped(GtkWidget* widget, GdkEvent* event, gpointer mapped) {
  *static_cast<bool*>(mapped) = true;
  return FALSE;
}

// Shown until the X server has mapped it: the map notification came.
std::unique_ptr<kestrune::NativeWindow> Open() {
  std::unique_ptr<kestrune::NativeWindow> window =
      kestrune::NativeWindow::Create(gin_helper::Dictionary());
  bool mapped = false;
  const gulong handler = g_signal_connect(window->GetNativeView(), "map-event",
                                          G_CALLBACK(OnMapped), &mapped);
  window->Show();
  while (!mapped)
    g_main_context_iteration(nullptr, TRUE);
  g_signal_handler_disconnect(window->GetNativeView(), handler);
  return window;
}

void Drain() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || !gtk_init_check(nullptr, nullptr)) {
    fprintf(stderr, "usage: %s time|memory COUNT (with a display)\n", argv[0]);
    return 2;
  }
  const int count = atoi(argv[2]);
  // The toolkit's first window pays for loading the theme; so does the
  // peer's.
  Open()->CloseImmediately();
  Drain();
  if (strcmp(argv[1], "time") == 0) {
    const gint64 start = g_get_monotonic_time();
    for (int i = 0; i < count; ++i) {
      std::unique_ptr<kestrune::NativeWindow> window = Open();
      window->CloseImmediately();
    }
    Drain();
    printf("%ld\n", static_cast<long>(g_get_monotonic_time() - start));
    return 0;
  }
  const long before = ResidentKilobytes();
  std::vector<std::unique_ptr<kestrune::NativeWindow>> windows;
  for (int i = 0; i < count; ++i)
    windows.push_back(Open());
  Drain();
  printf("%ld\n", ResidentKilobytes() - before);
  for (auto& window : windows)
    window->CloseImmediately();
  return 0;
}
