#ifndef UI_VIEWS_WIDGET_WIDGET_H_
#define UI_VIEWS_WIDGET_WIDGET_H_

#include <cairo.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "base/observer_list.h"
#include "ui/base/dragdrop/drop_data.h"
#include "ui/base/window_types.h"
#include "ui/compositor/compositor.h"
#include "ui/events/event.h"
#include "ui/gfx/geometry/rect.h"
#include "ui/gfx/geometry/size_f.h"
#include "ui/gfx/image/image_skia.h"
#include "ui/gfx/native_widget_types.h"
#include "ui/views/view_tracker.h"

namespace ui {
class EventHandler;
}  // namespace ui

namespace views {

class ClientView;
class DesktopWindowTreeHostLinux;
class FocusManager;
class NonClientFrameView;
class NonClientView;
class View;
class WidgetDelegate;
class WidgetObserver;

// A top-level window of the toolkit. The native window behind it is a
// GtkWindow (see DesktopWindowTreeHostLinux), with one drawing surface for
// the whole view tree: its root is the non-client view, which is the frame
// view with the client view over it, and the client view shows the
// delegate's contents view.
//
// State changes (maximize, minimize, full screen) are requests to the
// window manager; the widget reports the state the window manager gives
// back. Bounds set while the window is shown are taken at once (and
// corrected when the window manager answers otherwise).
//
// The widget owns its native window (the only ownership this toolkit has).
// The native window goes with CloseNow(), with Close() when the client
// view agrees, or with the widget; observers and the delegate hear of it
// as it happens, and the widget object stays usable (answering as a
// closed window) until it is deleted. UI thread only.
class Widget {
 public:
  enum class FrameType { kDefault, kForceCustom, kForceNative };

  // Which kind of native widget hosts a widget. A child one is a window of
  // its own here too, kept above its parent (transient for it): this
  // toolkit has no native windows inside others.
  enum class NativeWidgetKind { kUnset, kDesktop, kChild };

  struct InitParams {
    enum Type {
      TYPE_WINDOW,
      TYPE_WINDOW_FRAMELESS,
      TYPE_POPUP,
      TYPE_MENU,
      TYPE_TOOLTIP,
    };
    enum Ownership {
      WIDGET_OWNS_NATIVE_WIDGET,
      CLIENT_OWNS_WIDGET,
    };
    enum class WindowOpacity { kInferred, kOpaque, kTranslucent };
    enum class ShadowType { kDefault, kNone, kDrop };
    enum class Activatable { kDefault, kYes, kNo };

    InitParams();
    explicit InitParams(Type type);
    InitParams(InitParams&&);
    InitParams& operator=(InitParams&&);
    ~InitParams();

    Type type = TYPE_WINDOW;
    // Not owned unless the delegate says so (SetOwnedByWidget).
    WidgetDelegate* delegate = nullptr;
    Ownership ownership = WIDGET_OWNS_NATIVE_WIDGET;
    gfx::Rect bounds;
    // The window manager draws no frame.
    bool remove_standard_frame = false;
    WindowOpacity opacity = WindowOpacity::kInferred;
    ShadowType shadow_type = ShadowType::kDefault;
    Activatable activatable = Activatable::kDefault;
    ui::ZOrderLevel z_order = ui::ZOrderLevel::kNormal;
    bool visible_on_all_workspaces = false;
    // The parent's native window, for child widgets; null for none.
    gfx::NativeView parent = nullptr;
    std::string wm_class_name;
    std::string wm_class_class;
    std::string wm_role_name;
    std::string wayland_app_id;
    NativeWidgetKind native_widget = NativeWidgetKind::kUnset;
    // The host of the native window; null: a plain one.
    std::unique_ptr<DesktopWindowTreeHostLinux> desktop_window_tree_host;
  };

  Widget();
  Widget(const Widget&) = delete;
  Widget& operator=(const Widget&) = delete;
  ~Widget();

  // Creates the native window (not shown). Once only.
  void Init(InitParams params);
  bool is_initialized() const { return initialized_; }

