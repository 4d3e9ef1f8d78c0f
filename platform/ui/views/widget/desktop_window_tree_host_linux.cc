/*
 * Backs a Widget with a GTK toplevel window, passing requests down to GTK and GDK and window
 * system events up to the widget. Init builds and realizes the window; Destroy, which the
 * destructor runs, takes it down. HandleGdkEvent sorts what comes in: input goes through
 * DispatchInput and Deliver to rewriters, pre-target handlers and the widget, while configure, map
 * and state events refresh the cached bounds and state. SetBounds answers from its request at
 * once, and later events correct it. The GTK window can go before this object, which is why
 * methods test window_ and destroyed_.
 */
#include "ui/views/widget/desktop_window_tree_host_linux.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <string.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/strings/utf_string_conversions.h"
#include "ui/base/hit_test.h"
#include "ui/base/x/x11_util.h"
#include "ui/events/event_handler.h"
#include "ui/events/event_rewriter.h"
#include "ui/views/widget/gdk_event_conversion.h"
#include "ui/views/widget/host_gtk_window.h"
#include "ui/views/widget/widget_delegate.h"

namespace views {

namespace {

// Unset means that the display is asked.
std::optional<bool> g_server_side_decorations_for_testing;

// A window manager takes no window of 0 pixels.
gfx::Size AtLeastOnePixel(const gfx::Size& size) {
  // Each dimension by itself: 0 by 40 becomes 1 by 40.
  return gfx::Size(std::max(size.width(), 1), std::max(size.height(), 1));
}

// No limit is bigger than this (the X11 protocol's own limit on sizes).
constexpr int kLargestWindowSize = 32767;

// Returns a new region that the caller has to destroy. Overlapping rectangles merge, and an empty
// list gives an empty region, which GDK treats differently from a null one.
cairo_region_t* RegionFromRects(const std::vector<gfx::Rect>& rects) {
  cairo_region_t* region = cairo_region_create();
  for (const gfx::Rect& rect : rects) {
    const cairo_rectangle_int_t r = {rect.x(), rect.y(), rect.width(),
                                     rect.height()};
    cairo_region_union_rectangle(region, &r);
  }
  return region;
}

// Copies the pixels into a new pixbuf that the caller must unref. An empty representation gives
// null, which the loops in SetWindowIcons skip.
GdkPixbuf* PixbufFromRep(const gfx::ImageSkiaRep& rep) {
  if (rep.is_null())
    return nullptr;
  return gdk_pixbuf_get_from_surface(rep.surface(), 0, 0, rep.pixel_width(),
                                     rep.pixel_height());
}

// A component without a case of its own comes out as the south-east corner, so BeginResizeDrag
// checks IsResizingComponent before it asks.
GdkWindowEdge EdgeForComponent(int component) {
  switch (component) {
    case HTLEFT:
      return GDK_WINDOW_EDGE_WEST;
    case HTRIGHT:
      return GDK_WINDOW_EDGE_EAST;
    case HTTOP:
      return GDK_WINDOW_EDGE_NORTH;
    case HTBOTTOM:
      return GDK_WINDOW_EDGE_SOUTH;
    case HTTOPLEFT:
      return GDK_WINDOW_EDGE_NORTH_WEST;
    case HTTOPRIGHT:
      return GDK_WINDOW_EDGE_NORTH_EAST;
    case HTBOTTOMLEFT:
      return GDK_WINDOW_EDGE_SOUTH_WEST;
    default:
      return GDK_WINDOW_EDGE_SOUTH_EAST;
  }
}

// GDK's state is a set of bits and the result a single value, so the order of the tests decides: a
// maximized window that goes full screen has both bits and reads as kFullScreen.
ui::PlatformWindowState StateFromGdk(GdkWindowState state) {
  // An iconic window is minimized whatever else it is.
  if (state & GDK_WINDOW_STATE_ICONIFIED)
    return ui::PlatformWindowState::kMinimized;
  if (state & GDK_WINDOW_STATE_FULLSCREEN)
    return ui::PlatformWindowState::kFullScreen;
  if (state & GDK_WINDOW_STATE_MAXIMIZED)
    return ui::PlatformWindowState::kMaximized;
  return ui::PlatformWindowState::kNormal;
}

// Tiling has bits of its own that StateFromGdk does not read, so a window tiled to the left half
// can still be kNormal, with several edges set at once.
ui::WindowTiledEdges TiledEdgesFromGdk(GdkWindowState state) {
  ui::WindowTiledEdges edges;
  edges.left = state & GDK_WINDOW_STATE_LEFT_TILED;
  edges.right = state & GDK_WINDOW_STATE_RIGHT_TILED;
  edges.top = state & GDK_WINDOW_STATE_TOP_TILED;
  edges.bottom = state & GDK_WINDOW_STATE_BOTTOM_TILED;
  return edges;
}

GdkWindowTypeHint TypeHintFor(Widget::InitParams::Type type) {
  switch (type) {
    case Widget::InitParams::TYPE_MENU:
      return GDK_WINDOW_TYPE_HINT_POPUP_MENU;
    case Widget::InitParams::TYPE_TOOLTIP:
      return GDK_WINDOW_TYPE_HINT_TOOLTIP;
    case Widget::InitParams::TYPE_POPUP:
      return GDK_WINDOW_TYPE_HINT_UTILITY;
    default:
      return GDK_WINDOW_TYPE_HINT_NORMAL;
  }
}

}  // namespace

// static
bool DesktopWindowTreeHostLinux::SupportsServerSideWindowDecorations() {
  // The override comes before the display is looked at, so it works without a display too.
  if (g_server_side_decorations_for_testing)
    return *g_server_side_decorations_for_testing;
  GdkDisplay* display = gdk_display_get_default();
#ifdef GDK_WINDOWING_WAYLAND
  // On Wayland it is up to the compositor whether it prefers to draw the frames. Without this case
  // the answer below would count every Wayland window as framed.
  if (display && GDK_IS_WAYLAND_DISPLAY(display))
    return gdk_wayland_display_prefers_ssd(display);
#endif
  // X11 window managers frame their windows.
  return display != nullptr;
}

// static
void DesktopWindowTreeHostLinux::SetServerSideDecorationsForTesting(
    std::optional<bool> value) {
  g_server_side_decorations_for_testing = value;
}

DesktopWindowTreeHostLinux::DesktopWindowTreeHostLinux(Widget* widget)
    : widget_(widget) {}

DesktopWindowTreeHostLinux::~DesktopWindowTreeHostLinux() {
  // Does nothing when Destroy has already run.
  Destroy();
}

// Null before Init, once the GTK window is destroyed, and while GTK has no realized window.
// Callers test this result in place of window_ and destroyed_.
GdkWindow* DesktopWindowTreeHostLinux::gdk_window() const {
  return window_ && !destroyed_ ? gtk_widget_get_window(GTK_WIDGET(window_))
                                : nullptr;
}

gfx::AcceleratedWidget DesktopWindowTreeHostLinux::GetAcceleratedWidget()
    const {
  return ui::GetXidOfGdkWindow(gdk_window());
}

void DesktopWindowTreeHostLinux::Init(const Widget::InitParams& params) {
  CHECK(!window_) << "a window tree host is initialised once";
  // TYPE_POPUP is not counted here: it differs from a normal window just by the utility hint from
  // TypeHintFor.
  const bool popup = params.type == Widget::InitParams::TYPE_MENU ||
                     params.type == Widget::InitParams::TYPE_TOOLTIP;
  window_ = CreateHostGtkWindow(this, popup);
  // GTK keeps toplevels in its own list; this reference is ours.
  g_object_ref(window_);

  // With static gravity a position given to gtk_window_move is that of the client area, not of the
  // window manager's frame, so requested bounds and the origin read back from the server mean the
  // same place.
  gtk_window_set_gravity(window_, GDK_GRAVITY_STATIC);
  // GTK leaves the background to the application; the content is painted from HandleDraw.
  gtk_widget_set_app_paintable(GTK_WIDGET(window_), TRUE);
  if (params.opacity == Widget::InitParams::WindowOpacity::kTranslucent) {
    // The GDK window is created with this visual, so it has to be set before the window is
    // realized. Where the screen has no visual with alpha, the window keeps the default one.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(
            gtk_widget_get_screen(GTK_WIDGET(window_)))) {
      gtk_widget_set_visual(GTK_WIDGET(window_), visual);
    }
  } else if (popup) {
    // A window straight on the root in a visual other than the screen's
    // own is redirected by the X server: without a compositing manager
    // its pixels never reach the screen over other windows (it shows
    // black).
    if (GdkVisual* visual = ui::GetX11DefaultVisual())
      gtk_widget_set_visual(GTK_WIDGET(window_), visual);
  }
  gtk_window_set_decorated(window_, !params.remove_standard_frame);
  // Remembered because Show and Activate consult it later.
  can_activate_ = params.activatable != Widget::InitParams::Activatable::kNo;
  gtk_window_set_accept_focus(window_, can_activate_);
  gtk_window_set_type_hint(window_, TypeHintFor(params.type));
  // Ties the window to its parent, so that window managers keep it above. A parent that is not a
  // GtkWindow is ignored.
  if (params.parent && GTK_IS_WINDOW(params.parent)) {
    gtk_window_set_transient_for(window_, GTK_WINDOW(params.parent));
  }
  if (!params.wm_role_name.empty())
    gtk_window_set_role(window_, params.wm_role_name.c_str());
  if (!params.wm_class_name.empty() || !params.wm_class_class.empty()) {
    // WM_CLASS: GTK writes it (on X11) as it realizes the window, which is
    // when window managers expect it; written afterwards it would go over
    // the wire twice.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_window_set_wmclass(window_, params.wm_class_name.c_str(),
                           params.wm_class_class.c_str());
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  z_order_ = params.z_order;
  // GTK knows just "above" or not, so the levels other than kNormal look alike to it.
  if (z_order_ != ui::ZOrderLevel::kNormal)
    gtk_window_set_keep_above(window_, TRUE);
  if (params.visible_on_all_workspaces)
    gtk_window_stick(window_);

  // The cache keeps the size as asked, even 0 by 0, while GTK gets at least 1 by 1. A configure
  // event with the real size then counts as a change.
  bounds_ = params.bounds;
  restored_bounds_ = bounds_;
  const gfx::Size size = AtLeastOnePixel(bounds_.size());
  gtk_window_set_default_size(window_, size.width(), size.height());
  gtk_window_resize(window_, size.width(), size.height());
  gtk_window_move(window_, bounds_.x(), bounds_.y());

  // GDK delivers the kinds of events selected here; a new input case in HandleGdkEvent needs its
  // mask in this list.
  gtk_widget_add_events(GTK_WIDGET(window_),
                        GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                            GDK_POINTER_MOTION_MASK | GDK_ENTER_NOTIFY_MASK |
                            GDK_LEAVE_NOTIFY_MASK | GDK_KEY_PRESS_MASK |
                            GDK_KEY_RELEASE_MASK | GDK_SCROLL_MASK |
                            GDK_TOUCHPAD_GESTURE_MASK | GDK_STRUCTURE_MASK |
                            GDK_FOCUS_CHANGE_MASK);
  GtkWidget* widget = GTK_WIDGET(window_);
  // Creates the GDK window without showing it, so gdk_window() has a result from here on. The
  // visual must be set before this, and the Wayland application id below needs the window it
  // makes.
  gtk_widget_realize(widget);
  EnableDrops();
  CreateInputMethod();

