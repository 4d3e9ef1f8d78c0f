// Prints "ready" once it watches the screen, then, when the first
// override-redirect window (a pop-up menu) is mapped, the time of the
// server's notice on CLOCK_MONOTONIC in nanoseconds, and exits. Both sides
// of the menu benchmark time their pop-up with it.
#include <X11/Xlib.h>
#include <stdio.h>
#include <time.h>

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (!display)
    return 1;
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  printf("ready\n");
  fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && event.xmap.override_redirect) {
      struct timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      printf("%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
      fflush(stdout);
      return 0;
    }
  }
}
