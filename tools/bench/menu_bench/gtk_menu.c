// The peer of the menu benchmark: a plain GTK 3 program that builds a
// GtkMenu of ITEMS items and pops it up over its window until the server
// maps it, ROUNDS times, printing for each round the microseconds until
// the menu was mapped, until GTK grabbed the input for it, and of CPU time
// the process spent meanwhile.
//   gtk_menu WATCHER ROUNDS ITEMS
#include <gtk/gtk.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static long long NowNs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

static long long CpuNs(void) {
  struct timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

// One line of the watcher, without stdio's buffer: the loop below polls
// the descriptor itself. Returns 0 at its end.
static int ReadLine(int fd, char* line, size_t size) {
  size_t length = 0;
  char c;
  while (read(fd, &c, 1) == 1) {
    if (c == '\n') {
      line[length] = '\0';
      return 1;
    }
    if (length + 1 < size)
      line[length++] = c;
  }
  return 0;
}

static void Pump(void) {
  while (gtk_events_pending())
    gtk_main_iteration_do(FALSE);
}

int main(int argc, char** argv) {
  if (argc < 4)
    return 2;
  const char* watcher = argv[1];
  const int rounds = atoi(argv[2]);
  const int items = atoi(argv[3]);
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
  gtk_widget_show(window);
  for (int i = 0; i < 100 && !gtk_widget_get_mapped(window); ++i) {
    Pump();
    g_usleep(10000);
  }
  g_usleep(300000);
  Pump();
  char command[4096];
  snprintf(command, sizeof(command), "'%s' %d", watcher, rounds);
  FILE* watch = popen(command, "r");
  char line[64];
  if (!watch || !ReadLine(fileno(watch), line, sizeof(line)))
    return 1;
  for (int round = 0; round < rounds; ++round) {
    const long long start = NowNs();
    const long long cpu_start = CpuNs();
    GtkWidget* menu = gtk_menu_new();
    for (int i = 0; i < items; ++i) {
      char label[32];
      snprintf(label, sizeof(label), "Item %d", i);
      GtkWidget* item = gtk_menu_item_new_with_mnemonic(label);
      gtk_widget_show(item);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    GdkRectangle rect = {0, 0, 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(menu), gtk_widget_get_window(window),
                           &rect, GDK_GRAVITY_NORTH_WEST,
                           GDK_GRAVITY_NORTH_WEST, NULL);
    long long grabbed = 0;
    struct pollfd fd = {fileno(watch), POLLIN, 0};
    for (;;) {
      if (poll(&fd, 1, 0) == 0) {
        gtk_main_iteration_do(FALSE);
        poll(&fd, 1, 1);
        continue;
      }
      if (!ReadLine(fileno(watch), line, sizeof(line)))
        return 1;
      if (strncmp(line, "menu ", 5) == 0)
        break;
      if (strncmp(line, "grab ", 5) == 0)
        grabbed = atoll(line + 5);
    }
    const long long cpu = CpuNs() - cpu_start;
    const long long mapped = atoll(line + 5);
    printf("%lld %lld %lld\n", (mapped - start) / 1000,
           grabbed ? (grabbed - start) / 1000 : (mapped - start) / 1000,
           cpu / 1000);
    fflush(stdout);
    gtk_menu_popdown(GTK_MENU(menu));
    gtk_widget_destroy(menu);
    Pump();
    g_usleep(100000);
    Pump();
  }
  pclose(watch);
  return 0;
}
