// GTK runs the drag-and-drop protocol for the window the view is in: that
// toplevel is the drag's source, and it answers the target's requests for
// the data until the drag ends.
#include "shell/browser/ui/drag_util.h"

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "net/base/filename_util.h"
#include "ui/gfx/image/image_skia_rep.h"
#include "url/gurl.h"

namespace kestrune {

namespace {

// One drag under way; deleted when it ends.
struct FileDrag {
  GtkWidget* source = nullptr;
  GdkDragContext* context = nullptr;
  std::vector<std::string> uris;
  gulong data_handler = 0;
  gulong end_handler = 0;
};

void OnDragDataGet(GtkWidget* widget,
                   GdkDragContext* context,
                   GtkSelectionData* selection,
                   guint info,
                   guint time,
                   gpointer data) {
  auto* drag = static_cast<FileDrag*>(data);
  if (context != drag->context)
    return;
  std::vector<gchar*> uris;
  for (std::string& uri : drag->uris)
    uris.push_back(uri.data());
  uris.push_back(nullptr);
  gtk_selection_data_set_uris(selection, uris.data());
}

void OnDragEnd(GtkWidget* widget, GdkDragContext* context, gpointer data) {
  auto* drag = static_cast<FileDrag*>(data);
  if (context != drag->context)
    return;
  g_signal_handler_disconnect(drag->source, drag->data_handler);
  g_signal_handler_disconnect(drag->source, drag->end_handler);
  g_object_unref(drag->source);
  delete drag;
}

}  // namespace

void DragFileItems(const std::vector<base::FilePath>& files,
                   const gfx::ImageSkia& icon,
                   gfx::NativeView view) {
  if (!view || files.empty())
    return;
  GtkWidget* toplevel = gtk_widget_get_toplevel(view);
  if (!toplevel || !gtk_widget_is_toplevel(toplevel) ||
      !gtk_widget_get_realized(toplevel)) {
    return;
  }

  auto drag = std::make_unique<FileDrag>();
  for (const base::FilePath& file : files)
    drag->uris.push_back(net::FilePathToFileURL(file).spec());

  GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_uri_targets(targets, 0);
  // Copy or move; the pointer that is down starts it.
  GdkDragContext* context = gtk_drag_begin_with_coordinates(
      toplevel, targets,
      static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_MOVE), 1,
      nullptr, -1, -1);
  gtk_target_list_unref(targets);
  if (!context)
    return;
  if (!icon.IsEmpty()) {
    if (cairo_surface_t* surface = icon.GetRepresentation(1.0f).surface())
      gtk_drag_set_icon_surface(context, surface);
  }

  drag->source = GTK_WIDGET(g_object_ref(toplevel));
  drag->context = context;
  FileDrag* raw = drag.release();
  raw->data_handler = g_signal_connect(toplevel, "drag-data-get",
                                       G_CALLBACK(&OnDragDataGet), raw);
  raw->end_handler =
      g_signal_connect(toplevel, "drag-end", G_CALLBACK(&OnDragEnd), raw);
}

}  // namespace kestrune
