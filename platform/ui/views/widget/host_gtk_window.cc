/*
 * Defines a GtkWindow subclass that carries a pointer to its host and hands it the window's
 * events, drawing, state changes and drags. GTK calls the class's overrides, which look up the
 * host and fall back to GtkWindow's behavior, or do nothing, when there is none. The pointer is
 * null while the window is being built and again after DetachHostGtkWindow, so each override has
 * to check it.
 */
#include "ui/views/widget/host_gtk_window.h"

#include <gtk/gtk.h>
#include <string.h>

#include <optional>
#include <string>
#include <utility>

#include "ui/views/accessibility/view_accessibility.h"
#include "ui/views/view.h"
#include "ui/views/widget/desktop_window_tree_host_linux.h"
#include "ui/views/widget/widget.h"

namespace views {

namespace {

struct HostGtkWindow {
  // Must stay first: GObject treats a pointer to the instance as a pointer to its parent type.
  GtkWindow parent;
  // Not owned; nothing here frees it.
  DesktopWindowTreeHostLinux* host;
};

struct HostGtkWindowClass {
  GtkWindowClass parent_class;
};

// Generates host_gtk_window_get_type and host_gtk_window_parent_class, and expects the class_init
// and init functions defined below under these very names.
G_DEFINE_TYPE(HostGtkWindow, host_gtk_window, GTK_TYPE_WINDOW)

DesktopWindowTreeHostLinux* HostOf(gpointer widget) {
  // The cast is unchecked, so this is just for instances of this class. GetHostOfGtkWindow tests
  // the type first.
  return reinterpret_cast<HostGtkWindow*>(widget)->host;
}

GtkWidgetClass* ParentWidgetClass() {
  return GTK_WIDGET_CLASS(host_gtk_window_parent_class);
}

// The host sees the event first. TRUE ends its handling, so GTK's more specific handlers, such as
// those for keys, don't run for it.
gboolean OnEvent(GtkWidget* widget, GdkEvent* event) {
  if (DesktopWindowTreeHostLinux* host = HostOf(widget)) {
    if (host->HandleGdkEvent(event))
      return TRUE;
  }
  GtkWidgetClass* parent = ParentWidgetClass();
  return parent->event ? parent->event(widget, event) : FALSE;
}

gboolean OnDraw(GtkWidget* widget, cairo_t* cr) {
  if (DesktopWindowTreeHostLinux* host = HostOf(widget)) {
    host->HandleDraw(cr);
    return TRUE;  // GTK paints nothing of its own.
  }
  return ParentWidgetClass()->draw(widget, cr);
}

void OnMap(GtkWidget* widget) {
  // The parent goes first, so the window is already mapped when the host hears of it.
  ParentWidgetClass()->map(widget);
  if (DesktopWindowTreeHostLinux* host = HostOf(widget))
    host->HandleMap();
}

void OnUnmap(GtkWidget* widget) {
  ParentWidgetClass()->unmap(widget);
  if (DesktopWindowTreeHostLinux* host = HostOf(widget))
    host->HandleUnmap();
}

void OnDestroy(GtkWidget* widget) {
  // The other way round from mapping: the host is told while the widget is still whole, before GTK
  // takes it apart.
  if (DesktopWindowTreeHostLinux* host = HostOf(widget))
    host->HandleDestroy();
  ParentWidgetClass()->destroy(widget);
}

void OnNotify(GObject* object, GParamSpec* pspec) {
  GObjectClass* parent = G_OBJECT_CLASS(host_gtk_window_parent_class);
  if (parent->notify)
    parent->notify(object, pspec);
  // Runs for every property that changes; the host cares about activation alone.
  if (strcmp(g_param_spec_get_name(pspec), "is-active") != 0)
    return;
  if (DesktopWindowTreeHostLinux* host = HostOf(object))
    host->HandleActiveChanged();
}

gboolean OnDragMotion(GtkWidget* widget, GdkDragContext* context, gint x,
                      gint y, guint time) {
  DesktopWindowTreeHostLinux* host = HostOf(widget);
  // Without a host the answer is FALSE, which tells GTK that this is no place to drop.
  return host && host->HandleDragMotion(context, x, y, time);
}

void OnDragLeave(GtkWidget* widget, GdkDragContext* context, guint time) {
  if (DesktopWindowTreeHostLinux* host = HostOf(widget))
    host->HandleDragLeave(context);
}

gboolean OnDragDrop(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                    guint time) {
  DesktopWindowTreeHostLinux* host = HostOf(widget);
  return host && host->HandleDragDrop(context, x, y, time);
}

void OnDragDataReceived(GtkWidget* widget, GdkDragContext* context, gint x,
                        gint y, GtkSelectionData* selection, guint info,
                        guint time) {
  DesktopWindowTreeHostLinux* host = HostOf(widget);
  if (!host) return;
  std::optional<std::string> uri_list, text;
  gchar* target = gdk_atom_name(gtk_selection_data_get_target(selection));
  // Negative when the source couldn't deliver, so the test for a positive length covers both
  // failed and empty replies.
  const gint length = gtk_selection_data_get_length(selection);
  if (target && strcmp(target, "text/uri-list") == 0 && length > 0) {
    uri_list = std::string(
        reinterpret_cast<const char*>(gtk_selection_data_get_data(selection)),
        static_cast<size_t>(length));
  } else if (guchar* t = gtk_selection_data_get_text(selection)) {
    text = std::string(reinterpret_cast<const char*>(t));
    g_free(t);
  }
  g_free(target);
  // Called even with both values empty, so that a drop waiting for the data still gets finished.
  host->HandleDragData(context, std::move(uri_list), std::move(text), time);
}

// A window whose contents have an accessible role of their own (a popup
// list) shows assistive technology its view tree; others keep GTK's
// object for the window.
AtkObject* OnGetAccessible(GtkWidget* widget) {
  if (DesktopWindowTreeHostLinux* host = HostOf(widget)) {
    // The host may have no widget and the widget no contents; both cases use GTK's object.
    View* contents = host->widget() ? host->widget()->GetContentsView() : nullptr;
    if (contents && contents->GetAccessibleRole() != ax::mojom::Role::kUnknown)
      return contents->GetViewAccessibility().GetNativeObject();
  }
  return ParentWidgetClass()->get_accessible(widget);
}

// Runs once for the class, not per window. The overrides replace GtkWindow's entries, which stay
// reachable through ParentWidgetClass.
void host_gtk_window_class_init(HostGtkWindowClass* klass) {
  GtkWidgetClass* widget_class = GTK_WIDGET_CLASS(klass);
  widget_class->event = OnEvent;
  widget_class->draw = OnDraw;
  widget_class->map = OnMap;
  widget_class->unmap = OnUnmap;
  widget_class->destroy = OnDestroy;
  widget_class->drag_motion = OnDragMotion;
  widget_class->drag_leave = OnDragLeave;
  widget_class->drag_drop = OnDragDrop;
  widget_class->drag_data_received = OnDragDataReceived;
  widget_class->get_accessible = OnGetAccessible;
  G_OBJECT_CLASS(klass)->notify = OnNotify;
}

void host_gtk_window_init(HostGtkWindow* window) {
  window->host = nullptr;
}

}  // namespace

GtkWindow* CreateHostGtkWindow(DesktopWindowTreeHostLinux* host, bool popup) {
  // The type can be set at construction only. Notifications sent during g_object_new find a null
  // host and go no further than GTK.
  auto* window = static_cast<HostGtkWindow*>(
      g_object_new(host_gtk_window_get_type(), "type",
                   popup ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL, nullptr));
  window->host = host;
  return GTK_WINDOW(window);
}

// Has to be called before the host is freed, since GTK may keep the window longer and still call
// the overrides.
void DetachHostGtkWindow(GtkWindow* window) {
  if (window)
    reinterpret_cast<HostGtkWindow*>(window)->host = nullptr;
}

DesktopWindowTreeHostLinux* GetHostOfGtkWindow(GtkWindow* window) {
  // Other GtkWindows in the process, such as GTK's dialogs, have no host field to read.
  if (!window || !G_TYPE_CHECK_INSTANCE_TYPE(window, host_gtk_window_get_type()))
    return nullptr;
  return reinterpret_cast<HostGtkWindow*>(window)->host;
}

}  // namespace views
