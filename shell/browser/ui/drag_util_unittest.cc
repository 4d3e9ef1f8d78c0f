/*
 * Drives a real file drag between two GTK windows with synthetic pointer input and checks which
 * URIs the target receives. The steps depend on timing: windows must be mapped and placed before
 * their centers are read, and the button must be down before the drag starts. The pointer grab
 * serves as the sign that a drag is running.
 */
#include "shell/browser/ui/drag_util.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "base/time/time.h"
#include "gtest/gtest.h"
#include "ui/base/x/test_support/x11_probe.h"
#include "ui/gfx/image/image_skia_rep.h"
#include "ui/views/test_support/views_test_util.h"

namespace kestrune {
namespace {

using views::test::RunFor;
using views::test::RunUntil;

// A toplevel at (x, y), shown, with its origin on the screen once mapped.
GtkWidget* ShownWindow(int x, int y, GdkPoint* center) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 150, 150);
  gtk_window_move(GTK_WINDOW(window), x, y);
  gtk_widget_show_all(window);
  EXPECT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(window); }));
  // The window manager places it.
  RunFor(base::Milliseconds(300));
  // Read only after the wait, since the window manager may not honor the requested position. 75 is
  // half of the 150 default size, so the pointer lands mid-window.
  gdk_window_get_origin(gtk_widget_get_window(window), &center->x, &center->y);
  center->x += 75;
  center->y += 75;
  return window;
}

void OnReceived(GtkWidget* widget,
                GdkDragContext* context,
                gint x,
                gint y,
                GtkSelectionData* selection,
                guint info,
                guint time,
                gpointer data) {
  auto* received = static_cast<std::vector<std::string>*>(data);
  gchar** uris = gtk_selection_data_get_uris(selection);
  // The array is null when the selection holds no URIs; the loop then adds nothing, and g_strfreev
  // accepts null.
  for (gchar** uri = uris; uri && *uri; ++uri)
    received->push_back(*uri);
  g_strfreev(uris);
}

bool PointerGrabbed() {
  GdkDisplay* display = gdk_display_get_default();
  GdkDevice* pointer =
      gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  return gdk_display_device_is_grabbed(display, pointer);
}

gfx::ImageSkia Icon() {
  gfx::ImageSkiaRep rep = gfx::ImageSkiaRep::CreateARGB32(16, 16, 1.0f);
  return gfx::ImageSkia::CreateFromRep(rep);
}

TEST(DragFileItemsTest, TheFilesReachTheTargetTheyAreDroppedOn) {
  ASSERT_TRUE(views::test::InitializeToolkitForTesting());
  ui::test::X11Probe probe;
  GdkPoint from, to;
  GtkWidget* source = ShownWindow(20, 20, &from);
  GtkWidget* target = ShownWindow(400, 20, &to);
  std::vector<std::string> received;
  // With the default handlers GTK itself answers motion and drop and requests the data, so the
  // test connects only to the receiving signal. Copy is among the actions the source offers.
  gtk_drag_dest_set(target, GTK_DEST_DEFAULT_ALL, nullptr, 0,
                    GDK_ACTION_COPY);
  gtk_drag_dest_add_uri_targets(target);
  g_signal_connect(target, "drag-data-received", G_CALLBACK(&OnReceived),
                   &received);

  // Pressed on the source, as a page's drag starts.
  probe.MovePointer(from.x, from.y);
  probe.SetButton(1, true);
  RunFor(base::Milliseconds(100));
  DragFileItems({base::FilePath("/tmp/a b.txt"), base::FilePath("/tmp/c")},
                Icon(), source);
  EXPECT_TRUE(PointerGrabbed());
  for (int step = 1; step <= 10; ++step) {
    // Multiplying before dividing makes step 10 land exactly on the target: from 95 to 475, step 5
    // gives 285 and step 10 gives 475.
    probe.MovePointer(from.x + (to.x - from.x) * step / 10,
                      from.y + (to.y - from.y) * step / 10);
    RunFor(base::Milliseconds(50));
  }
  probe.SetButton(1, false);
  EXPECT_TRUE(RunUntil([&] { return received.size() == 2; }));
  EXPECT_EQ(received,
            (std::vector<std::string>{"file:///tmp/a%20b.txt", "file:///tmp/c"}));
  EXPECT_TRUE(RunUntil([] { return !PointerGrabbed(); }));

  // A view in no window starts nothing.
  GtkWidget* loose = gtk_label_new("loose");
  g_object_ref_sink(loose);
  // A label without a parent is its own toplevel widget but no toplevel window, so the call
  // returns before any grab.
  DragFileItems({base::FilePath("/tmp/c")}, Icon(), loose);
  EXPECT_FALSE(PointerGrabbed());
  g_object_unref(loose);
  gtk_widget_destroy(source);
  gtk_widget_destroy(target);
}

}  // namespace
}  // namespace kestrune