#ifdef GDK_WINDOWING_WAYLAND
  GdkWindow* window = gdk_window();
  if (window && GDK_IS_WAYLAND_WINDOW(window) &&
      !params.wayland_app_id.empty()) {
    gdk_wayland_window_set_application_id(window,
                                          params.wayland_app_id.c_str());
  }
#endif
}

// Takes things down in order: the drag and the input method end while the window still exists,
// then the GTK window goes, then our reference. window_ stays set during gtk_widget_destroy, so
// HandleDestroy's callbacks still find it. A second call returns at the first test.
void DesktopWindowTreeHostLinux::Destroy() {
  if (!window_)
    return;
  EndDrag();
  DestroyInputMethod();
  GtkWindow* window = window_;
  // When GTK destroyed the window by itself, HandleDestroy has already run and just the detaching
  // and the reference are left.
  if (!destroyed_)
    gtk_widget_destroy(GTK_WIDGET(window));  // HandleDestroy runs in here.
  // Done while our reference still keeps the GtkWindow in memory; the unref below may free it.
  DetachHostGtkWindow(window);
  window_ = nullptr;
  g_object_unref(window);
}

void DesktopWindowTreeHostLinux::OnWidgetInitDone() {
  // The limits come from the widget and its delegate, so the first hints wait until the widget is
  // initialised.
  ApplyGeometryHints(std::nullopt);
}

void DesktopWindowTreeHostLinux::OnBoundsChanged(const gfx::Rect& old_bounds,
                                                 const gfx::Rect& new_bounds) {
  widget_->OnNativeWidgetBoundsChanged(old_bounds, new_bounds);
}