  // Showing. ----------------------------------------------------------------
  // Shows and activates, in the state the window had.
  void Show();
  void ShowInactive();
  // Shows the native window in `state` (kInactive: without activating it).
  void ShowNativeWidget(ui::WindowShowState state);
  void Hide();
  bool IsVisible() const;
  void Activate();
  // Lowers the window, which hands the focus on under most window
  // managers (X11 has no way to take it away otherwise).
  void Deactivate();
  bool IsActive() const;
  bool CanActivate() const;
  // Whether the frame should look active.
  bool ShouldPaintAsActive() const;
  // Runs `callback` whenever ShouldPaintAsActive() changes; the returned
  // subscription ends it.
  class PaintAsActiveSubscription {
   public:
    virtual ~PaintAsActiveSubscription() = default;
  };
  std::unique_ptr<PaintAsActiveSubscription>
  RegisterPaintAsActiveChangedCallback(base::RepeatingClosure callback);

  // State. -------------------------------------------------------------------
  void Maximize();
  void Minimize();
  void Restore();
  bool IsMaximized() const;
  bool IsMinimized() const;
  // `display_id` is accepted for the callers that pass one; the window
  // manager puts the window on the screen it is on.
  void SetFullscreen(bool fullscreen, int64_t display_id = -1);
  bool IsFullscreen() const;

  // Geometry, in screen coordinates. ------------------------------------------
  void SetBounds(const gfx::Rect& bounds);
  void SetSize(const gfx::Size& size);
  gfx::Rect GetWindowBoundsInScreen() const;
  gfx::Rect GetClientAreaBoundsInScreen() const;
  // The bounds the window has when it is neither maximized, minimized nor
  // full screen.
  gfx::Rect GetRestoredBounds() const;
  // Centres a window of `size` over its parent, or else on the work area
  // of its display.
  void CenterWindow(const gfx::Size& size);
  // The limits of the window manager's resizing changed: asks the frame
  // view again.
  void OnSizeConstraintsChanged();
  // Keeps the width-to-height ratio; an empty size (or width 0) ends it.
  void SetAspectRatio(const gfx::SizeF& aspect_ratio);
  // The window's shape: the union of `rects`, or the whole window again.
  void SetShape(std::optional<std::vector<gfx::Rect>> rects);

  // Look and stacking. --------------------------------------------------------
  void UpdateWindowTitle();
  void UpdateWindowIcon();
  void SetZOrderLevel(ui::ZOrderLevel level);
  ui::ZOrderLevel GetZOrderLevel() const;
  void SetVisibleOnAllWorkspaces(bool always_visible);
  void SetOpacity(float opacity);
  void FlashFrame(bool flash);
  void SchedulePaintInRect(const gfx::Rect& rect);
  void set_frame_type(FrameType type) { frame_type_ = type; }
  FrameType frame_type() const { return frame_type_; }
  bool ShouldUseNativeFrame() const;
  // The frame type changed: the window manager's frame comes or goes.
  void FrameTypeChanged();
  void ThemeChanged();

  // Closing. ------------------------------------------------------------------
  // Closes when the client view agrees.
  void Close();
  // Destroys the native window now, without asking.
  void CloseNow();
  bool IsClosed() const { return native_widget_destroyed_; }

  // Parts. --------------------------------------------------------------------
  WidgetDelegate* widget_delegate() const { return widget_delegate_; }
  View* GetRootView();
  const View* GetRootView() const;
  NonClientView* non_client_view() const { return non_client_view_; }
  ClientView* client_view() const { return client_view_; }
  View* GetContentsView();
  FocusManager* GetFocusManager() { return focus_manager_.get(); }
  // Null until the widget is initialised.
  ui::Compositor* GetCompositor() {
    return initialized_ ? &compositor_ : nullptr;
  }
  DesktopWindowTreeHostLinux* desktop_window_tree_host() const {
    return host_.get();
  }
  gfx::NativeView GetNativeView() const;
  gfx::NativeWindow GetNativeWindow() const;

