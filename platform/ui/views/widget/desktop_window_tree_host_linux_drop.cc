// Drags from other programs over a window (XDND through GTK): files from
// the desktop and text. The window asks for what the drag carries as soon
// as it comes over it, reports each motion to the widget, which answers
// with what a drop would do, and hands the widget the drop.

#include <gtk/gtk.h>

#include <utility>

#include "base/files/file_path.h"
#include "ui/views/widget/desktop_window_tree_host_linux.h"

namespace views {

namespace {

// One drag at a time is tracked, known by its GdkDragContext. A motion or a drop asks for the data
// once; the reply reaches HandleDragData, which reports a status or, if the drop came first,
// performs it. A leave is put off to an idle callback, because GTK also sends one just before a
// drop and the data must still be there then. EndDrag puts the shared drag fields back to rest.
constexpr char kUriListTarget[] = "text/uri-list";

int OperationsOf(GdkDragAction actions) {
  int out = ui::kDragNone;
  if (actions & GDK_ACTION_COPY) out |= ui::kDragCopy;
  if (actions & GDK_ACTION_LINK) out |= ui::kDragLink;
  if (actions & GDK_ACTION_MOVE) out |= ui::kDragMove;
  return out;
}

// GDK takes a single action as the answer, so a mask is narrowed: copy first, then move, then
// link. kDragCopy | kDragMove gives GDK_ACTION_COPY; a mask with none of the three gives 0, which
// refuses the drop.
GdkDragAction ActionOf(int operation) {
  if (operation & ui::kDragCopy) return GDK_ACTION_COPY;
  if (operation & ui::kDragMove) return GDK_ACTION_MOVE;
  if (operation & ui::kDragLink) return GDK_ACTION_LINK;
  return static_cast<GdkDragAction>(0);
}

// The local files of a text/uri-list; the other URIs stay in the list.
std::vector<base::FilePath> FilesOf(const std::string& uri_list) {
  std::vector<base::FilePath> files;
  gchar** uris = g_uri_list_extract_uris(uri_list.c_str());
  for (gchar** uri = uris; uri && *uri; ++uri) {
    // Null for a URI that is no file URI, such as a web page's. Otherwise a newly allocated path
    // with its escapes decoded: "a%20b" becomes "a b".
    if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
      files.emplace_back(path);
      g_free(path);
    }
  }
  g_strfreev(uris);
  return files;
}

}  // namespace

// The order of the targets is the preference: gtk_drag_dest_find_target takes the first one the
// source offers too, so files that also come as text arrive as a URI list.
void DesktopWindowTreeHostLinux::EnableDrops() {
  static const GtkTargetEntry kTargets[] = {
      {const_cast<gchar*>(kUriListTarget), 0, 0},
      {const_cast<gchar*>("UTF8_STRING"), 0, 1},
      {const_cast<gchar*>("text/plain;charset=utf-8"), 0, 2},
      {const_cast<gchar*>("text/plain"), 0, 3},
  };
  // No defaults: the window answers each motion and drop itself.
  gtk_drag_dest_set(GTK_WIDGET(window_), static_cast<GtkDestDefaults>(0),
                    kTargets, G_N_ELEMENTS(kTargets),
                    static_cast<GdkDragAction>(GDK_ACTION_COPY |
                                               GDK_ACTION_MOVE |
                                               GDK_ACTION_LINK));
}

// Also runs before a new drag is taken up, so it has to work with nothing set. With drag_context_
// changed, a late reply for the old drag no longer matches and HandleDragData drops it.
void DesktopWindowTreeHostLinux::EndDrag() {
  if (drag_leave_source_) {
    g_source_remove(drag_leave_source_);
    drag_leave_source_ = 0;
  }
  if (drag_context_) g_object_unref(drag_context_);
  drag_context_ = nullptr;
  drag_data_.reset();
  drag_data_requested_ = false;
  drop_waits_for_data_ = false;
}

