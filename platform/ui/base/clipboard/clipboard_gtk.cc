#include <gtk/gtk.h>

#include "base/strings/utf_string_conversions.h"
#include "ui/base/clipboard/clipboard.h"

namespace ui {

namespace {

// The clipboard of the default GDK display.
class ClipboardGtk : public Clipboard {
 public:
  void ReadAvailableTypes(ClipboardBuffer buffer,
                          std::vector<std::u16string>* types) const override {
    types->clear();
    // Without a display (GTK not started) there is no clipboard to ask.
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
      return;
    GtkClipboard* clipboard = gtk_clipboard_get_for_display(
        display, buffer == ClipboardBuffer::kSelection
                     ? GDK_SELECTION_PRIMARY
                     : GDK_SELECTION_CLIPBOARD);
    GdkAtom* targets = nullptr;
    gint count = 0;
    if (!gtk_clipboard_wait_for_targets(clipboard, &targets, &count))
      return;
    for (gint i = 0; i < count; ++i) {
      gchar* name = gdk_atom_name(targets[i]);
      types->push_back(base::UTF8ToUTF16(name));
      g_free(name);
    }
    g_free(targets);
  }
};

}  // namespace

std::unique_ptr<Clipboard> CreatePlatformClipboard() {
  return std::make_unique<ClipboardGtk>();
}

}  // namespace ui
