#ifndef SHELL_BROWSER_UI_GTK_UTIL_H_
#define SHELL_BROWSER_UI_GTK_UTIL_H_

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

namespace gfx {
class ImageSkiaRep;
}

namespace gtk_util {

// `label` as GTK's own translations have it (text domain "gtk30" under
// GTK 3).
const char* TranslateStockLabel(const char* label);

// GTK's translated button labels, with their mnemonics; each computed once.
const char* StockCancelLabel();
const char* StockOpenLabel();
const char* StockSaveLabel();
const char* StockOkLabel();
const char* StockNoLabel();
const char* StockYesLabel();

// A new pixbuf (owned by the caller) with the pixels of a 32-bit
// premultiplied bitmap, no longer premultiplied; null when the bitmap has
// no pixels. Needs the gdk-pixbuf entry points (loaded at start-up).
GdkPixbuf* PixbufFromBitmap(const gfx::ImageSkiaRep& bitmap);
// A premultiplied colour channel back to its straight value (alpha > 0).
uint8_t Unpremultiply(uint8_t component, uint8_t alpha);

// Makes `dialog` a transient child of `parent` (a window's GtkWindow),
// realizing it first so that the window manager hears of it as it maps.
void SetTransientFor(GtkWidget* dialog, GtkWindow* parent);

}  // namespace gtk_util

#endif  // SHELL_BROWSER_UI_GTK_UTIL_H_
