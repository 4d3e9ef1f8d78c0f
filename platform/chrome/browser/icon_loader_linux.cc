/*
 * Finds a file's content type and draws the theme's icon for such a type. The work is in two
 * halves so that the blocking file read can run on another thread, while the GTK lookup stays on
 * the UI thread; the content type string is all that passes between them. GLib objects are
 * released by hand on each path out.
 */
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cmath>

#include "base/files/file.h"
#include "base/threading/thread_restrictions.h"
#include "chrome/browser/icon_loader.h"
#include "ui/gfx/image/image_skia.h"
#include "ui/gfx/image/image_skia_rep.h"

namespace {

// Enough of the file to tell its type when the name does not.
constexpr int kSniffLength = 4096;

}  // namespace

// static
int IconLoader::IconSizeToPixels(IconSize size) {
  switch (size) {
    case SMALL:
      return 16;
    case NORMAL:
      return 32;
    case LARGE:
      return 48;
  }
  return 32;
}

// static
std::string IconLoader::ReadContentType(const base::FilePath& path) {
  char data[kSniffLength];
  int length = 0;
  base::File file(path, base::File::FLAG_OPEN | base::File::FLAG_READ);
  if (file.IsValid()) {
    // May return fewer bytes than asked for. A negative result means the read failed; it becomes
    // 0, which leaves the guess to the name alone.
    length = file.Read(0, data, sizeof(data));
    if (length < 0)
      length = 0;
  }
  gchar* content_type = g_content_type_guess(
      path.BaseName().value().c_str(),
      length > 0 ? reinterpret_cast<const guchar*>(data) : nullptr,
      static_cast<gsize>(length), nullptr);
  std::string result = content_type ? content_type : "";
  // The guess returns a newly allocated string that the caller has to free, hence the copy above.
  g_free(content_type);
  return result;
}

// static
gfx::Image IconLoader::LoadIconForContentType(const std::string& content_type,
                                              IconSize size,
                                              float scale) {
  // Without a default screen there is no display to take an icon theme from.
  if (content_type.empty() || !gdk_screen_get_default())
    return gfx::Image();
  // The theme's files are read here, as GTK reads them: on its thread.
  base::ScopedAllowBlocking allow_blocking;
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  GIcon* icon = g_content_type_get_icon(content_type.c_str());
  if (!theme || !icon) {
    if (icon)
      g_object_unref(icon);
    return gfx::Image();
  }
  const int points = IconSizeToPixels(size);
  // NORMAL at scale 1.5 asks the theme for 48 pixels, SMALL at 1.25 for 20.
  const int pixels = static_cast<int>(std::lround(points * scale));
  GtkIconInfo* info = gtk_icon_theme_lookup_by_gicon(
      theme, icon, pixels, GTK_ICON_LOOKUP_FORCE_SIZE);
  g_object_unref(icon);
  if (!info)
    return gfx::Image();
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gtk_icon_info_load_icon(info, &error);
  g_object_unref(info);
  if (error)
    g_error_free(error);
  if (!pixbuf)
    return gfx::Image();

  // Sized from the pixbuf as loaded. The scale goes along, so 48 pixels at 1.5 still count as 32
  // units in the interface.
  gfx::ImageSkiaRep rep = gfx::ImageSkiaRep::CreateARGB32(
      gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), scale);
  if (!rep.is_null()) {
    // cairo premultiplies the pixbuf's alpha on the way.
    cairo_t* cr = cairo_create(rep.surface());
    gdk_cairo_set_source_pixbuf(cr, pixbuf, 0, 0);
    // SOURCE replaces the destination, alpha included, so what the surface held before does not
    // show through.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Completes cairo's pending drawing before the pixels are read by other means.
    cairo_surface_flush(rep.surface());
  }
  g_object_unref(pixbuf);
  // Tested after the unref, so the pixbuf is released on this path too.
  if (rep.is_null())
    return gfx::Image();
  return gfx::Image(gfx::ImageSkia(rep));
}