void DesktopWindowTreeHostLinux::OnWindowStateChanged(
    ui::PlatformWindowState old_state,
    ui::PlatformWindowState new_state) {
  widget_->OnNativeWidgetWindowStateChanged();
}

void DesktopWindowTreeHostLinux::OnWindowTiledStateChanged(
    ui::WindowTiledEdges edges) {}

ui::PlatformWindowState DesktopWindowTreeHostLinux::GetPlatformWindowState()
    const {
  // Reads GDK's present state, which can be ahead of state_ until UpdateStateFromGdk has run. The
  // cached value answers when there is no GDK window.
  GdkWindow* window = gdk_window();
  return window ? StateFromGdk(gdk_window_get_state(window)) : state_;
}

bool DesktopWindowTreeHostLinux::CanSetDecorationInsets() const {
  return gdk_window() != nullptr;
}

void DesktopWindowTreeHostLinux::SetDecorationInsets(
    const gfx::Insets* insets) {
  GdkWindow* window = gdk_window();
  if (!window)
    return;
  if (insets) {
    // GDK's order is left, right, top, bottom. The widths tell the window manager how much of each
    // edge is shadow, to be left out when it places or snaps the window.
    gdk_window_set_shadow_width(window, insets->left(), insets->right(),
                                insets->top(), insets->bottom());
  } else {
    gdk_window_set_shadow_width(window, 0, 0, 0, 0);
  }
}

void DesktopWindowTreeHostLinux::SetInputRegion(
    std::optional<std::vector<gfx::Rect>> region) {
  GdkWindow* window = gdk_window();
  if (!window)
    return;
  // No region means that the whole window takes input again. A region without rectangles is the
  // opposite: pointer input goes through to whatever lies below.
  if (!region) {
    gdk_window_input_shape_combine_region(window, nullptr, 0, 0);
    return;
  }
  cairo_region_t* cairo_region = RegionFromRects(*region);
  gdk_window_input_shape_combine_region(window, cairo_region, 0, 0);
  cairo_region_destroy(cairo_region);
}

void DesktopWindowTreeHostLinux::SetOpaqueRegion(
    std::optional<std::vector<gfx::Rect>> region) {
  GdkWindow* window = gdk_window();
  if (!window)
    return;
  // An opaque region is a promise to the compositor, which may then skip drawing what is
  // underneath. Null takes the promise back.
  if (!region) {
    gdk_window_set_opaque_region(window, nullptr);
    return;
  }
  cairo_region_t* cairo_region = RegionFromRects(*region);
  gdk_window_set_opaque_region(window, cairo_region);
  cairo_region_destroy(cairo_region);
}

bool DesktopWindowTreeHostLinux::IsTranslucentWindowOpacitySupported() const {
  // Both are needed: a visual with alpha to draw in and a running compositor to blend it. The
  // answer is not cached, as compositing can start or stop during a session.
  GdkScreen* screen = gdk_screen_get_default();
  return screen && gdk_screen_is_composited(screen) &&
         gdk_screen_get_rgba_visual(screen) != nullptr;
}

void DesktopWindowTreeHostLinux::SizeConstraintsChanged() {
  ApplyGeometryHints(std::nullopt);
}

// Gathers the limits from the widget, its delegate and the aspect ratio, and hands them to GTK
// when they differ from the last set. `fixed_size` lets SetBounds announce a new size before
// bounds_ holds it, and counts just for a window that cannot be resized.
void DesktopWindowTreeHostLinux::ApplyGeometryHints(
    std::optional<gfx::Size> fixed_size) {
  if (!window_ || destroyed_)
    return;
  gfx::Size min_size = widget_->GetMinimumSize();
  gfx::Size max_size = widget_->GetMaximumSize();
  const WidgetDelegate* delegate = widget_->widget_delegate();
  // Say a fixed window of 200 by 100 is given 400 by 300: `fixed_size` makes both limits 400 by
  // 300, where bounds_ would still hold the window at 200 by 100.
  if (delegate && !delegate->CanResize()) {
    // A window the user cannot resize keeps the size it has (or is given).
    min_size = max_size = fixed_size ? *fixed_size : bounds_.size();
  }
  // Fields without a hint stay 0, so the memcmp below compares like with like.
  GdkGeometry geometry = {};
  int hints = 0;
  // One set dimension is enough for the hint; the other is raised to 1, so 300 by 0 becomes 300 by
  // 1.
  if (min_size.width() || min_size.height()) {
    hints |= GDK_HINT_MIN_SIZE;
    geometry.min_width = std::clamp(min_size.width(), 1, kLargestWindowSize);
    geometry.min_height = std::clamp(min_size.height(), 1, kLargestWindowSize);
  }
  // Each dimension by itself: 0 (or a huge value) leaves that one free.
  auto limit = [](int value) {
    return value <= 0 || value >= kLargestWindowSize
               ? std::numeric_limits<int>::max()
               : value;
  };
  // A maximum of 800 by 0 gives 800 and the largest int, so just the width is limited.
  const int max_width = limit(max_size.width());
  const int max_height = limit(max_size.height());
  if (max_width != std::numeric_limits<int>::max() ||
      max_height != std::numeric_limits<int>::max()) {
    hints |= GDK_HINT_MAX_SIZE;
    geometry.max_width = max_width;
    geometry.max_height = max_height;
  }
  // Equal minimum and maximum fix the ratio: 16 by 9 gives about 1.78 for both. A ratio with a
  // side of 0 sets no hint and is not divided.
  if (aspect_ratio_.width() > 0 && aspect_ratio_.height() > 0) {
    hints |= GDK_HINT_ASPECT;
    geometry.min_aspect = geometry.max_aspect =
        aspect_ratio_.width() / aspect_ratio_.height();
  }
  // Every bounds change asks again; the window manager hears only of
  // changes.
  if (hints_applied_ && hints == applied_hint_flags_ &&
      memcmp(&geometry, &applied_geometry_, sizeof(geometry)) == 0) {
    return;
  }
  hints_applied_ = true;
  applied_hint_flags_ = hints;
  applied_geometry_ = geometry;
  gtk_window_set_geometry_hints(window_, nullptr, &geometry,
                                static_cast<GdkWindowHints>(hints));
  // GTK hands its hints over on its next layout; the window manager of a
  // shown window is told now, so that a resize asked for right after
  // obeys them. (GTK gives them before it maps a window.)
  GdkWindow* window = gdk_window();
  if (window && gtk_widget_get_mapped(GTK_WIDGET(window_))) {
    gdk_window_set_geometry_hints(window, &geometry,
                                  static_cast<GdkWindowHints>(hints));
  }
}

