#ifndef UI_VIEWS_LINUX_UI_GTK_STYLE_H_
#define UI_VIEWS_LINUX_UI_GTK_STYLE_H_

#include <gtk/gtk.h>

#include <string>

#include "ui/gfx/sk_color.h"
#include "ui/gfx/geometry/insets.h"

namespace ui {

// Owns a style context (one reference).
class ScopedStyleContext {
 public:
  explicit ScopedStyleContext(GtkStyleContext* context) : context_(context) {}
  ScopedStyleContext(const ScopedStyleContext&) = delete;
  ScopedStyleContext& operator=(const ScopedStyleContext&) = delete;
  ~ScopedStyleContext() {
    if (context_)
      g_object_unref(context_);
  }
  GtkStyleContext* get() const { return context_; }

 private:
  GtkStyleContext* const context_;
};

// A GTK style context for the CSS node "name.class.class..." below
// `parent` (none: a top node). The caller owns the result.
GtkStyleContext* CreateStyleContext(const std::string& node,
                                    GtkStyleContext* parent);

gfx::Insets GtkStyleMargin(GtkStyleContext* context);
gfx::Insets GtkStyleBorder(GtkStyleContext* context);
gfx::Insets GtkStylePadding(GtkStyleContext* context);
// The CSS "min-height" (0 when the theme gives none).
int GtkMinHeight(GtkStyleContext* context);
// The CSS top-left "border-radius".
int GtkBorderRadius(GtkStyleContext* context);
SkColor GtkForegroundColor(GtkStyleContext* context);

// A style context for a CSS selector path of GTK widget types, such as
// "GtkMenuBar#menubar GtkMenuItem#menuitem:disabled GtkLabel": each part is
// a widget type with an optional "#name", ".class"es and ":state"s
// (disabled, hover, active, selected, focus). It lies in a window with the
// background class, as every widget does. The caller owns the result.
GtkStyleContext* CreateSelectorStyleContext(const std::string& selector);
// The text colour and the background colour (as GTK paints it, opaque)
// of a selector; a background the theme leaves transparent reads as the
// window's.
SkColor GetFgColor(const std::string& selector);
SkColor GetBgColor(const std::string& selector);

}  // namespace ui

#endif  // UI_VIEWS_LINUX_UI_GTK_STYLE_H_
