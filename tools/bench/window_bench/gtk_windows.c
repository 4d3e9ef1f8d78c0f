/* The peer of tools/bench/window: the same windows with GTK 3 alone.
 *   gtk_windows time COUNT | memory COUNT   (as the bench's app/main.js) */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static long resident_kilobytes(void) {
  FILE* file = fopen("/proc/self/statm", "r");
  long pages = 0, resident = 0;
  if (file) {
    if (fscanf(file, "%ld %ld", &pages, &resident) != 2)
      resident = 0;
    fclose(file);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

static gboolean on_focused(GtkWidget* widget, GdkEvent* event, gpointer data) {
  *(gboolean*)data = TRUE;
  return FALSE;
}

/* Shown until the window manager has mapped and focused it (what a main
 * script sees of a window: its focus event). */
static GtkWidget* open_window(void) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gboolean focused = FALSE;
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  gulong handler = g_signal_connect(window, "focus-in-event",
                                    G_CALLBACK(on_focused), &focused);
  gtk_widget_show(window);
  while (!focused)
    g_main_context_iteration(NULL, TRUE);
  g_signal_handler_disconnect(window, handler);
  return window;
}

static void drain(void) {
  while (g_main_context_iteration(NULL, FALSE)) {
  }
}

int main(int argc, char** argv) {
  if (argc != 3 || !gtk_init_check(NULL, NULL)) {
    fprintf(stderr, "usage: %s time|memory COUNT (with a display)\n", argv[0]);
    return 2;
  }
  int count = atoi(argv[2]);
  gtk_widget_destroy(open_window());
  drain();
  if (strcmp(argv[1], "time") == 0) {
    gint64 start = g_get_monotonic_time();
    for (int i = 0; i < count; ++i)
      gtk_widget_destroy(open_window());
    drain();
    printf("%ld\n", (long)(g_get_monotonic_time() - start));
    return 0;
  }
  /* A first COUNT windows stay open before the reading, as in the main
   * script: what is measured is what each further window adds, not the
   * one-time costs (allocator arenas, code compiled on first use). */
  GtkWidget** windows = calloc((size_t)count * 2, sizeof(GtkWidget*));
  for (int i = 0; i < count; ++i)
    windows[i] = open_window();
  drain();
  long before = resident_kilobytes();
  for (int i = count; i < count * 2; ++i)
    windows[i] = open_window();
  drain();
  printf("%ld\n", resident_kilobytes() - before);
  for (int i = 0; i < count * 2; ++i)
    gtk_widget_destroy(windows[i]);
  free(windows);
  return 0;
}
