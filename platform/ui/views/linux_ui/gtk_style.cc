#include "ui/views/linux_ui/gtk_style.h"

#include <algorithm>
#include <cmath>

#include "base/strings/string_split.h"

namespace ui {

namespace {

gfx::Insets InsetsFromBorder(const GtkBorder& border) {
  return gfx::Insets::TLBR(border.top, border.left, border.bottom,
                           border.right);
}

}  // namespace

GtkStyleContext* CreateStyleContext(const std::string& node,
                                    GtkStyleContext* parent) {
  GtkWidgetPath* path =
      parent ? gtk_widget_path_copy(gtk_style_context_get_path(parent))
             : gtk_widget_path_new();
  const std::vector<std::string> parts = base::SplitString(
      node, ".", base::TRIM_WHITESPACE, base::SPLIT_WANT_NONEMPTY);
  const gint position = gtk_widget_path_append_type(path, G_TYPE_NONE);
  if (!parts.empty()) {
    gtk_widget_path_iter_set_object_name(path, position, parts[0].c_str());
    for (size_t i = 1; i < parts.size(); ++i)
      gtk_widget_path_iter_add_class(path, position, parts[i].c_str());
  }
  GtkStyleContext* context = gtk_style_context_new();
  gtk_style_context_set_path(context, path);
  if (parent)
    gtk_style_context_set_parent(context, parent);
  gtk_widget_path_unref(path);
  return context;
}

gfx::Insets GtkStyleMargin(GtkStyleContext* context) {
  GtkBorder border;
  gtk_style_context_get_margin(context, gtk_style_context_get_state(context),
                               &border);
  return InsetsFromBorder(border);
}

gfx::Insets GtkStyleBorder(GtkStyleContext* context) {
  GtkBorder border;
  gtk_style_context_get_border(context, gtk_style_context_get_state(context),
                               &border);
  return InsetsFromBorder(border);
}

gfx::Insets GtkStylePadding(GtkStyleContext* context) {
  GtkBorder border;
  gtk_style_context_get_padding(context, gtk_style_context_get_state(context),
                                &border);
  return InsetsFromBorder(border);
}

int GtkMinHeight(GtkStyleContext* context) {
  int min_height = 0;
  gtk_style_context_get(context, gtk_style_context_get_state(context),
                        "min-height", &min_height, nullptr);
  return min_height;
}

int GtkBorderRadius(GtkStyleContext* context) {
  int radius = 0;
  gtk_style_context_get(context, gtk_style_context_get_state(context),
                        GTK_STYLE_PROPERTY_BORDER_RADIUS, &radius, nullptr);
  return radius;
}

SkColor GtkForegroundColor(GtkStyleContext* context) {
  GdkRGBA color;
  gtk_style_context_get_color(context, gtk_style_context_get_state(context),
                              &color);
  auto channel = [](double value) {
    return static_cast<unsigned>(
        std::lround(std::clamp(value, 0.0, 1.0) * 255));
  };
  return SkColorSetARGB(channel(color.alpha), channel(color.red),
                        channel(color.green), channel(color.blue));
}

}  // namespace ui