// Rewriters are held by plain pointer and not owned, so one must be removed before it is deleted.
// Null and repeated entries are ignored, and the order of adding is the order in which they are
// asked.
void DesktopWindowTreeHostLinux::AddEventRewriter(ui::EventRewriter* rewriter) {
  if (rewriter && !HasEventRewriter(rewriter))
    rewriters_.push_back(rewriter);
}

void DesktopWindowTreeHostLinux::RemoveEventRewriter(
    ui::EventRewriter* rewriter) {
  std::erase(rewriters_, rewriter);
}

bool DesktopWindowTreeHostLinux::HasEventRewriter(
    const ui::EventRewriter* rewriter) const {
  return std::find(rewriters_.begin(), rewriters_.end(), rewriter) !=
         rewriters_.end();
}

void DesktopWindowTreeHostLinux::SetWindowIcons(
    const gfx::ImageSkia& window_icon,
    const gfx::ImageSkia& app_icon) {
  if (!window_ || destroyed_)
    return;
  // One pixbuf for each representation, so the window manager can choose a fitting size. GTK takes
  // references of its own, so the list and its pixbufs are released after the call.
  GList* pixbufs = nullptr;
  for (const gfx::ImageSkiaRep& rep : window_icon.image_reps()) {
    if (GdkPixbuf* pixbuf = PixbufFromRep(rep))
      pixbufs = g_list_append(pixbufs, pixbuf);
  }
  // No image: the application's default icon again.
  gtk_window_set_icon_list(window_, pixbufs);
  g_list_free_full(pixbufs, g_object_unref);
  // The default icon list belongs to the whole process. An empty app icon therefore leaves it
  // alone instead of clearing it for other windows.
  if (!app_icon.IsEmpty()) {
    GList* app_pixbufs = nullptr;
    for (const gfx::ImageSkiaRep& rep : app_icon.image_reps()) {
      if (GdkPixbuf* pixbuf = PixbufFromRep(rep))
        app_pixbufs = g_list_append(app_pixbufs, pixbuf);
    }
    gtk_window_set_default_icon_list(app_pixbufs);
    g_list_free_full(app_pixbufs, g_object_unref);
  }
}

void DesktopWindowTreeHostLinux::SetInitialX11WindowStates(
    const std::vector<std::string>& atoms) {
  // There is no id without an X11 window, as on Wayland, and then nothing is set.
  const ui::XID xid = GetAcceleratedWidget();
  if (!xid)
    return;
  ui::SetAtomArrayProperty(xid, "_NET_WM_STATE", "ATOM", atoms);
  // GDK writes _NET_WM_STATE from its own flags as it maps a window, so the known atoms are also
  // requested through GTK. An atom without a branch here is set in the property alone.
  for (const std::string& atom : atoms) {
    if (atom == "_NET_WM_STATE_FULLSCREEN") {
      gtk_window_fullscreen(window_);
    } else if (atom == "_NET_WM_STATE_MODAL") {
      // The hint only: GTK's own modality would grab every other window
      // of the process.
      gdk_window_set_modal_hint(gdk_window(), TRUE);
    } else if (atom == "_NET_WM_STATE_ABOVE") {
      gtk_window_set_keep_above(window_, TRUE);
    } else if (atom == "_NET_WM_STATE_BELOW") {
      gtk_window_set_keep_below(window_, TRUE);
    } else if (atom == "_NET_WM_STATE_STICKY") {
      gtk_window_stick(window_);
    } else if (atom == "_NET_WM_STATE_MAXIMIZED_VERT" ||
               atom == "_NET_WM_STATE_MAXIMIZED_HORZ") {
      // GTK has no call for a single direction, so either atom maximizes the window both ways.
      gtk_window_maximize(window_);
    } else if (atom == "_NET_WM_STATE_SKIP_TASKBAR") {
      gtk_window_set_skip_taskbar_hint(window_, TRUE);
    } else if (atom == "_NET_WM_STATE_SKIP_PAGER") {
      gtk_window_set_skip_pager_hint(window_, TRUE);
    }
  }
}

void DesktopWindowTreeHostLinux::SetKeptStringProperty(
    const std::string& name,
    const std::string& type,
    const std::string& value) {
  // Stored even when there is no X11 window to write to; HandleMap writes the whole set again at
  // each map. A later value for the same name replaces the earlier one.
  kept_properties_[name] = {type, value};
  ApplyKeptProperties();
}

void DesktopWindowTreeHostLinux::ApplyKeptProperties() {
  const gfx::AcceleratedWidget xid = GetAcceleratedWidget();
  if (!xid)
    return;
  for (const auto& [name, property] : kept_properties_)
    ui::SetStringProperty(xid, name, property.first, property.second);
}

void DesktopWindowTreeHostLinux::Show(ui::WindowShowState state) {
  if (!window_ || destroyed_)
    return;
  // kInactive has no case in the switch below; its whole effect is that the window does not ask
  // for the focus as it maps.
  const bool focus_on_map =
      can_activate_ && state != ui::WindowShowState::kInactive;
  gtk_window_set_focus_on_map(window_, focus_on_map);
  // Requested before gtk_widget_show, so that the window maps in its state instead of first
  // appearing at its normal size.
  switch (state) {
    case ui::WindowShowState::kMaximized:
      gtk_window_maximize(window_);
      break;
    case ui::WindowShowState::kMinimized:
      gtk_window_iconify(window_);
      break;
    case ui::WindowShowState::kFullscreen:
      gtk_window_fullscreen(window_);
      break;
    default:
      break;
  }
  gtk_widget_show(GTK_WIDGET(window_));
  // Read at map only; later maps are activations of their own.
  gtk_window_set_focus_on_map(window_, can_activate_);
}

void DesktopWindowTreeHostLinux::Hide() {
  if (window_ && !destroyed_)
    gtk_widget_hide(GTK_WIDGET(window_));
}

bool DesktopWindowTreeHostLinux::IsVisible() const {
  return window_ && !destroyed_ && gtk_widget_get_visible(GTK_WIDGET(window_));
}

void DesktopWindowTreeHostLinux::Activate() {
  // Visible here means that GTK was told to show the window; mapped_by_server_ below waits for the
  // map event itself.
  if (!IsVisible() || !can_activate_)
    return;
  GdkWindow* window = gdk_window();
  // A window the server has not mapped yet is focused by the window
  // manager as it maps it.
  if (!window || !mapped_by_server_)
    return;
  // The window manager's activation (_NET_ACTIVE_WINDOW on X11), which
  // raises the window too.
  gdk_window_focus(window, gtk_get_current_event_time());
}

