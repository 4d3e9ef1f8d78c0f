/*
 * Describes and measures user-interface fonts with Pango. Each FontList owns one Pango font
 * description, copied on copy and freed in the destructor, so no two objects share one. The derive
 * functions change a copy and leave the original as it was. The measuring functions build a
 * temporary layout for each call and release it before returning.
 */
#include "ui/gfx/font_list.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <algorithm>

#include "base/strings/utf_string_conversions.h"

namespace gfx {

namespace {

constexpr char kFallbackFont[] = "sans 10";

// Settings are asked for only when there is a default display. g_object_get hands over a copy of
// the name, which is freed once the result holds its own; an unset or empty name gives the
// fallback.
std::string DefaultFontName() {
  GtkSettings* settings =
      gdk_display_get_default() ? gtk_settings_get_default() : nullptr;
  if (!settings)
    return kFallbackFont;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-font-name", &name, nullptr);
  std::string result = name && *name ? name : kFallbackFont;
  g_free(name);
  return result;
}

// A layout on pango's default font map, for measuring.
PangoLayout* CreateMeasuringLayout(const PangoFontDescription* font) {
  PangoContext* context =
      pango_font_map_create_context(pango_cairo_font_map_get_default());
  PangoLayout* layout = pango_layout_new(context);
  // The layout holds its own reference to the context, so the caller has only the layout to
  // release.
  g_object_unref(context);
  pango_layout_set_font_description(layout, font);
  return layout;
}

}  // namespace

FontList::FontList() : FontList(DefaultFontName()) {}

FontList::FontList(const std::string& description)
    : font_(pango_font_description_from_string(description.c_str())) {}

FontList::FontList(const FontList& other)
    : font_(pango_font_description_copy(other.font_)) {}

FontList& FontList::operator=(const FontList& other) {
  // Without this test, self-assignment would free the description and then copy from it.
  if (this != &other) {
    pango_font_description_free(font_);
    font_ = pango_font_description_copy(other.font_);
  }
  return *this;
}

FontList::~FontList() {
  pango_font_description_free(font_);
}

FontList FontList::DeriveWithSizeDelta(int size_delta) const {
  FontList derived(*this);
  const int size = pango_font_description_get_size(font_);
  if (size <= 0)
    return derived;  // No size given: pango's default stays.
  const gboolean absolute = pango_font_description_get_size_is_absolute(font_);
  // Pango counts sizes in units of 1/1024 point, so 10 points plus a delta of 2 goes from 10240 to
  // 12288. The lower bound is one whole unit of PANGO_SCALE.
  const int new_size = std::max(PANGO_SCALE, size + size_delta * PANGO_SCALE);
  // An absolute size is in device units and not points, so the kind of size is kept along with the
  // value.
  if (absolute)
    pango_font_description_set_absolute_size(derived.font_, new_size);
  else
    pango_font_description_set_size(derived.font_, new_size);
  return derived;
}

FontList FontList::DeriveWithWeight(int weight) const {
  FontList derived(*this);
  pango_font_description_set_weight(derived.font_,
                                    static_cast<PangoWeight>(weight));
  return derived;
}

int FontList::GetHeight() const {
  PangoLayout* layout = CreateMeasuringLayout(font_);
  PangoFontMetrics* metrics = pango_context_get_metrics(
      pango_layout_get_context(layout), font_, nullptr);
  // The sum is rounded up once. Ascent 10300 and descent 2100 give 12400, or 13 pixels; rounding
  // each alone would give 14.
  const int height = PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(metrics) +
                                       pango_font_metrics_get_descent(metrics));
  pango_font_metrics_unref(metrics);
  g_object_unref(layout);
  return height;
}

Size FontList::GetStringSize(const std::u16string& text) const {
  PangoLayout* layout = CreateMeasuringLayout(font_);
  const std::string utf8 = base::UTF16ToUTF8(text);
  // The length is in UTF-8 bytes, not in the UTF-16 units of `text`.
  pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
  int width = 0;
  int height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  g_object_unref(layout);
  // The height is at least one normal line of this font, whatever the text contains.
  return Size(width, std::max(height, GetHeight()));
}

}  // namespace gfx