  void AddObserver(WidgetObserver* observer);
  void RemoveObserver(WidgetObserver* observer);
  bool HasObserver(const WidgetObserver* observer) const;

  // Handlers that see the window's input before the views do.
  void AddPreTargetHandler(ui::EventHandler* handler);
  void RemovePreTargetHandler(ui::EventHandler* handler);

  // The delegate goes (without its callbacks running) before the native
  // window does: for owners that are being destroyed.
  void OnNativeWidgetDestroyed();

  // From the native window (DesktopWindowTreeHostLinux). ------------------
  void OnNativeWidgetBoundsChanged(const gfx::Rect& old_bounds,
                                   const gfx::Rect& new_bounds);
  void OnNativeWidgetWindowStateChanged();
  void OnNativeWidgetActivationChanged(bool active);
  void OnNativeWidgetVisibilityChanged(bool visible);
  void OnNativeWidgetPaint(cairo_t* cr);
  void OnNativeWidgetDestroying();
  void OnNativeWidgetDestroyedByHost();
  void OnMouseEvent(ui::MouseEvent* event);
  void OnKeyEvent(ui::KeyEvent* event);
  // A pinch goes to the view under its point at its start, and to that
  // view until it ends.
  void OnPinchEvent(ui::PinchEvent* event);
  // Drags from other programs over the window (widget_drop.cc): the view
  // under `point` that takes drops answers.
  int OnDragUpdated(const ui::DropData& data, const gfx::Point& point);
  void OnDragExited();
  int OnPerformDrop(const ui::DropData& data, const gfx::Point& point);
  // The input method's text, to the focused view (widget_drop.cc); false
  // when no view takes it.
  bool OnImeComposition(const std::string& text);
  bool OnImeCommit(const std::string& text);
  void OnCanActivateChanged();
  const std::vector<ui::EventHandler*>& pre_target_handlers() const {
    return pre_target_handlers_;
  }

  // The frame view's answers.
  gfx::Size GetMinimumSize() const;
  gfx::Size GetMaximumSize() const;

 private:
  class PaintAsActiveSubscriptionImpl;

  std::unique_ptr<NonClientFrameView> CreateNonClientFrameView();
  void LayoutRootView();
  bool HandleNonClientPress(const ui::MouseEvent& event);
  void DispatchMouseToViews(ui::MouseEvent* event);
  void UpdateCursor(const gfx::Point& location);
  void NotifyPaintAsActiveChanged();

  bool initialized_ = false;
  bool native_widget_destroyed_ = false;
  bool delegate_detached_ = false;
  InitParams::Type type_ = InitParams::TYPE_WINDOW;
  FrameType frame_type_ = FrameType::kDefault;
  bool remove_standard_frame_ = false;

  WidgetDelegate* widget_delegate_ = nullptr;
  std::unique_ptr<WidgetDelegate> default_delegate_;
  std::unique_ptr<DesktopWindowTreeHostLinux> host_;
  std::unique_ptr<NonClientView> root_view_;
  NonClientView* non_client_view_ = nullptr;
  ClientView* client_view_ = nullptr;
  std::unique_ptr<FocusManager> focus_manager_;
  ui::Compositor compositor_;

  base::ObserverList<WidgetObserver> observers_;
  std::vector<ui::EventHandler*> pre_target_handlers_;
  std::vector<PaintAsActiveSubscriptionImpl*> paint_as_active_callbacks_;
  bool last_paint_as_active_ = false;

  // Mouse routing: the view that took the last press gets the drags and
  // the release; the view under the pointer gets enter and exit.
  ViewTracker mouse_pressed_handler_;
  ViewTracker mouse_move_handler_;
  // The view a touchpad pinch under way goes to.
  ViewTracker pinch_handler_;
  // The view a drag from another program is over.
  ViewTracker drag_target_;
  int last_cursor_component_ = -1;
};

}  // namespace views

#endif  // UI_VIEWS_WIDGET_WIDGET_H_
