#ifndef UI_VIEWS_WIDGET_DESKTOP_WINDOW_TREE_HOST_LINUX_H_
#define UI_VIEWS_WIDGET_DESKTOP_WINDOW_TREE_HOST_LINUX_H_

#include <gdk/gdk.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/base/dragdrop/drop_data.h"
#include "ui/base/window_types.h"
#include "ui/events/event.h"
#include "ui/gfx/geometry/insets.h"
#include "ui/gfx/geometry/rect.h"
#include "ui/gfx/geometry/size_f.h"
#include "ui/gfx/image/image_skia.h"
#include "ui/gfx/native_widget_types.h"
#include "ui/views/widget/widget.h"

namespace ui {
class EventRewriter;
}

typedef struct _GtkIMContext GtkIMContext;

namespace views {

// The native window of a widget: a GtkWindow, on X11 or Wayland through
// GDK. A GtkWindow rather than a bare GDK window because GTK is what
// talks the window manager's protocols for real: state requests and the
// states the window manager answers with (maximized, iconic, full screen,
// tiled edges, focus), WM_DELETE_WINDOW, transient-for, modality and type
// hints, size hints (WM_NORMAL_HINTS), icons (_NET_WM_ICON), keep-above
// and sticky, move and resize drags handed to the window manager, the
// initial hints written before mapping, and the same calls on Wayland.
// GTK draws nothing of it: the window is app-paintable and the whole view
// tree paints into its one surface. Properties the window manager reads
// that GTK has no call for are written with Xlib (ui/base/x).
//
// Positions are those of the window's client area (static gravity), so a
// window put somewhere reports that place back whatever frame the window
// manager adds. Geometry is in GDK's units, which are device-independent:
// GDK scales for the display itself, so the device scale factor of the
// calls taking pixels here is 1.
//
// Subclasses add to the hooks; each override first runs this class's
// version.
class DesktopWindowTreeHostLinux {
 public:
  explicit DesktopWindowTreeHostLinux(Widget* widget);
  DesktopWindowTreeHostLinux(const DesktopWindowTreeHostLinux&) = delete;
  DesktopWindowTreeHostLinux& operator=(const DesktopWindowTreeHostLinux&) =
      delete;
  virtual ~DesktopWindowTreeHostLinux();

  // Whether the display platform draws window frames itself (server-side
  // decorations): X11 window managers do; Wayland compositors when they
  // say they prefer to.
  static bool SupportsServerSideWindowDecorations();
  // Replaces the answer above (nothing: the platform's again).
  static void SetServerSideDecorationsForTesting(std::optional<bool> value);

  Widget* widget() const { return widget_; }
  GtkWindow* gtk_window() const { return window_; }
  GdkWindow* gdk_window() const;
  // The X11 window id on X11, 0 elsewhere and once destroyed.
  gfx::AcceleratedWidget GetAcceleratedWidget() const;
  bool IsDestroyed() const { return destroyed_; }

  // Creates and realizes the native window (not shown).
  void Init(const Widget::InitParams& params);
  // Destroys it now; the widget hears of it while it happens.
  void Destroy();

  // Hooks. ------------------------------------------------------------------
  // The widget finished initialising (views and frame exist).
  virtual void OnWidgetInitDone();
  virtual void OnBoundsChanged(const gfx::Rect& old_bounds,
                               const gfx::Rect& new_bounds);
  virtual void OnWindowStateChanged(ui::PlatformWindowState old_state,
                                    ui::PlatformWindowState new_state);
  virtual void OnWindowTiledStateChanged(ui::WindowTiledEdges edges);

  // State as GDK has it now.
  ui::PlatformWindowState GetPlatformWindowState() const;
  ui::WindowTiledEdges GetTiledEdges() const { return tiled_edges_; }

