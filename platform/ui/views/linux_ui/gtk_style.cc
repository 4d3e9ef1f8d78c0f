/*
 * Builds GTK style contexts that belong to no widget and reads sizes and colours from them. Two
 * builders make a context from a widget path: one takes a single CSS node by name and classes, the
 * other a whole selector of typed parts, each made the child of the one before. The getters read
 * values for the state set on the context, so a caller must set the state first. GetFgColor and
 * GetBgColor use the selector builder, the latter painting into a small image and reading back one
 * pixel.
 */
#include "ui/views/linux_ui/gtk_style.h"

#include <algorithm>
#include <cmath>
#include <vector>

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
  // Copied, because the path the parent returns belongs to the parent. The copy carries the
  // ancestors, which descendant selectors in the theme are matched against.
  GtkWidgetPath* path =
      parent ? gtk_widget_path_copy(gtk_style_context_get_path(parent))
             : gtk_widget_path_new();
  const std::vector<std::string> parts = base::SplitString(
      node, ".", base::TRIM_WHITESPACE, base::SPLIT_WANT_NONEMPTY);
  const gint position = gtk_widget_path_append_type(path, G_TYPE_NONE);
  // "button.titlebutton.close" becomes a node named button with the classes titlebutton and close;
  // with no parts the node stays nameless.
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
  // The variable arguments are pairs of property name and address, ended by null; the address must
  // point to an int, as the property is one.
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
  // Clamped first, as a value outside 0 to 1 would not fit in eight bits; 0.5 gives 127.5, rounded
  // to 128.
  auto channel = [](double value) {
    return static_cast<unsigned>(
        std::lround(std::clamp(value, 0.0, 1.0) * 255));
  };
  return SkColorSetARGB(channel(color.alpha), channel(color.red),
                        channel(color.green), channel(color.blue));
}

namespace {

GtkStateFlags StateFlagFromName(const std::string& name) {
  if (name == "disabled" || name == "insensitive")
    return GTK_STATE_FLAG_INSENSITIVE;
  if (name == "hover" || name == "prelight")
    return GTK_STATE_FLAG_PRELIGHT;
  if (name == "active")
    return GTK_STATE_FLAG_ACTIVE;
  if (name == "selected")
    return GTK_STATE_FLAG_SELECTED;
  if (name == "focus")
    return GTK_STATE_FLAG_FOCUSED;
  if (name == "backdrop")
    return GTK_STATE_FLAG_BACKDROP;
  // An unknown name adds no flag, because NORMAL is 0 and the caller combines the flags with OR.
  return GTK_STATE_FLAG_NORMAL;
}

GtkStyleContext* AppendSelectorPart(const std::string& part,
                                    GtkStyleContext* parent) {
  // "Type#name.class:state", the type first.
  std::string type_name;
  std::string object_name;
  std::vector<std::string> classes;
  GtkStateFlags state = GTK_STATE_FLAG_NORMAL;
  char kind = 't';
  std::string current;
  // Stores the text gathered so far under the separator that came before it. For
  // "GtkMenuItem#menuitem:disabled" the '#' stores the type GtkMenuItem, the ':' the name
  // menuitem, and the call after the loop the state.
  auto flush = [&] {
    if (current.empty())
      return;
    switch (kind) {
      case 't':
        type_name = current;
        break;
      case '#':
        object_name = current;
        break;
      case '.':
        classes.push_back(current);
        break;
      case ':':
        state = static_cast<GtkStateFlags>(state | StateFlagFromName(current));
        break;
    }
    current.clear();
  };
  for (char c : part) {
    if (c == '#' || c == '.' || c == ':') {
      flush();
      kind = c;
    } else {
      current += c;
    }
  }
  flush();

  GtkWidgetPath* path =
      parent ? gtk_widget_path_copy(gtk_style_context_get_path(parent))
             : gtk_widget_path_new();
  // g_type_from_name finds only types already registered, so the types a selector names must be
  // registered before this runs.
  GType type = type_name.empty() ? G_TYPE_NONE : g_type_from_name(type_name.c_str());
  const gint position = gtk_widget_path_append_type(path, type);
  if (!object_name.empty())
    gtk_widget_path_iter_set_object_name(path, position, object_name.c_str());
  for (const std::string& name : classes)
    gtk_widget_path_iter_add_class(path, position, name.c_str());
  // Set in the path, which the next part copies, and below on the context, where the getters read
  // it.
  gtk_widget_path_iter_set_state(path, position, state);
  GtkStyleContext* context = gtk_style_context_new();
  gtk_style_context_set_path(context, path);
  gtk_style_context_set_state(context, state);
  if (parent)
    gtk_style_context_set_parent(context, parent);
  gtk_widget_path_unref(path);
  return context;
}

}  // namespace

GtkStyleContext* CreateSelectorStyleContext(const std::string& selector) {
  // The widget types are registered once GTK has made one of each class.
  g_type_ensure(GTK_TYPE_MENU_BAR);
  g_type_ensure(GTK_TYPE_MENU_ITEM);
  g_type_ensure(GTK_TYPE_LABEL);
  g_type_ensure(GTK_TYPE_WINDOW);
  GtkStyleContext* context = nullptr;
  // Every widget lives in a window, whose background and colours the
  // others take over.
  const std::string path = "GtkWindow#window.background " + selector;
  for (const std::string& part : base::SplitString(
           path, " ", base::TRIM_WHITESPACE, base::SPLIT_WANT_NONEMPTY)) {
    GtkStyleContext* child = AppendSelectorPart(part, context);
    // The child holds its own reference to its parent, so the caller frees the whole chain by
    // releasing the last context.
    if (context)
      g_object_unref(context);
    context = child;
  }
  return context;
}

SkColor GetFgColor(const std::string& selector) {
  GtkStyleContext* context = CreateSelectorStyleContext(selector);
  if (!context)
    return SK_ColorBLACK;
  const SkColor color = GtkForegroundColor(context);
  g_object_unref(context);
  return color;
}

SkColor GetBgColor(const std::string& selector) {
  // What GTK paints, over the window's own background.
  constexpr int kSize = 24;
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
  cairo_t* cr = cairo_create(surface);
  // The window's background, then each node's over it.
  GtkStyleContext* context = CreateSelectorStyleContext(selector);
  std::vector<GtkStyleContext*> chain;
  // Parents go to the front, so the window, reached last, is painted first.
  for (GtkStyleContext* node = context; node;
       node = gtk_style_context_get_parent(node)) {
    chain.insert(chain.begin(), node);
  }
  for (GtkStyleContext* node : chain)
    gtk_render_background(node, cr, 0, 0, kSize, kSize);
  if (context)
    g_object_unref(context);
  cairo_destroy(cr);
  // cairo may hold drawing back, so it is flushed before the pixels are read directly.
  cairo_surface_flush(surface);
  const auto* data =
      reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
  // The stride is in bytes and a pixel takes 4, so this is row 12, column 12: the centre, away
  // from borders and rounded corners.
  const uint32_t pixel =
      data[(kSize / 2) * (cairo_image_surface_get_stride(surface) / 4) +
           kSize / 2];
  cairo_surface_destroy(surface);
  // Opaque: the bar is drawn on nothing else.
  return SkColorSetA(static_cast<SkColor>(pixel), 0xFF);
}

}  // namespace ui
