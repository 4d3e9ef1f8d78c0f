// Watches the screen for pop-up menus being mapped:
//   map_watch MENUS
// Prints "ready" once it watches, then a line for each override-redirect
// window mapped, with the time of the server's notice on CLOCK_MONOTONIC in
// nanoseconds:
//   grab NS   an input-only window: GTK maps one to hold the pointer grab
//             as it starts to pop a menu up, before measuring the menu
//   menu NS   a window that shows something: the menu itself
// and exits after MENUS menus. Both sides of the menu benchmark time their
// pop-ups with it, started once before their first round: a process that
// forks (rather than spawns) pays for the pages it then writes, and would
// pay that inside the rounds.
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static int IgnoreErrors(Display* display, XErrorEvent* error) {
  return 0;
}

int main(int argc, char** argv) {
  int menus = argc > 1 ? atoi(argv[1]) : 1;
  Display* display = XOpenDisplay(NULL);
  if (!display)
    return 1;
  XSetErrorHandler(IgnoreErrors);
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  printf("ready\n");
  fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != MapNotify || !event.xmap.override_redirect)
      continue;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long ns = (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
    // A window already gone when asked is taken for a grab window.
    XWindowAttributes attributes;
    const int shows = XGetWindowAttributes(display, event.xmap.window,
                                           &attributes) &&
                      attributes.class == InputOutput;
    printf("%s %lld\n", shows ? "menu" : "grab", ns);
    fflush(stdout);
    if (shows && --menus <= 0)
      return 0;
  }
}