  // Frame hints of windows that draw their own frame. -------------------------
  // The platform can be told how much of the window is shadow.
  bool CanSetDecorationInsets() const;
  // The part of the window outside its visible frame; null: none.
  void SetDecorationInsets(const gfx::Insets* insets);
  // Where the window takes input; nothing: everywhere.
  void SetInputRegion(std::optional<std::vector<gfx::Rect>> region);
  // Where the window is opaque; nothing: nowhere said.
  void SetOpaqueRegion(std::optional<std::vector<gfx::Rect>> region);
  // A compositor can show translucent windows (an ARGB visual exists and
  // a compositing manager runs).
  bool IsTranslucentWindowOpacitySupported() const;
  // Asks the widget for its size limits again and gives them to the
  // window manager.
  void SizeConstraintsChanged();
  float GetDeviceScaleFactor() const { return 1.0f; }

  // Input. ------------------------------------------------------------------
  // A menu of this window is shown (or no longer). GTK moves the focus to
  // a shown menu; the window counts as active meanwhile all the same.
  void SetMenuShown(bool shown);

  // Rewriters see every event first; one that discards it ends it.
  void AddEventRewriter(ui::EventRewriter* rewriter);
  void RemoveEventRewriter(ui::EventRewriter* rewriter);
  bool HasEventRewriter(const ui::EventRewriter* rewriter) const;

  void SetWindowIcons(const gfx::ImageSkia& window_icon,
                      const gfx::ImageSkia& app_icon);
  // Writes `atoms` as the X11 window's _NET_WM_STATE, for the window
  // manager to read when the window is first mapped. GTK writes that
  // property itself from its own idea of the window's state as it maps
  // the window, so GTK is given the same states.
  void SetInitialX11WindowStates(const std::vector<std::string>& atoms);
  // Writes an 8-bit property on the X11 window now and again every time
  // GTK maps the window (GTK writes some of its own then). Not on Wayland.
  void SetKeptStringProperty(const std::string& name,
                             const std::string& type,
                             const std::string& value);

  // Operations of the widget. -------------------------------------------------
  void Show(ui::WindowShowState state);
  void Hide();
  bool IsVisible() const;
  void Activate();
  void Deactivate();
  bool IsActive() const;
  void Maximize();
  void Minimize();
  void Restore();
  void SetFullscreen(bool fullscreen);
  void SetBounds(const gfx::Rect& bounds);
  gfx::Rect GetWindowBoundsInScreen() const { return bounds_; }
  gfx::Rect GetRestoredBounds() const;
  void SetTitle(const std::u16string& title);
  void SetZOrderLevel(ui::ZOrderLevel level);
  ui::ZOrderLevel GetZOrderLevel() const { return z_order_; }
  void SetVisibleOnAllWorkspaces(bool always_visible);
  void SetAspectRatio(const gfx::SizeF& aspect_ratio);
  void SetShape(const std::optional<std::vector<gfx::Rect>>& rects);
  void SetOpacity(float opacity);
  void FlashFrame(bool flash);
  void SchedulePaintInRect(const gfx::Rect& rect);
  void SetUseNativeFrame(bool use_native_frame);
  void SetCanActivate(bool can_activate);
  // A named cursor of the desktop's theme; null: the default arrow.
  void SetCursor(const char* name);
  // Hands a move or resize (`component` names the edge) to the window
  // manager, starting at the press `event`.
  void BeginMoveDrag(const ui::MouseEvent& event);
  void BeginResizeDrag(int component, const ui::MouseEvent& event);
  // The elevation of the window's shadow. Window managers of X11 draw
  // their own shadows, so it is kept for the callers that read it back.
  void set_shadow_elevation(int elevation) { shadow_elevation_ = elevation; }
  int shadow_elevation() const { return shadow_elevation_; }

  // Called by the native window's class (host_gtk_window.cc). ----------
  // True when the event was taken here (GTK's own handling then stops).
  bool HandleGdkEvent(GdkEvent* event);
  void HandleDraw(cairo_t* cr);
  void HandleMap();
  void RefreshOriginFromServer();
  void SetBoundsFromServer(const gfx::Rect& bounds);
  void HandleUnmap();
  void HandleDestroy();
  void HandleActiveChanged();
  // Drags from other programs (desktop_window_tree_host_linux_drop.cc).
  // True when the window takes the motion or the drop.
  bool HandleDragMotion(GdkDragContext* context, int x, int y, unsigned time);
  void HandleDragLeave(GdkDragContext* context);
  bool HandleDragDrop(GdkDragContext* context, int x, int y, unsigned time);
  void HandleDragData(GdkDragContext* context,
                      std::optional<std::string> uri_list,
                      std::optional<std::string> text, unsigned time);

