#ifndef UI_VIEWS_WIDGET_HOST_GTK_WINDOW_H_
#define UI_VIEWS_WIDGET_HOST_GTK_WINDOW_H_

typedef struct _GtkWindow GtkWindow;

namespace views {

class DesktopWindowTreeHostLinux;

// A GtkWindow that hands its events, its drawing and its state changes
// to the window tree host it belongs to. A subclass rather than signal
// handlers: a class's handlers cost nothing per window, a handler of a
// signal costs a closure and a connection each.
GtkWindow* CreateHostGtkWindow(DesktopWindowTreeHostLinux* host, bool popup);
// The window's host is going: nothing reaches it any more.
void DetachHostGtkWindow(GtkWindow* window);
// The host of a window made by CreateHostGtkWindow; null for any other
// window and once detached.
DesktopWindowTreeHostLinux* GetHostOfGtkWindow(GtkWindow* window);

}  // namespace views

#endif  // UI_VIEWS_WIDGET_HOST_GTK_WINDOW_H_
