/*
 * Draws window frames and title bar buttons with the GTK theme and passes GTK's settings on to the
 * UI. WindowFrameProvider and NavButtonProvider build chains of CSS nodes (window, then decoration
 * or headerbar, then button), read sizes from them and paint through cairo. LinuxUi is the shared
 * object: it caches the frame providers, splits the button layout into leading and trailing lists,
 * and tells its observers when GTK signals a change. Button images are drawn in RedrawImages and
 * merely looked up by GetImage, so a caller has to redraw them to pick up a new theme.
 */
#include "ui/views/linux_ui/linux_ui.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <string>

#include "base/strings/string_split.h"
#include "ui/gfx/animation/animation.h"
#include "ui/gfx/canvas.h"
#include "ui/gfx/image/image_skia_rep.h"
#include "ui/views/linux_ui/gtk_style.h"

namespace ui {

namespace {

// GtkHeaderBar's default spacing between its children.
constexpr int kHeaderBarSpacing = 6;
// The size GTK's header bars give the window icons.
constexpr int kIconSize = 16;

void SetState(GtkStyleContext* context, GtkStateFlags flags) {
  gtk_style_context_set_state(context, flags);
}

// The background goes first, as the frame is drawn over its edge; an empty box paints nothing.
void RenderBox(GtkStyleContext* context, cairo_t* cr, const gfx::Rect& box) {
  if (box.IsEmpty())
    return;
  gtk_render_background(context, cr, box.x(), box.y(), box.width(),
                        box.height());
  gtk_render_frame(context, cr, box.x(), box.y(), box.width(), box.height());
}

const char* IconNameFor(FrameButtonDisplayType type) {
  switch (type) {
    case FrameButtonDisplayType::kMinimize:
      return "window-minimize-symbolic";
    case FrameButtonDisplayType::kMaximize:
      return "window-maximize-symbolic";
    case FrameButtonDisplayType::kRestore:
      return "window-restore-symbolic";
    case FrameButtonDisplayType::kClose:
      return "window-close-symbolic";
  }
  return "";
}

const char* ButtonNodeFor(FrameButtonDisplayType type) {
  switch (type) {
    case FrameButtonDisplayType::kMinimize:
      return "button.titlebutton.minimize";
    // Maximize and restore are the same button of the title bar, so they share a node and differ
    // in the icon from IconNameFor.
    case FrameButtonDisplayType::kMaximize:
    case FrameButtonDisplayType::kRestore:
      return "button.titlebutton.maximize";
    case FrameButtonDisplayType::kClose:
      return "button.titlebutton.close";
  }
  return "button";
}

// The theme's icon, or (without an icon theme) the same shape drawn with
// lines in the button's colour.
void PaintButtonIcon(GtkStyleContext* context,
                     cairo_t* cr,
                     FrameButtonDisplayType type,
                     int size) {
  GtkIconInfo* info = gtk_icon_theme_lookup_icon(gtk_icon_theme_get_default(),
                                                 IconNameFor(type), kIconSize,
                                                 GTK_ICON_LOOKUP_FORCE_SIZE);
  GdkPixbuf* pixbuf = nullptr;
  if (info) {
    // Loading may fail even when the lookup succeeds; `pixbuf` is then null and the lines below
    // are drawn instead. The context gives the symbolic icon its colours.
    pixbuf = gtk_icon_info_load_symbolic_for_context(info, context, nullptr,
                                                     nullptr);
    g_object_unref(info);
  }
  // Centres the icon: a button of 24 gives 4, and one smaller than 16 a negative origin, which
  // crops the icon evenly.
  const double origin = (size - kIconSize) / 2.0;
  if (pixbuf) {
    gdk_cairo_set_source_pixbuf(cr, pixbuf, origin, origin);
    cairo_paint(cr);
    g_object_unref(pixbuf);
    return;
  }
  gfx::SetCairoSourceColor(cr, GtkForegroundColor(context));
  cairo_set_line_width(cr, 1.5);
  const double a = origin + 4;
  const double b = origin + kIconSize - 4;
  switch (type) {
    case FrameButtonDisplayType::kClose:
      cairo_move_to(cr, a, a);
      cairo_line_to(cr, b, b);
      cairo_move_to(cr, b, a);
      cairo_line_to(cr, a, b);
      break;
    case FrameButtonDisplayType::kMaximize:
      cairo_rectangle(cr, a, a, b - a, b - a);
      break;
    case FrameButtonDisplayType::kRestore:
      // Two overlapping squares, shifted by 2: with a = 8 and b = 16 both are 6 wide, one at (10,
      // 8) and one at (8, 10).
      cairo_rectangle(cr, a + 2, a, b - a - 2, b - a - 2);
      cairo_rectangle(cr, a, a + 2, b - a - 2, b - a - 2);
      break;
    case FrameButtonDisplayType::kMinimize:
      cairo_move_to(cr, a, b);
      cairo_line_to(cr, b, b);
      break;
  }
  cairo_stroke(cr);
}

LinuxUi* g_linux_ui = nullptr;

void OnDecorationLayoutChanged(GtkSettings* settings,
                               GParamSpec* pspec,
                               gpointer data) {
  gchar* layout = nullptr;
  g_object_get(settings, "gtk-decoration-layout", &layout, nullptr);
  // g_object_get hands out a copy of the string, so it is freed after use. A null one is read as
  // empty, which leaves both sides without buttons.
  static_cast<LinuxUi*>(data)->SetWindowButtonOrdering(layout ? layout : "");
  g_free(layout);
}

void OnThemeChanged(GtkSettings* settings, GParamSpec* pspec, gpointer data) {
  static_cast<LinuxUi*>(data)->NotifyNativeThemeUpdated();
}

void OnAnimationsChanged(GtkSettings* settings,
                         GParamSpec* pspec,
                         gpointer data) {
  gfx::Animation::UpdatePrefersReducedMotion();
}

}  // namespace

bool IsRightToLeftUi() {
  return gtk_widget_get_default_direction() == GTK_TEXT_DIR_RTL;
}

WindowFrameProvider::WindowFrameProvider(bool solid_frame, bool tiled)
    : solid_frame_(solid_frame), tiled_(tiled) {}

WindowFrameProvider::~WindowFrameProvider() = default;

// Builds the top node the other methods hang theirs below; the caller owns the reference. The
// backdrop state is set on the window node here, and PaintWindowFrame sets it again on the child
// nodes, which have a state of their own.
GtkStyleContext* WindowFrameProvider::WindowContext(bool focused) {
  std::string node = "window.background.csd";
  if (solid_frame_)
    node += ".solid-csd";
  if (tiled_)
    node += ".maximized";
  GtkStyleContext* context = CreateStyleContext(node, nullptr);
  if (!focused)
    SetState(context, GTK_STATE_FLAG_BACKDROP);
  return context;
}

float WindowFrameProvider::GetTopCornerRadiusDip() {
  if (tiled_)
    return 0;
  ScopedStyleContext window(WindowContext(true));
  ScopedStyleContext decoration(CreateStyleContext("decoration", window.get()));
  return static_cast<float>(GtkBorderRadius(decoration.get()));
}

gfx::Insets WindowFrameProvider::GetFrameThicknessDip() {
  // A maximized window shows neither shadow nor border.
  if (tiled_)
    return gfx::Insets();
  ScopedStyleContext window(WindowContext(true));
  ScopedStyleContext decoration(CreateStyleContext("decoration", window.get()));
  // Read from a focused window's context whatever the real focus, so the thickness does not change
  // with it. A margin of 10, a border of 1 and no padding give 11 on a side.
  gfx::Insets thickness = GtkStyleMargin(decoration.get());
  thickness += GtkStyleBorder(decoration.get());
  thickness += GtkStylePadding(decoration.get());
  return thickness;
}

// Paints from back to front: the decoration, the header bar, then the window background below the
// header. `top_area_height` counts from the top of `rect` and so includes the frame: with a
// thickness of 11 and a top area of 40, the header is 29 high.
void WindowFrameProvider::PaintWindowFrame(
    gfx::Canvas* canvas,
    const gfx::Rect& rect,
    int top_area_height,
    bool focused,
    const WindowTiledEdges& tiled_edges) {
  cairo_t* cr = canvas->cairo();
  ScopedStyleContext window(WindowContext(focused));
  ScopedStyleContext decoration(CreateStyleContext("decoration", window.get()));
  if (!focused)
    SetState(decoration.get(), GTK_STATE_FLAG_BACKDROP);

  // The decoration's box: its shadow is drawn outside it, in the margin.
  gfx::Rect decoration_box = rect;
  if (!tiled_)
    decoration_box.Inset(
        WithoutTiledEdges(GtkStyleMargin(decoration.get()), tiled_edges));
  // Saved and restored, so that changes GTK makes to the cairo state do not reach the next box.
  cairo_save(cr);
  RenderBox(decoration.get(), cr, decoration_box);
  cairo_restore(cr);

  gfx::Rect content = rect;
  // The decoration was inset by its margin alone, the content by margin, border and padding, so
  // the border stays visible around the content.
  content.Inset(WithoutTiledEdges(GetFrameThicknessDip(), tiled_edges));

  ScopedStyleContext header(CreateStyleContext(
      "headerbar.default-decoration.titlebar", window.get()));
  if (!focused)
    SetState(header.get(), GTK_STATE_FLAG_BACKDROP);
  const int header_bottom =
      std::min(rect.y() + top_area_height, content.bottom());
  const gfx::Rect header_box(content.x(), content.y(), content.width(),
                             std::max(0, header_bottom - content.y()));
  cairo_save(cr);
  RenderBox(header.get(), cr, header_box);
  cairo_restore(cr);

  // The rest of the window takes the window's background; the client
  // view paints over it.
  const gfx::Rect below(content.x(), header_box.bottom(), content.width(),
                        std::max(0, content.bottom() - header_box.bottom()));
  if (!below.IsEmpty()) {
    gtk_render_background(window.get(), cr, below.x(), below.y(), below.width(),
                          below.height());
  }
}

NavButtonProvider::NavButtonProvider() = default;
NavButtonProvider::~NavButtonProvider() = default;

// Draws an image for each of the four types in each of the four states, at the given size. When
// the size is not positive, the images already there stay.
void NavButtonProvider::RedrawImages(int button_size,
                                     bool maximized,
                                     bool active) {
  if (button_size <= 0)
    return;
  ScopedStyleContext window(CreateStyleContext(
      maximized ? "window.background.csd.maximized" : "window.background.csd",
      nullptr));
  ScopedStyleContext header(CreateStyleContext(
      "headerbar.default-decoration.titlebar", window.get()));
  const GtkStateFlags backdrop =
      active ? GtkStateFlags(0) : GTK_STATE_FLAG_BACKDROP;
  // The order here must be that of the ButtonState values, as GetImage uses the state as the
  // second index into `images_`.
  const GtkStateFlags state_flags[4] = {
      GtkStateFlags(0), GTK_STATE_FLAG_PRELIGHT, GTK_STATE_FLAG_ACTIVE,
      GTK_STATE_FLAG_INSENSITIVE};
  for (int type = 0; type < 4; ++type) {
    const auto display_type = static_cast<FrameButtonDisplayType>(type);
    for (int state = 0; state < 4; ++state) {
      ScopedStyleContext button(
          CreateStyleContext(ButtonNodeFor(display_type), header.get()));
      // In an inactive window the backdrop flag joins the button's own, so a hovered button there
      // has PRELIGHT and BACKDROP together.
      SetState(button.get(),
               static_cast<GtkStateFlags>(state_flags[state] | backdrop));
      gfx::ImageSkiaRep rep =
          gfx::ImageSkiaRep::CreateARGB32(button_size, button_size, 1.0f);
      if (rep.is_null())
        continue;
      cairo_t* cr = cairo_create(rep.surface());
      gfx::Rect box(button_size, button_size);
      box.Inset(GtkStyleMargin(button.get()));
      RenderBox(button.get(), cr, box);
      PaintButtonIcon(button.get(), cr, display_type, button_size);
      cairo_destroy(cr);
      cairo_surface_flush(rep.surface());
      images_[type][state] = gfx::ImageSkia::CreateFromRep(rep);
    }
  }
}

gfx::ImageSkia NavButtonProvider::GetImage(FrameButtonDisplayType type,
                                           ButtonState state) const {
  return images_[static_cast<int>(type)][static_cast<int>(state)];
}

gfx::Insets NavButtonProvider::GetTopAreaSpacing() const {
  ScopedStyleContext window(
      CreateStyleContext("window.background.csd", nullptr));
  ScopedStyleContext header(CreateStyleContext(
      "headerbar.default-decoration.titlebar", window.get()));
  return GtkStyleBorder(header.get());
}

int NavButtonProvider::GetInterNavButtonSpacing() const {
  return kHeaderBarSpacing;
}

// static
LinuxUi* LinuxUi::instance() {
  // Without a GDK display the result is null and the next call tries again, so callers must be
  // ready for null.
  if (!g_linux_ui && gdk_display_get_default())
    g_linux_ui = new LinuxUi();  // Lives as long as the process.
  return g_linux_ui;
}

LinuxUi::LinuxUi() {
  GtkSettings* settings = gtk_settings_get_default();
  // GTK's default, and the order kept without settings.
  SetWindowButtonOrdering(":minimize,maximize,close");
  if (!settings)
    return;
  // Called directly to read the present value, as the signal reports only later changes; the
  // handler does not use its GParamSpec, so null will do. This replaces the default order set
  // above.
  OnDecorationLayoutChanged(settings, nullptr, this);
  // The handlers keep the bare `this`, which holds because instance() never deletes the object.
  g_signal_connect(settings, "notify::gtk-decoration-layout",
                   G_CALLBACK(OnDecorationLayoutChanged), this);
  g_signal_connect(settings, "notify::gtk-theme-name",
                   G_CALLBACK(OnThemeChanged), this);
  g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme",
                   G_CALLBACK(OnThemeChanged), this);
  g_signal_connect(settings, "notify::gtk-enable-animations",
                   G_CALLBACK(OnAnimationsChanged), this);
}