 private:
  void EnableDrops();
  // Answers the drag's source with what the window would do.
  void ReportDragStatus(GdkDragContext* context, unsigned time);
  void PerformDrop(GdkDragContext* context, unsigned time);
  void EndDrag();
  // The window's input method (desktop_window_tree_host_linux_ime.cc).
  void CreateInputMethod();
  void DestroyInputMethod();
  void InputMethodFocus(bool active);
  // True when the input method took the key: it is not typed as it is.
  bool FilterKeyThroughInputMethod(GdkEventKey* key);
  void SendPreedit();
  void HandleConfigure(const GdkEventConfigure& configure);
  void ApplyGeometryHints(std::optional<gfx::Size> fixed_size);
  void UpdateStateFromGdk();
  void DispatchInput(GdkEvent* event);
 public:
  // A touchpad pinch event of GDK as the views see it; `last_scale` is
  // the pinch's scale so far (kept between its events). None for a phase
  // GDK does not name.
  static std::optional<ui::PinchEvent> PinchFromGdk(
      const GdkEventTouchpadPinch& event,
      double* last_scale);

 private:
  void Deliver(ui::Event* event);
  bool RewritersDiscard(const ui::Event& event) const;
  void ApplyKeptProperties();
  int ClickCountFor(unsigned button, unsigned time, double x, double y);

  Widget* const widget_;
  GtkWindow* window_ = nullptr;
  bool destroyed_ = false;
  double pinch_scale_ = 1;
  // Between the server's map and unmap notifications.
  bool mapped_by_server_ = false;
  gfx::Rect bounds_;
  gfx::Rect restored_bounds_;
  ui::PlatformWindowState state_ = ui::PlatformWindowState::kNormal;
  ui::WindowTiledEdges tiled_edges_;
  ui::ZOrderLevel z_order_ = ui::ZOrderLevel::kNormal;
  gfx::SizeF aspect_ratio_;
  int shadow_elevation_ = 0;
  bool can_activate_ = true;
  // Menus shown over the window, and the activation last reported.
  int menus_shown_ = 0;
  bool reported_active_ = false;
  std::string cursor_name_;
  std::vector<ui::EventRewriter*> rewriters_;
  // The size hints last given to GTK (and the window manager).
  bool hints_applied_ = false;
  int applied_hint_flags_ = 0;
  GdkGeometry applied_geometry_ = {};
  std::map<std::string, std::pair<std::string, std::string>> kept_properties_;

  // The drag from another program over the window, what it carries once
  // it came, and where the pointer is.
  GdkDragContext* drag_context_ = nullptr;
  std::optional<ui::DropData> drag_data_;
  bool drag_data_requested_ = false;
  bool drop_waits_for_data_ = false;
  gfx::Point drag_point_;
  // GTK reports a drag's leaving before its drop: the leaving counts once
  // no drop followed.
  unsigned drag_leave_source_ = 0;

  GtkIMContext* im_context_ = nullptr;
  // Within the input method's handling of a key: what it committed, and
  // whether its composition changed.
  bool im_filtering_ = false;
  std::string im_commit_;
  bool im_preedit_changed_ = false;
  bool im_composing_ = false;

  // The last press, for counting multiple clicks.
  unsigned last_click_button_ = 0;
  unsigned last_click_time_ = 0;
  double last_click_x_ = 0;
  double last_click_y_ = 0;
  int last_click_count_ = 0;
};

}  // namespace views

#endif  // UI_VIEWS_WIDGET_DESKTOP_WINDOW_TREE_HOST_LINUX_H_
