#ifndef SHELL_BROWSER_UI_GTK_RUNTIME_SYMBOLS_H_
#define SHELL_BROWSER_UI_GTK_RUNTIME_SYMBOLS_H_

#include <gtk/gtk.h>

// Library entry points found at run time (dlsym) rather than at link time:
// three of gdk-pixbuf and the seven of GTK's native file chooser, which
// goes through the desktop's file-chooser portal where there is one. Each
// has a forwarder of the same name and signature in this namespace; a
// forwarder must not be called while its entry point is missing (ask the
// Is*Loaded functions). Loaded once, at start-up, on the UI thread.
namespace gtk_symbols {

// Each set is all or nothing: the Is*Loaded functions are true only when
// every entry point of the set was found.
void LoadGdkPixbufSymbols(void* library);
bool IsGdkPixbufLoaded();
void LoadGtkFileChooserNativeSymbols(void* library);
bool IsGtkFileChooserNativeLoaded();
void UnloadGtkFileChooserNativeSymbols();

GdkPixbuf* gdk_pixbuf_new(GdkColorspace colorspace,
                          gboolean has_alpha,
                          int bits_per_sample,
                          int width,
                          int height);
GdkPixbuf* gdk_pixbuf_scale_simple(const GdkPixbuf* src,
                                   int dest_width,
                                   int dest_height,
                                   GdkInterpType interp_type);
guchar* gdk_pixbuf_get_pixels(const GdkPixbuf* pixbuf);

GtkFileChooserNative* gtk_file_chooser_native_new(
    const gchar* title,
    GtkWindow* parent,
    GtkFileChooserAction action,
    const gchar* accept_label,
    const gchar* cancel_label);
void gtk_native_dialog_set_modal(GtkNativeDialog* self, gboolean modal);
void gtk_native_dialog_show(GtkNativeDialog* self);
void gtk_native_dialog_hide(GtkNativeDialog* self);
gint gtk_native_dialog_run(GtkNativeDialog* self);
void gtk_native_dialog_destroy(GtkNativeDialog* self);
GType gtk_native_dialog_get_type();

}  // namespace gtk_symbols

#endif  // SHELL_BROWSER_UI_GTK_RUNTIME_SYMBOLS_H_