// Lowers the window without moving the focus itself. If the focus changes as a result,
// HandleActiveChanged reports it when GTK does.
void DesktopWindowTreeHostLinux::Deactivate() {
  if (GdkWindow* window = gdk_window())
    gdk_window_lower(window);
}

bool DesktopWindowTreeHostLinux::IsActive() const {
  if (!window_ || destroyed_)
    return false;
  // With a menu open GTK may call the window inactive. The last reported answer stands, in step
  // with HandleActiveChanged, which holds that change back.
  if (menus_shown_ > 0 && reported_active_)
    return true;
  return gtk_window_is_active(window_);
}

void DesktopWindowTreeHostLinux::SetMenuShown(bool shown) {
  if (shown) {
    // A count and not a flag: with two menus shown it is 2, and closing one leaves 1, so the
    // window still counts as active.
    ++menus_shown_;
    return;
  }
  // No re-reading here: the server hands the focus back to the window
  // (or on to another one) after the menu's grab ends, and GTK reports
  // that change when it comes.
  if (menus_shown_ > 0)
    --menus_shown_;
}

void DesktopWindowTreeHostLinux::Maximize() {
  if (window_ && !destroyed_)
    gtk_window_maximize(window_);
}

void DesktopWindowTreeHostLinux::Minimize() {
  if (window_ && !destroyed_)
    gtk_window_iconify(window_);
}

void DesktopWindowTreeHostLinux::Restore() {
  if (!window_ || destroyed_)
    return;
  // Read once, and each bit undone by itself: a maximized window that was then minimized comes
  // back at its normal size, not maximized.
  const GdkWindowState state =
      gdk_window() ? gdk_window_get_state(gdk_window()) : GdkWindowState(0);
  if (state & GDK_WINDOW_STATE_FULLSCREEN)
    gtk_window_unfullscreen(window_);
  if (state & GDK_WINDOW_STATE_MAXIMIZED)
    gtk_window_unmaximize(window_);
  if (state & GDK_WINDOW_STATE_ICONIFIED) {
    gtk_window_deiconify(window_);
    // Mends a lost restore: a map sent while the window manager is still
    // iconifying the window is dropped, but an activation request is
    // queued behind the iconify and brings the window back.
    gtk_window_present(window_);
  }
}

void DesktopWindowTreeHostLinux::SetFullscreen(bool fullscreen) {
  if (!window_ || destroyed_)
    return;
  if (fullscreen)
    gtk_window_fullscreen(window_);
  else
    gtk_window_unfullscreen(window_);
}

void DesktopWindowTreeHostLinux::SetBounds(const gfx::Rect& requested) {
  if (!window_ || destroyed_)
    return;
  gfx::Rect bounds = requested;
  const WidgetDelegate* delegate = widget_->widget_delegate();
  if (delegate && !delegate->CanResize()) {
    // The limits follow the new fixed size before the resize asks for it.
    ApplyGeometryHints(bounds.size());
  } else {
    // GTK keeps a requested size inside the size hints; so does the
    // answer given now.
    const gfx::Size min_size = widget_->GetMinimumSize();
    const gfx::Size max_size = widget_->GetMaximumSize();
    // A maximum of 0 leaves its dimension free. The minimum is applied last and so wins a
    // conflict: with a minimum of 300 and a maximum of 200, a request for 250 is cut to 200 and
    // then raised to 300.
    gfx::Size size = bounds.size();
    if (max_size.width() > 0)
      size.set_width(std::min(size.width(), max_size.width()));
    if (max_size.height() > 0)
      size.set_height(std::min(size.height(), max_size.height()));
    size.SetToMax(min_size);
    bounds.set_size(size);
  }
  const gfx::Size size = AtLeastOnePixel(bounds.size());
  gtk_window_move(window_, bounds.x(), bounds.y());
  gtk_window_resize(window_, size.width(), size.height());

  if (GetPlatformWindowState() != ui::PlatformWindowState::kNormal) {
    // Applies once the window is back to normal.
    restored_bounds_ = bounds;
    return;
  }
  restored_bounds_ = bounds;
  // GTK has had its request by now; equal bounds just spare the widget a notification.
  if (bounds == bounds_)
    return;
  // Taken as given; the window manager's answer corrects it if need be.
  const gfx::Rect old_bounds = bounds_;
  // Stored before the widget is told, so code run from the callback reads the new bounds. A
  // configure event that confirms them is then no change in SetBoundsFromServer, and the widget
  // hears once.
  bounds_ = bounds;
  OnBoundsChanged(old_bounds, bounds_);
}

gfx::Rect DesktopWindowTreeHostLinux::GetRestoredBounds() const {
  return GetPlatformWindowState() == ui::PlatformWindowState::kNormal
             ? bounds_
             : restored_bounds_;
}

void DesktopWindowTreeHostLinux::SetTitle(const std::u16string& title) {
  if (!window_ || destroyed_)
    return;
  const std::string utf8 = base::UTF16ToUTF8(title);
  // Null until a title is set, and then compared as an empty one.
  const char* current = gtk_window_get_title(window_);
  // Each title is several properties on X11; the same title is none.
  if (utf8 == (current ? current : ""))
    return;
  gtk_window_set_title(window_, utf8.c_str());
}

void DesktopWindowTreeHostLinux::SetZOrderLevel(ui::ZOrderLevel level) {
  z_order_ = level;
  if (window_ && !destroyed_)
    gtk_window_set_keep_above(window_, level != ui::ZOrderLevel::kNormal);
}

void DesktopWindowTreeHostLinux::SetVisibleOnAllWorkspaces(
    bool always_visible) {
  if (!window_ || destroyed_)
    return;
  if (always_visible)
    gtk_window_stick(window_);
  else
    gtk_window_unstick(window_);
}

void DesktopWindowTreeHostLinux::SetAspectRatio(
    const gfx::SizeF& aspect_ratio) {
  // Kept because each call of ApplyGeometryHints rebuilds all the hints from the beginning.
  aspect_ratio_ = aspect_ratio;
  ApplyGeometryHints(std::nullopt);
}

void DesktopWindowTreeHostLinux::SetShape(
    const std::optional<std::vector<gfx::Rect>>& rects) {
  GdkWindow* window = gdk_window();
  if (!window)
    return;
  // The shape cuts off drawing as well as input, unlike SetInputRegion. Without rectangles given,
  // the window is a full rectangle again.
  if (!rects) {
    gdk_window_shape_combine_region(window, nullptr, 0, 0);
    return;
  }
  cairo_region_t* region = RegionFromRects(*rects);
  gdk_window_shape_combine_region(window, region, 0, 0);
  cairo_region_destroy(region);
}

