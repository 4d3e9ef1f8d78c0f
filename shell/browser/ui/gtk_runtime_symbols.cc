/*
 * Keeps two tables of function pointers, one for gdk-pixbuf and one for GTK's native file chooser,
 * and offers a forwarder for each entry. A load function fills its table by name from a library
 * handle, the matching query tells whether the table is complete, and a forwarder checks its own
 * pointer before calling through it. Loading thus has to come before the first forwarded call. The
 * tables are plain globals without a lock.
 */
#include "shell/browser/ui/gtk_runtime_symbols.h"

#include <dlfcn.h>

#include "base/check.h"

namespace gtk_symbols {

namespace {

// The entry points, null until found. Written at start-up only.
struct GdkPixbufFunctions {
  // decltype takes the signature from the library's header without referring to the symbol, so
  // nothing has to be linked. The leading `::` is needed because this namespace has a forwarder of
  // the same name.
  decltype(&::gdk_pixbuf_new) gdk_pixbuf_new = nullptr;
  decltype(&::gdk_pixbuf_scale_simple) gdk_pixbuf_scale_simple = nullptr;
  decltype(&::gdk_pixbuf_get_pixels) gdk_pixbuf_get_pixels = nullptr;
};

// Kept apart from the pixbuf table so that it can be loaded, queried and cleared by itself.
struct FileChooserNativeFunctions {
  decltype(&::gtk_file_chooser_native_new) gtk_file_chooser_native_new =
      nullptr;
  decltype(&::gtk_native_dialog_set_modal) gtk_native_dialog_set_modal =
      nullptr;
  decltype(&::gtk_native_dialog_show) gtk_native_dialog_show = nullptr;
  decltype(&::gtk_native_dialog_hide) gtk_native_dialog_hide = nullptr;
  decltype(&::gtk_native_dialog_run) gtk_native_dialog_run = nullptr;
  decltype(&::gtk_native_dialog_destroy) gtk_native_dialog_destroy = nullptr;
  decltype(&::gtk_native_dialog_get_type) gtk_native_dialog_get_type = nullptr;
};

GdkPixbufFunctions g_pixbuf;
FileChooserNativeFunctions g_chooser;

// A missing entry point is no error: its pointer stays null, and the
// linker's message is dropped.
template <typename F>
void Resolve(void* library, const char* name, F* out) {
  *out = reinterpret_cast<F>(dlsym(library, name));
  // The pointer has been overwritten by now even if the lookup failed, so loading again from a
  // library that lacks the symbol clears an earlier result.
  if (!*out)
    dlerror();
}

}  // namespace

// Looks up each entry on its own and reports nothing. If one is missing the others are still set,
// so callers learn the outcome from IsGdkPixbufLoaded().
void LoadGdkPixbufSymbols(void* library) {
  Resolve(library, "gdk_pixbuf_new", &g_pixbuf.gdk_pixbuf_new);
  Resolve(library, "gdk_pixbuf_scale_simple",
          &g_pixbuf.gdk_pixbuf_scale_simple);
  Resolve(library, "gdk_pixbuf_get_pixels", &g_pixbuf.gdk_pixbuf_get_pixels);
}

bool IsGdkPixbufLoaded() {
  return g_pixbuf.gdk_pixbuf_new && g_pixbuf.gdk_pixbuf_scale_simple &&
         g_pixbuf.gdk_pixbuf_get_pixels;
}

void LoadGtkFileChooserNativeSymbols(void* library) {
  Resolve(library, "gtk_file_chooser_native_new",
          &g_chooser.gtk_file_chooser_native_new);
  Resolve(library, "gtk_native_dialog_set_modal",
          &g_chooser.gtk_native_dialog_set_modal);
  Resolve(library, "gtk_native_dialog_show",
          &g_chooser.gtk_native_dialog_show);
  Resolve(library, "gtk_native_dialog_hide",
          &g_chooser.gtk_native_dialog_hide);
  Resolve(library, "gtk_native_dialog_run", &g_chooser.gtk_native_dialog_run);
  Resolve(library, "gtk_native_dialog_destroy",
          &g_chooser.gtk_native_dialog_destroy);
  Resolve(library, "gtk_native_dialog_get_type",
          &g_chooser.gtk_native_dialog_get_type);
}

// Asks for the whole set, since showing a chooser takes several of these calls: with six of the
// seven found the answer is still false.
bool IsGtkFileChooserNativeLoaded() {
  return g_chooser.gtk_file_chooser_native_new &&
         g_chooser.gtk_native_dialog_set_modal &&
         g_chooser.gtk_native_dialog_show && g_chooser.gtk_native_dialog_hide &&
         g_chooser.gtk_native_dialog_run &&
         g_chooser.gtk_native_dialog_destroy &&
         g_chooser.gtk_native_dialog_get_type;
}

// Puts all pointers back to null, after which the query is false and the chooser's forwarders fail
// their checks. The library itself is not closed.
void UnloadGtkFileChooserNativeSymbols() {
  g_chooser = FileChooserNativeFunctions();
}

GdkPixbuf* gdk_pixbuf_new(GdkColorspace colorspace,
                          gboolean has_alpha,
                          int bits_per_sample,
                          int width,
                          int height) {
  // Ends the process with a clear failure instead of a jump through a null pointer. The other
  // forwarders do the same.
  CHECK(g_pixbuf.gdk_pixbuf_new);
  // The qualified member is the library's function, not this forwarder, so there is no recursion.
  // The caller owns the new pixbuf; null means that it could not be allocated.
  return g_pixbuf.gdk_pixbuf_new(colorspace, has_alpha, bits_per_sample, width,
                                 height);
}

GdkPixbuf* gdk_pixbuf_scale_simple(const GdkPixbuf* src,
                                   int dest_width,
                                   int dest_height,
                                   GdkInterpType interp_type) {
  CHECK(g_pixbuf.gdk_pixbuf_scale_simple);
  // Gives a new pixbuf that the caller must unref; `src` is left as it was.
  return g_pixbuf.gdk_pixbuf_scale_simple(src, dest_width, dest_height,
                                          interp_type);
}

guchar* gdk_pixbuf_get_pixels(const GdkPixbuf* pixbuf) {
  CHECK(g_pixbuf.gdk_pixbuf_get_pixels);
  // The pixels belong to the pixbuf and are valid only as long as it is.
  return g_pixbuf.gdk_pixbuf_get_pixels(pixbuf);
}

GtkFileChooserNative* gtk_file_chooser_native_new(
    const gchar* title,
    GtkWindow* parent,
    GtkFileChooserAction action,
    const gchar* accept_label,
    const gchar* cancel_label) {
  CHECK(g_chooser.gtk_file_chooser_native_new);
  // The caller owns the returned object. `parent` may be null, and null labels give GTK's
  // defaults.
  return g_chooser.gtk_file_chooser_native_new(title, parent, action,
                                               accept_label, cancel_label);
}

void gtk_native_dialog_set_modal(GtkNativeDialog* self, gboolean modal) {
  CHECK(g_chooser.gtk_native_dialog_set_modal);
  g_chooser.gtk_native_dialog_set_modal(self, modal);
}

void gtk_native_dialog_show(GtkNativeDialog* self) {
  CHECK(g_chooser.gtk_native_dialog_show);
  g_chooser.gtk_native_dialog_show(self);
}

void gtk_native_dialog_hide(GtkNativeDialog* self) {
  CHECK(g_chooser.gtk_native_dialog_hide);
  g_chooser.gtk_native_dialog_hide(self);
}

gint gtk_native_dialog_run(GtkNativeDialog* self) {
  CHECK(g_chooser.gtk_native_dialog_run);
  // Blocks in a nested main loop until the user responds, so other handlers on this thread can run
  // before it returns the response.
  return g_chooser.gtk_native_dialog_run(self);
}

void gtk_native_dialog_destroy(GtkNativeDialog* self) {
  CHECK(g_chooser.gtk_native_dialog_destroy);
  // Closes the dialog but does not drop the caller's reference, which still needs
  // g_object_unref().
  g_chooser.gtk_native_dialog_destroy(self);
}

// The type id for GObject's run-time checks and casts, here without linking to GTK's own symbol.
GType gtk_native_dialog_get_type() {
  CHECK(g_chooser.gtk_native_dialog_get_type);
  return g_chooser.gtk_native_dialog_get_type();
}

}  // namespace gtk_symbols
