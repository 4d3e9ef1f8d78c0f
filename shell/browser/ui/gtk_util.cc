/*
 * Bridges the shell to GTK: button labels looked up in GTK's own message catalogue, a 32-bit
 * bitmap copied into a GdkPixbuf, and a dialog tied to its parent window. The label getters go
 * through TranslateStockLabel and keep their first answer for the life of the process. The pixbuf
 * copy calls gdk-pixbuf partly through gtk_symbols, so those pointers must be loaded before it
 * runs.
 */
#include "shell/browser/ui/gtk_util.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <string>

#include "shell/browser/ui/gtk_runtime_symbols.h"
#include "ui/gfx/image/image_skia_rep.h"

namespace gtk_util {

namespace {

// "gtk30" under GTK 3: the domain of GTK's own translations.
const char* GtkTextDomain() {
  // Static because callers get a bare pointer into the string, which has to outlive the call.
  static const std::string domain =
      "gtk" + std::to_string(gtk_get_major_version()) + "0";
  return domain.c_str();
}

}  // namespace

// Skia's un-premultiply: each colour channel scaled back by 255 / alpha,
// rounded, through a 24-bit fixed-point factor.
uint8_t Unpremultiply(uint8_t component, uint8_t alpha) {
  // Alpha 128 gives 33423360, so component 64 becomes 127.5 and rounds to 128. A component no
  // larger than alpha keeps the product within 32 bits; alpha 0 would divide by zero.
  const uint32_t scale = ((255u << 24) + (alpha >> 1)) / alpha;
  const uint32_t value = (scale * component + (1u << 23)) >> 24;
  return static_cast<uint8_t>(value > 255 ? 255 : value);
}

const char* TranslateStockLabel(const char* label) {
  // Without a translation g_dgettext hands back `label` itself, so the result may live only as
  // long as the argument.
  return g_dgettext(GtkTextDomain(), label);
}

const char* StockCancelLabel() {
  static const char* const label = TranslateStockLabel("_Cancel");
  return label;
}

const char* StockOpenLabel() {
  static const char* const label = TranslateStockLabel("_Open");
  return label;
}

const char* StockSaveLabel() {
  static const char* const label = TranslateStockLabel("_Save");
  return label;
}

const char* StockOkLabel() {
  static const char* const label = TranslateStockLabel("_Ok");
  return label;
}

const char* StockNoLabel() {
  static const char* const label = TranslateStockLabel("_No");
  return label;
}

const char* StockYesLabel() {
  static const char* const label = TranslateStockLabel("_Yes");
  return label;
}

GdkPixbuf* PixbufFromBitmap(const gfx::ImageSkiaRep& bitmap) {
  const uint8_t* pixels = bitmap.pixels();
  if (!pixels)
    return nullptr;
  const int width = bitmap.pixel_width();
  const int height = bitmap.pixel_height();
  GdkPixbuf* pixbuf = gtk_symbols::gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8,
                                                  width, height);
  if (!pixbuf)
    return nullptr;
  guchar* out = gtk_symbols::gdk_pixbuf_get_pixels(pixbuf);
  // Rows may be padded, so the stride is asked for and not taken as 4 * width.
  const int out_stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(
        pixels + static_cast<size_t>(y) * bitmap.row_bytes());
    guchar* dest = out + static_cast<size_t>(y) * out_stride;
    for (int x = 0; x < width; ++x) {
      const uint32_t pixel = row[x];
      const uint8_t alpha = pixel >> 24;
      uint8_t red = (pixel >> 16) & 0xFF;
      uint8_t green = (pixel >> 8) & 0xFF;
      uint8_t blue = pixel & 0xFF;
      // Alpha 0 cannot be divided by, and at 255 the channels are already straight.
      if (alpha != 0 && alpha != 255) {
        red = Unpremultiply(red, alpha);
        green = Unpremultiply(green, alpha);
        blue = Unpremultiply(blue, alpha);
      }
      dest[4 * x] = red;
      dest[4 * x + 1] = green;
      dest[4 * x + 2] = blue;
      dest[4 * x + 3] = alpha;
    }
  }
  return pixbuf;
}

void SetTransientFor(GtkWidget* dialog, GtkWindow* parent) {
  if (!parent)
    return;
  gtk_widget_realize(dialog);
  gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
}

}  // namespace gtk_util