bool DesktopWindowTreeHostLinux::HandleDragMotion(GdkDragContext* context,
                                                  int x, int y,
                                                  unsigned time) {
  if (destroyed_) return false;
  if (drag_leave_source_) {
    // Left and came back before the leaving counted.
    g_source_remove(drag_leave_source_);
    drag_leave_source_ = 0;
  }
  // Another context means another drag, so the widget first hears that the old one is gone.
  // EndDrag gives back the reference taken here.
  if (context != drag_context_) {
    if (drag_context_) widget_->OnDragExited();
    EndDrag();
    drag_context_ = GDK_DRAG_CONTEXT(g_object_ref(context));
  }
  drag_point_ = gfx::Point(x, y);
  if (!drag_data_) {
    // Motions go on while the reply is under way; the flag keeps them from asking again.
    if (!drag_data_requested_) {
      GdkAtom target =
          gtk_drag_dest_find_target(GTK_WIDGET(window_), context, nullptr);
      if (target == GDK_NONE) return false;
      drag_data_requested_ = true;
      gtk_drag_get_data(GTK_WIDGET(window_), context, target, time);
    }
    // Nothing to drop until the data came.
    gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
    return true;
  }
  ReportDragStatus(context, time);
  return true;
}

// Needs drag_data_ to be set. The allowed operations are read anew for each report, as the source
// can change its offer during the drag.
void DesktopWindowTreeHostLinux::ReportDragStatus(GdkDragContext* context,
                                                  unsigned time) {
  drag_data_->allowed_operations =
      OperationsOf(gdk_drag_context_get_actions(context));
  const int operation = widget_->OnDragUpdated(*drag_data_, drag_point_);
  gdk_drag_status(context, ActionOf(operation), time);
}

void DesktopWindowTreeHostLinux::HandleDragData(
    GdkDragContext* context, std::optional<std::string> uri_list,
    std::optional<std::string> text, unsigned time) {
  if (destroyed_ || context != drag_context_) return;
  ui::DropData data;
  if (uri_list) {
    // The list has to be read before the next statement moves it away.
    data.files = FilesOf(*uri_list);
    data.uri_list = std::move(uri_list);
  }
  data.text = std::move(text);
  // Set even when neither form came, so that an empty reply still counts as the answer.
  drag_data_ = std::move(data);
  if (drop_waits_for_data_) {
    PerformDrop(context, time);
    return;
  }
  // Answered at once, since a pointer at rest may send no further motion.
  ReportDragStatus(context, time);
}

void DesktopWindowTreeHostLinux::HandleDragLeave(GdkDragContext* context) {
  if (destroyed_ || context != drag_context_ || drag_leave_source_) return;
  drag_leave_source_ = g_idle_add(
      [](gpointer data) -> gboolean {
        auto* self = static_cast<DesktopWindowTreeHostLinux*>(data);
        // Returning G_SOURCE_REMOVE ends this source, so its id is cleared before EndDrag could
        // remove it a second time.
        self->drag_leave_source_ = 0;
        // A drop still waiting for its data needs the context and the flags; PerformDrop ends that
        // drag instead.
        if (!self->drop_waits_for_data_) {
          self->widget_->OnDragExited();
          self->EndDrag();
        }
        return G_SOURCE_REMOVE;
      },
      this);
}

bool DesktopWindowTreeHostLinux::HandleDragDrop(GdkDragContext* context, int x,
                                                int y, unsigned time) {
  if (destroyed_) return false;
  if (drag_leave_source_) {
    g_source_remove(drag_leave_source_);
    drag_leave_source_ = 0;
  }
  if (context != drag_context_) {
    EndDrag();
    drag_context_ = GDK_DRAG_CONTEXT(g_object_ref(context));
  }
  drag_point_ = gfx::Point(x, y);
  if (!drag_data_) {
    // Set before the request, so that HandleDragData finds it whenever the reply comes.
    drop_waits_for_data_ = true;
    if (!drag_data_requested_) {
      GdkAtom target =
          gtk_drag_dest_find_target(GTK_WIDGET(window_), context, nullptr);
      if (target == GDK_NONE) {
        gtk_drag_finish(context, FALSE, FALSE, time);
        EndDrag();
        return true;
      }
      drag_data_requested_ = true;
      gtk_drag_get_data(GTK_WIDGET(window_), context, target, time);
    }
    return true;
  }
  PerformDrop(context, time);
  return true;
}

void DesktopWindowTreeHostLinux::PerformDrop(GdkDragContext* context,
                                             unsigned time) {
  drag_data_->allowed_operations =
      OperationsOf(gdk_drag_context_get_actions(context));
  const int operation = widget_->OnPerformDrop(*drag_data_, drag_point_);
  // The last flag asks the source to delete its data, and needs exactly kDragMove: a move passes
  // TRUE and TRUE, a copy TRUE and FALSE. EndDrag comes after, as it drops the host's reference to
  // the context.
  gtk_drag_finish(context, operation != ui::kDragNone,
                  operation == ui::kDragMove, time);
  EndDrag();
}

}  // namespace views