LinuxUi::~LinuxUi() = default;

WindowFrameProvider* LinuxUi::GetWindowFrameProvider(bool solid_frame,
                                                     bool tiled) {
  // One provider for each pair of flags, made on first use. LinuxUi owns it, so the caller must
  // not delete the returned pointer.
  std::unique_ptr<WindowFrameProvider>& provider =
      frame_providers_[solid_frame][tiled];
  if (!provider)
    provider = std::make_unique<WindowFrameProvider>(solid_frame, tiled);
  return provider.get();
}

std::unique_ptr<NavButtonProvider> LinuxUi::CreateNavButtonProvider() {
  return std::make_unique<NavButtonProvider>();
}

void LinuxUi::AddWindowButtonOrderObserver(
    WindowButtonOrderObserver* observer) {
  button_order_observers_.AddObserver(observer);
}

void LinuxUi::RemoveWindowButtonOrderObserver(
    WindowButtonOrderObserver* observer) {
  button_order_observers_.RemoveObserver(observer);
}

// The part before the first colon goes to the leading side, the rest to the trailing one:
// "close:minimize,maximize" puts close in front and the other two behind. Unknown names are
// dropped, so "menu:close" leaves the leading side empty. Observers are told on each call, even
// when the order is the same.
void LinuxUi::SetWindowButtonOrdering(const std::string& layout) {
  auto parse = [](std::string_view side) {
    std::vector<views::FrameButton> buttons;
    for (std::string_view name : base::SplitStringPiece(
             side, ",", base::TRIM_WHITESPACE, base::SPLIT_WANT_NONEMPTY)) {
      if (name == "minimize")
        buttons.push_back(views::FrameButton::kMinimize);
      else if (name == "maximize")
        buttons.push_back(views::FrameButton::kMaximize);
      else if (name == "close")
        buttons.push_back(views::FrameButton::kClose);
    }
    return buttons;
  };
  const size_t colon = layout.find(':');
  const std::string_view all(layout);
  // Without a colon, substr() takes the whole string for the leading side, and the trailing side
  // is cleared.
  leading_buttons_ = parse(all.substr(0, colon));
  trailing_buttons_ = colon == std::string::npos
                          ? std::vector<views::FrameButton>()
                          : parse(all.substr(colon + 1));
  for (WindowButtonOrderObserver& observer : button_order_observers_)
    observer.OnWindowButtonOrderingChange();
}

bool LinuxUi::AnimationsEnabled() const {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings)
    return true;
  // A gboolean is an int, which g_object_get writes through the address; a bool would be too small
  // for it.
  gboolean enabled = TRUE;
  g_object_get(settings, "gtk-enable-animations", &enabled, nullptr);
  return enabled;
}

void LinuxUi::AddNativeThemeObserver(NativeThemeObserver* observer) {
  theme_observers_.AddObserver(observer);
}

void LinuxUi::RemoveNativeThemeObserver(NativeThemeObserver* observer) {
  theme_observers_.RemoveObserver(observer);
}

void LinuxUi::NotifyNativeThemeUpdated() {
  for (NativeThemeObserver& observer : theme_observers_)
    observer.OnNativeThemeUpdated();
}

}  // namespace ui