void DesktopWindowTreeHostLinux::SetOpacity(float opacity) {
  if (window_ && !destroyed_)
    gtk_widget_set_opacity(GTK_WIDGET(window_), std::clamp(opacity, 0.f, 1.f));
}

void DesktopWindowTreeHostLinux::FlashFrame(bool flash) {
  if (window_ && !destroyed_)
    gtk_window_set_urgency_hint(window_, flash);
}

void DesktopWindowTreeHostLinux::SchedulePaintInRect(const gfx::Rect& rect) {
  if (window_ && !destroyed_ && !rect.IsEmpty()) {
    // Just marks the area. GTK draws later, through HandleDraw, so several requests can end in one
    // paint.
    gtk_widget_queue_draw_area(GTK_WIDGET(window_), rect.x(), rect.y(),
                               rect.width(), rect.height());
  }
}

void DesktopWindowTreeHostLinux::SetUseNativeFrame(bool use_native_frame) {
  if (window_ && !destroyed_ &&
      gtk_window_get_decorated(window_) != use_native_frame) {
    gtk_window_set_decorated(window_, use_native_frame);
  }
}

void DesktopWindowTreeHostLinux::SetCanActivate(bool can_activate) {
  can_activate_ = can_activate;
  if (window_ && !destroyed_)
    gtk_window_set_accept_focus(window_, can_activate);
}

void DesktopWindowTreeHostLinux::SetCursor(const char* name) {
  GdkWindow* window = gdk_window();
  // Null is remembered as an empty name, so asking for the default cursor twice is no change
  // either.
  const std::string wanted = name ? name : "";
  if (!window || wanted == cursor_name_)
    return;
  // Recorded just when there is a window to set it on; a request made without one does not block
  // the same request later.
  cursor_name_ = wanted;
  // A name that the cursor theme lacks also gives null, which makes the window use its parent's
  // cursor. GDK holds its own reference, so ours is dropped below.
  GdkCursor* cursor =
      name ? gdk_cursor_new_from_name(gdk_window_get_display(window), name)
           : nullptr;
  gdk_window_set_cursor(window, cursor);
  if (cursor)
    g_object_unref(cursor);
}

void DesktopWindowTreeHostLinux::BeginMoveDrag(const ui::MouseEvent& event) {
  if (window_ && !destroyed_) {
    // From here the window manager runs the move, and it needs the button, screen position and
    // time of the press for that. New positions come back as configure events.
    gtk_window_begin_move_drag(
        window_, GdkButtonFromButtonFlag(event.changed_button_flags()),
        event.root_location().x(), event.root_location().y(), event.time_ms());
  }
}

void DesktopWindowTreeHostLinux::BeginResizeDrag(int component,
                                                 const ui::MouseEvent& event) {
  if (window_ && !destroyed_ && IsResizingComponent(component)) {
    gtk_window_begin_resize_drag(
        window_, EdgeForComponent(component),
        GdkButtonFromButtonFlag(event.changed_button_flags()),
        event.root_location().x(), event.root_location().y(), event.time_ms());
  }
}

void DesktopWindowTreeHostLinux::UpdateStateFromGdk() {
  GdkWindow* window = gdk_window();
  if (!window)
    return;
  const GdkWindowState gdk_state = gdk_window_get_state(window);
  const ui::PlatformWindowState state = StateFromGdk(gdk_state);
  // State events also come for bits that are not converted here, such as the focus, so the widget
  // is told just when the converted value differs.
  if (state != state_) {
    const ui::PlatformWindowState old_state = state_;
    state_ = state;
    OnWindowStateChanged(old_state, state);
  }
  const ui::WindowTiledEdges edges = TiledEdgesFromGdk(gdk_state);
  // Compared apart from the state: a window moved from the left half to the right one can stay
  // kNormal throughout while its edges change.
  if (!(edges == tiled_edges_)) {
    tiled_edges_ = edges;
    OnWindowTiledStateChanged(edges);
  }
}

bool DesktopWindowTreeHostLinux::RewritersDiscard(
    const ui::Event& event) const {
  // The first discard ends the round, so later rewriters do not see the event. Other answers let
  // it go on as it is.
  for (ui::EventRewriter* rewriter : rewriters_) {
    if (rewriter->RewriteEvent(event) == ui::EventRewriter::Status::kDiscard)
      return true;
  }
  return false;
}

// Each press is compared with the one before it, not with the first: with a limit of 400 ms,
// presses of one button in one spot at 1000, 1300 and 1600 ms count 1, 2 and 3.
int DesktopWindowTreeHostLinux::ClickCountFor(unsigned button,
                                              unsigned time,
                                              double x,
                                              double y) {
  GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(window_));
  int double_click_time = 400;
  int double_click_distance = 5;
  // The desktop's settings replace the two starting values above.
  g_object_get(settings, "gtk-double-click-time", &double_click_time,
               "gtk-double-click-distance", &double_click_distance, nullptr);
  // The times are unsigned milliseconds that wrap around, and the unsigned difference stays right
  // across the wrap: 100 - 4294967196 gives 200. The test of last_click_count_ keeps a first press
  // from matching fields that hold no click yet.
  const bool repeat =
      button == last_click_button_ && last_click_count_ > 0 &&
      time - last_click_time_ <= static_cast<unsigned>(double_click_time) &&
      std::abs(x - last_click_x_) <= double_click_distance &&
      std::abs(y - last_click_y_) <= double_click_distance;
  last_click_count_ = repeat ? last_click_count_ + 1 : 1;
  last_click_button_ = button;
  last_click_time_ = time;
  last_click_x_ = x;
  last_click_y_ = y;
  return last_click_count_;
}

// The event lives on the stack of DispatchInput, so handlers and views must not keep the pointer.
void DesktopWindowTreeHostLinux::Deliver(ui::Event* event) {
  // Rewriters first, then the handlers that come before the views, then
  // the views.
  if (RewritersDiscard(*event))
    return;
  // A handler that marks the event as handled keeps it from the later handlers and from the
  // widget.
  for (ui::EventHandler* handler : widget_->pre_target_handlers()) {
    handler->OnEvent(event);
    if (event->handled())
      return;
  }
  if (event->IsMouseEvent())
    widget_->OnMouseEvent(static_cast<ui::MouseEvent*>(event));
  else if (event->IsKeyEvent())
    widget_->OnKeyEvent(static_cast<ui::KeyEvent*>(event));
  else if (event->IsPinchEvent())
    widget_->OnPinchEvent(static_cast<ui::PinchEvent*>(event));
}

// static
std::optional<ui::PinchEvent> DesktopWindowTreeHostLinux::PinchFromGdk(
    const GdkEventTouchpadPinch& e,
    double* last_scale) {
  // GDK's scale is the whole pinch's so far; the event's is the step.
  const double scale = std::isfinite(e.scale) && e.scale > 0 ? e.scale : 1;
  ui::EventType type;
  // Stays 1, no change of scale, for the beginning and the end of a pinch.
  double step = 1;
  switch (e.phase) {
    case GDK_TOUCHPAD_GESTURE_PHASE_BEGIN:
      type = ui::EventType::kPinchBegin;
      *last_scale = 1;
      break;
    case GDK_TOUCHPAD_GESTURE_PHASE_UPDATE:
      type = ui::EventType::kPinchUpdate;
      // Whole scales of 1.2 and then 1.5 give steps of 1.2 and 1.25, whose product is 1.5 again. A
      // last scale of 0 or less counts as 1, which keeps the division defined.
      step = scale / (*last_scale > 0 ? *last_scale : 1);
      *last_scale = scale;
      break;
    case GDK_TOUCHPAD_GESTURE_PHASE_END:
    case GDK_TOUCHPAD_GESTURE_PHASE_CANCEL:
      // A cancelled pinch ends like a finished one: the steps already delivered are not taken
      // back. Resetting the scale keeps this pinch from affecting the next one.
      type = ui::EventType::kPinchEnd;
      *last_scale = 1;
      break;
    default:
      return std::nullopt;
  }
  return ui::PinchEvent(
      type, gfx::Point(static_cast<int>(e.x), static_cast<int>(e.y)),
      gfx::Point(static_cast<int>(e.x_root), static_cast<int>(e.y_root)),
      EventFlagsFromGdkState(e.state), step, e.time);
}

// Builds the toolkit's event from GDK's and delivers it before returning. GDK's positions are
// doubles and are cut to whole numbers, so 10.9 becomes 10.
void DesktopWindowTreeHostLinux::DispatchInput(GdkEvent* gdk_event) {
  switch (gdk_event->type) {
    case GDK_BUTTON_PRESS:
    case GDK_BUTTON_RELEASE: {
      const GdkEventButton& e = gdk_event->button;
      const int changed = ButtonFlagFromGdkButton(e.button);
      if (!changed)
        return;  // The wheel's buttons of old X11 servers.
      const bool press = gdk_event->type == GDK_BUTTON_PRESS;
      int flags = EventFlagsFromGdkState(e.state);
      // The state is from before the event: a press adds its button, a
      // release has it still.
      flags = press ? flags | changed : flags;
      // A release repeats the count of the last press, so both halves of a double click's second
      // click say 2. Without an earlier press it is 1.
      const int count = press ? ClickCountFor(e.button, e.time, e.x, e.y)
                              : std::max(last_click_count_, 1);
      ui::MouseEvent event(
          press ? ui::EventType::kMousePressed : ui::EventType::kMouseReleased,
          gfx::Point(static_cast<int>(e.x), static_cast<int>(e.y)),
          gfx::Point(static_cast<int>(e.x_root), static_cast<int>(e.y_root)),
          flags, changed, e.time, count);
      Deliver(&event);
      return;
    }
    case GDK_MOTION_NOTIFY:
    case GDK_ENTER_NOTIFY:
    case GDK_LEAVE_NOTIFY: {
      // Motion and crossing events are different structs; their common fields are copied out so
      // that one MouseEvent can be built below.
      double x = 0, y = 0, x_root = 0, y_root = 0;
      unsigned state = 0;
      unsigned time = 0;
      ui::EventType type;
      if (gdk_event->type == GDK_MOTION_NOTIFY) {
        const GdkEventMotion& e = gdk_event->motion;
        x = e.x, y = e.y, x_root = e.x_root, y_root = e.y_root;
        state = e.state, time = e.time;
        const int flags = EventFlagsFromGdkState(state);
        // Just the left, middle and right buttons turn a motion into a drag; with another button
        // held it stays a move.
        type = flags & (ui::EF_LEFT_MOUSE_BUTTON | ui::EF_MIDDLE_MOUSE_BUTTON |
                        ui::EF_RIGHT_MOUSE_BUTTON)
                   ? ui::EventType::kMouseDragged
                   : ui::EventType::kMouseMoved;
      } else {
        const GdkEventCrossing& e = gdk_event->crossing;
        x = e.x, y = e.y, x_root = e.x_root, y_root = e.y_root;
        state = e.state, time = e.time;
        type = gdk_event->type == GDK_ENTER_NOTIFY
                   ? ui::EventType::kMouseEntered
                   : ui::EventType::kMouseExited;
      }
      ui::MouseEvent event(
          type, gfx::Point(static_cast<int>(x), static_cast<int>(y)),
          gfx::Point(static_cast<int>(x_root), static_cast<int>(y_root)),
          EventFlagsFromGdkState(state), 0, time);
      Deliver(&event);
      return;
    }
    case GDK_SCROLL: {
      const GdkEventScroll& e = gdk_event->scroll;
      constexpr int kNotch = ui::MouseWheelEvent::kWheelDelta;
      gfx::Vector2d offset;
      // Up and left are positive here, the reverse of GDK's deltas: a smooth delta_y of 0.5
      // becomes minus half a notch.
      switch (e.direction) {
        case GDK_SCROLL_UP: offset = {0, kNotch}; break;
        case GDK_SCROLL_DOWN: offset = {0, -kNotch}; break;
        case GDK_SCROLL_LEFT: offset = {kNotch, 0}; break;
        case GDK_SCROLL_RIGHT: offset = {-kNotch, 0}; break;
        case GDK_SCROLL_SMOOTH:
          // Deltas in notches, positive downwards and to the right.
          offset = {static_cast<int>(-e.delta_x * kNotch),
                    static_cast<int>(-e.delta_y * kNotch)};
          break;
      }
      // The casts cut a very small smooth delta to 0, which leaves nothing to deliver.
      if (offset.IsZero())
        return;
      ui::MouseWheelEvent event(
          offset, gfx::Point(static_cast<int>(e.x), static_cast<int>(e.y)),
          gfx::Point(static_cast<int>(e.x_root), static_cast<int>(e.y_root)),
          EventFlagsFromGdkState(e.state), e.time);
      Deliver(&event);
      return;
    }
    case GDK_TOUCHPAD_PINCH: {
      // pinch_scale_ carries the whole scale from one GDK event to the next.
      std::optional<ui::PinchEvent> event =
          PinchFromGdk(gdk_event->touchpad_pinch, &pinch_scale_);
      if (event)
        Deliver(&*event);
      return;
    }
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE: {
      // The input method comes before rewriters and views: a key it uses for composing must not
      // also act as a shortcut.
      if (FilterKeyThroughInputMethod(&gdk_event->key))
        return;
      const GdkEventKey& e = gdk_event->key;
      // 0 for keys without a character. Characters above 0xFFFF are passed as 0 too, since one
      // char16_t cannot hold them.
      const gunichar character = gdk_keyval_to_unicode(e.keyval);
      const ui::KeyboardCode key_code = KeyboardCodeFromGdkKeyval(e.keyval);
      // X11's state is that before the event: a modifier key's press does
      // not have its own flag yet, its release still has it. Both do here.
      int flags = EventFlagsFromGdkState(e.state);
      if (key_code == ui::VKEY_SHIFT)
        flags |= ui::EF_SHIFT_DOWN;
      else if (key_code == ui::VKEY_CONTROL)
        flags |= ui::EF_CONTROL_DOWN;
      else if (key_code == ui::VKEY_MENU)
        flags |= ui::EF_ALT_DOWN;
      ui::KeyEvent event(
          gdk_event->type == GDK_KEY_PRESS ? ui::EventType::kKeyPressed
                                           : ui::EventType::kKeyReleased,
          key_code, flags,
          character <= 0xFFFF ? static_cast<char16_t>(character) : char16_t(0),
          e.time);
      Deliver(&event);
      return;
    }
    default:
      return;
  }
}

// Returning true keeps an event from GTK's own handling. Input is kept, while configure, state and
// map events also have to reach GTK, which tracks the window with them.
bool DesktopWindowTreeHostLinux::HandleGdkEvent(GdkEvent* event) {
  if (destroyed_)
    return false;
  switch (event->type) {
    case GDK_DELETE:
      // The window manager's close button: the widget decides, GTK never
      // destroys the window by itself.
      widget_->Close();
      return true;
    case GDK_CONFIGURE:
      HandleConfigure(event->configure);
      return false;  // GTK lays the window out too.
    case GDK_WINDOW_STATE:
      UpdateStateFromGdk();
      return false;
    case GDK_MAP:
    case GDK_UNMAP:
      mapped_by_server_ = event->type == GDK_MAP;
      // The window manager may move its frame after the client's last
      // configure event (reparenting reports the place inside a frame not
      // yet placed) without telling the client: read where the server put
      // the window once it is shown.
      if (mapped_by_server_)
        RefreshOriginFromServer();
      return false;
    case GDK_BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_MOTION_NOTIFY:
    case GDK_ENTER_NOTIFY:
    case GDK_LEAVE_NOTIFY:
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
    case GDK_SCROLL:
    case GDK_TOUCHPAD_PINCH:
      // Claimed whatever the views did with it, so GTK's own key bindings do not act on it as
      // well.
      DispatchInput(event);
      return true;
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
      return true;  // Counted from the presses themselves.
    default:
      return false;
  }
}

void DesktopWindowTreeHostLinux::HandleDestroy() {
  if (destroyed_)
    return;
  // Told before the flag is set, so the widget can still reach the native window. From then on the
  // flag makes the other methods return early and keeps a repeated destroy signal from being
  // reported again.
  widget_->OnNativeWidgetDestroying();
  destroyed_ = true;
  widget_->OnNativeWidgetDestroyedByHost();
}

void DesktopWindowTreeHostLinux::HandleConfigure(
    const GdkEventConfigure& configure) {
  // Starts from the cached bounds, so the origin survives when just the size is taken from the
  // event.
  gfx::Rect bounds = bounds_;
  bounds.set_size(gfx::Size(configure.width, configure.height));
  // GTK sends configure events of its own before the window is mapped,
  // without a position; the requested one stands until the window is
  // placed. GDK gives the position on the screen (it translates the
  // window manager's reparented coordinates itself).
  if (gtk_widget_get_mapped(GTK_WIDGET(window_)))
    bounds.set_origin(gfx::Point(configure.x, configure.y));
  SetBoundsFromServer(bounds);
}

void DesktopWindowTreeHostLinux::RefreshOriginFromServer() {
  GdkWindow* window = gdk_window();
  if (!window)
    return;
  int x = 0;
  int y = 0;
  // Gives the client area's origin in screen coordinates, without the frame. The size is left as
  // cached.
  gdk_window_get_origin(window, &x, &y);
  gfx::Rect bounds = bounds_;
  bounds.set_origin(gfx::Point(x, y));
  SetBoundsFromServer(bounds);
}

// Takes the window system's word for the bounds: no limits are applied and no request goes back to
// GTK, so an answer cannot start another round of resizing.
void DesktopWindowTreeHostLinux::SetBoundsFromServer(const gfx::Rect& bounds) {
  if (bounds == bounds_)
    return;
  const gfx::Rect old_bounds = bounds_;
  bounds_ = bounds;
  // A maximized or full-screen size is kept out, so GetRestoredBounds still knows the size to
  // return to.
  if (GetPlatformWindowState() == ui::PlatformWindowState::kNormal)
    restored_bounds_ = bounds;
  OnBoundsChanged(old_bounds, bounds);
}

void DesktopWindowTreeHostLinux::HandleActiveChanged() {
  if (destroyed_)
    return;
  const bool active = gtk_window_is_active(window_);
  // A menu of the window took the focus: no change for the window.
  if (!active && menus_shown_ > 0)
    return;
  // When a menu closes and the focus returns to the window, the state equals the last one
  // reported, and the widget hears nothing of the detour.
  if (active == reported_active_)
    return;
  reported_active_ = active;
  // Follows the reported activation, so it is not switched off while a menu of the window has the
  // focus.
  InputMethodFocus(active);
  widget_->OnNativeWidgetActivationChanged(active);
}

void DesktopWindowTreeHostLinux::HandleDraw(cairo_t* cr) {
  if (!destroyed_)
    widget_->OnNativeWidgetPaint(cr);
}

void DesktopWindowTreeHostLinux::HandleMap() {
  // Written before the widget learns that it is visible.
  ApplyKeptProperties();
  widget_->OnNativeWidgetVisibilityChanged(true);
}

void DesktopWindowTreeHostLinux::HandleUnmap() {
  // Destroying a shown window unmaps it too; once the widget has been told of the destruction it
  // gets no visibility change.
  if (!destroyed_)
    widget_->OnNativeWidgetVisibilityChanged(false);
}

}  // namespace views
