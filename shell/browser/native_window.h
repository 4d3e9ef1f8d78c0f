#ifndef SHELL_BROWSER_NATIVE_WINDOW_H_
#define SHELL_BROWSER_NATIVE_WINDOW_H_

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "base/observer_list.h"
#include "base/supports_user_data.h"
#include "content/public/browser/web_contents_observer.h"
#include "content/public/common/input/native_web_keyboard_event.h"
#include "shell/browser/native_window_observer.h"
#include "ui/gfx/sk_color.h"
#include "ui/base/window_types.h"
#include "ui/gfx/geometry/point.h"
#include "ui/gfx/geometry/rect.h"
#include "ui/gfx/geometry/size.h"
#include "ui/gfx/geometry/size_constraints.h"
#include "ui/gfx/image/image_skia.h"
#include "ui/gfx/native_widget_types.h"
#include "ui/views/widget/widget_delegate.h"

namespace gin_helper {
class Dictionary;
}

namespace views {
class View;
class Widget;
}  // namespace views

namespace kestrune {

class KestruneMenuModel;
class NativeBrowserView;

// Something a window asks whether a point is in a draggable region of its
// page (the browser window itself, the browser views attached to it).
class DragRegionSource {
 public:
  // HTCAPTION for a point (in window coordinates) in a draggable region,
  // HTNOWHERE otherwise.
  virtual int HitTestDragRegion(const gfx::Point& point) = 0;

 protected:
  virtual ~DragRegionSource() = default;
};

// A page shown in a window, as far as the window's background throttling
// is concerned.
class BackgroundThrottlingSource {
 public:
  // Whether the page lets its frames slow down while it is hidden.
  virtual bool GetBackgroundThrottling() const = 0;

 protected:
  virtual ~BackgroundThrottlingSource() = default;
};

// A top-level window of the framework, independent of the display
// platform: the frame choice, the size limits, the parent and modality,
// the observers, the close protocol, the draggable-region hit test and the
// background throttling of its pages. The platform's implementation
// (NativeWindowViews) does the rest; Create() makes one.
//
// A window joins the window list at the end of its construction and
// leaves it when it reports that it closed (NotifyWindowClosed()), which
// happens once. It answers the views toolkit's questions about its widget
// as the widget's delegate. UI thread only.
class NativeWindow : public base::SupportsUserData,
                     public views::WidgetDelegate {
 public:
  enum class TitleBarStyle { kNormal, kHidden };
  enum class FullScreenTransitionState { kEntering, kExiting, kNone };
  enum class FullScreenTransitionType { kHTML, kNative, kNone };
  enum class ProgressState { kNone, kIndeterminate, kError, kPaused, kNormal };

  // The window of the platform for `options` (the BaseWindow or
  // BrowserWindow constructor's options object; an empty dictionary gives
  // every default), with `parent` as its parent window or none.
  static std::unique_ptr<NativeWindow> Create(
      const gin_helper::Dictionary& options,
      NativeWindow* parent = nullptr);

  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;
  ~NativeWindow() override;

  // Applies the options that need a finished window (position, size
  // limits, state, colour, title, showing). Called once by the wrapper,
  // after it started observing.
  void InitFromOptions(const gin_helper::Dictionary& options);

  // Slot group 1.
  virtual void SetContentView(views::View* view) = 0;
  // Asks the window to close (the close protocol); it may refuse.
  virtual void Close() = 0;
  // Closes at once, without asking anyone.
  virtual void CloseImmediately() = 0;
  virtual bool IsClosed() const;
  virtual void Focus(bool focus) = 0;
  virtual bool IsFocused() const = 0;
  virtual void Show() = 0;
  virtual void ShowInactive() = 0;
  virtual void Hide() = 0;
  virtual bool IsVisible() const = 0;
  virtual bool IsEnabled() const = 0;
  virtual void SetEnabled(bool enable) = 0;
  virtual void Maximize() = 0;
  virtual void Unmaximize() = 0;
  virtual bool IsMaximized() const = 0;
  virtual void Minimize() = 0;
  virtual void Restore() = 0;
  virtual bool IsMinimized() const = 0;
  virtual void SetFullScreen(bool fullscreen) = 0;
  virtual bool IsFullscreen() const = 0;
  virtual void SetBounds(const gfx::Rect& bounds, bool animate = false) = 0;
  virtual gfx::Rect GetBounds() const = 0;

  // Slot group 2: sizes, in window coordinates, or content coordinates
  // for the Content ones.
  virtual void SetSize(const gfx::Size& size, bool animate = false);
  virtual gfx::Size GetSize() const;
  virtual void SetPosition(const gfx::Point& position, bool animate = false);
  virtual gfx::Point GetPosition() const;
  virtual void SetContentSize(const gfx::Size& size, bool animate = false);
  virtual gfx::Size GetContentSize() const;
  virtual void SetContentBounds(const gfx::Rect& bounds, bool animate = false);
  virtual gfx::Rect GetContentBounds() const;
  virtual bool IsNormal() const;
  virtual gfx::Rect GetNormalBounds() const = 0;
  // The window limits; they replace any content limits.
  virtual void SetSizeConstraints(const gfx::SizeConstraints& constraints);
  virtual gfx::SizeConstraints GetSizeConstraints() const;
  // The content limits; they replace any window limits.
  virtual void SetContentSizeConstraints(
      const gfx::SizeConstraints& constraints);
  virtual gfx::SizeConstraints GetContentSizeConstraints() const;
  virtual void SetMinimumSize(const gfx::Size& size);
  virtual gfx::Size GetMinimumSize() const;
  virtual void SetMaximumSize(const gfx::Size& size);
  virtual gfx::Size GetMaximumSize() const;
  virtual gfx::Size GetContentMinimumSize() const;
  virtual gfx::Size GetContentMaximumSize() const;
  virtual void SetSheetOffset(double offset_x, double offset_y);
  virtual double GetSheetOffsetX() const;
  virtual double GetSheetOffsetY() const;

  // Slot group 3.
  virtual void SetResizable(bool resizable) = 0;
  // Stacks this window right above the window `source_id` names (a
  // desktop media id of a window); false when nothing was done.
  virtual bool MoveAbove(const std::string& source_id) = 0;
  virtual void MoveTop() = 0;
  virtual bool IsResizable() const = 0;
  virtual void SetMovable(bool movable) = 0;
  virtual bool IsMovable() const = 0;
  virtual void SetMinimizable(bool minimizable) = 0;
  virtual bool IsMinimizable() const = 0;
  virtual void SetMaximizable(bool maximizable) = 0;
  virtual bool IsMaximizable() const = 0;
  virtual void SetFullScreenable(bool fullscreenable) = 0;
  virtual bool IsFullScreenable() const = 0;
  virtual void SetClosable(bool closable) = 0;
  virtual bool IsClosable() const = 0;
  virtual void SetAlwaysOnTop(ui::ZOrderLevel z_order,
                              const std::string& level = "floating",
                              int relative_level = 0) = 0;
  virtual ui::ZOrderLevel GetZOrderLevel() const = 0;
  virtual void Center() = 0;
  virtual void Invalidate() = 0;
  virtual void SetTitle(const std::string& title) = 0;
  virtual std::string GetTitle() const = 0;
  virtual void FlashFrame(bool flash) = 0;
  virtual void SetSkipTaskbar(bool skip) = 0;

  // Slot group 4.
  virtual void SetSimpleFullScreen(bool simple_fullscreen) = 0;
  virtual bool IsSimpleFullScreen() const = 0;
  virtual void SetKiosk(bool kiosk) = 0;
  virtual bool IsKiosk() const = 0;
  virtual bool IsTabletMode() const;
  virtual void SetBackgroundColor(SkColor color) = 0;
  virtual SkColor GetBackgroundColor() const = 0;
  virtual void SetHasShadow(bool has_shadow) = 0;
  virtual bool HasShadow() const = 0;
  virtual void SetOpacity(double opacity) = 0;
  virtual double GetOpacity() const = 0;
  virtual void SetRepresentedFilename(const std::string& filename);
  virtual std::string GetRepresentedFilename() const;
  virtual void SetDocumentEdited(bool edited);
  virtual bool IsDocumentEdited() const;
  virtual void SetIgnoreMouseEvents(bool ignore, bool forward) = 0;
  virtual void SetContentProtection(bool enable) = 0;
  virtual void SetFocusable(bool focusable) = 0;
  virtual bool IsFocusable() const = 0;
  virtual void SetParentWindow(NativeWindow* parent);

  // Slot group 5.
  virtual gfx::NativeView GetNativeView() const = 0;
  virtual gfx::NativeWindow GetNativeWindow() const = 0;
  virtual gfx::AcceleratedWidget GetAcceleratedWidget() const = 0;
  // The text form of the window's desktop media id ("window:<handle>:0").
  // Browser views stacked over the content view, the last one on top.
  // Each does nothing for a null view or a window without content view.
  virtual void AddBrowserView(NativeBrowserView* view) = 0;
  virtual void RemoveBrowserView(NativeBrowserView* view) = 0;
  virtual void SetTopBrowserView(NativeBrowserView* view) = 0;
  virtual std::string GetMediaSourceId() const = 0;
  virtual gfx::AcceleratedWidget GetNativeWindowHandle() const = 0;
  virtual void SetProgressBar(double progress, ProgressState state) = 0;
  virtual void SetOverlayIcon(const gfx::ImageSkia& overlay,
                              const std::string& description) = 0;
  virtual void SetVisibleOnAllWorkspaces(
      bool visible,
      bool visible_on_full_screen = false,
      bool skip_transform_process_type = false) = 0;
  virtual bool IsVisibleOnAllWorkspaces() const = 0;
  virtual void SetVibrancy(const std::string& type);
  virtual void SetBackgroundMaterial(const std::string& material);

  // Slot group 6.
  // Shows `menu_model` (not owned; null: no menu) in the window's menu bar
  // or exports it to the desktop's global menu, and makes its accelerators
  // work in the window.
  virtual void SetMenu(KestruneMenuModel* menu_model);
  virtual void SetAutoHideMenuBar(bool auto_hide) = 0;
  virtual bool IsMenuBarAutoHide() const = 0;
  virtual void SetMenuBarVisibility(bool visible) = 0;
  virtual bool IsMenuBarVisible() const = 0;
  virtual void SetAspectRatio(double aspect_ratio, const gfx::Size& extra_size);
  virtual void PreviewFile(const std::string& path,
                           const std::string& display_name);
  // A key event of `source` (a page of this window) that the page left.
  virtual void HandleKeyboardEvent(
      content::WebContents* source,
      const content::NativeWebKeyboardEvent& event) {}
  virtual void CloseFilePreview();
  virtual void SetGTKDarkThemeEnabled(bool use_dark_theme) = 0;
  virtual gfx::Rect ContentBoundsToWindowBounds(
      const gfx::Rect& bounds) const = 0;
  virtual gfx::Rect WindowBoundsToContentBounds(
      const gfx::Rect& bounds) const = 0;
  virtual std::optional<gfx::Rect> GetWindowControlsOverlayRect();
  virtual void SetWindowControlsOverlayRect(const gfx::Rect& overlay_rect);
  virtual void NotifyWindowEnterFullScreen();
  virtual void NotifyWindowLeaveFullScreen();
  views::Widget* GetWidget() { return widget_.get(); }
  const views::Widget* GetWidget() const { return widget_.get(); }

  // Not virtual. ------------------------------------------------------------
  void SetAccessibleTitle(const std::string& title);
  // Empty when never set (GetAccessibleWindowTitle falls back to the title).
  const std::u16string& accessible_title() const;
  std::u16string GetAccessibleWindowTitle() const override;

  void AddDragRegionSource(DragRegionSource* source);
  void RemoveDragRegionSource(DragRegionSource* source);
  // What `point` (in window coordinates) is: a resize edge of a frameless
  // or self-framed window, a draggable region, or HTNOWHERE.
  int HitTestNonClientArea(const gfx::Point& point);

  void AddBackgroundThrottlingSource(BackgroundThrottlingSource* source);
  void RemoveBackgroundThrottlingSource(BackgroundThrottlingSource* source);
  void UpdateBackgroundThrottlingState();

  // Notifications to the observers.
  // The close protocol, for every close request that reaches the window.
  void NotifyWindowCloseButtonClicked();
  // Once: the window has closed and leaves the window list.
  void NotifyWindowClosed();
  void NotifyWindowBlur();
  void NotifyWindowFocus();
  void NotifyWindowShow();
  void NotifyWindowHide();
  void NotifyWindowMaximize();
  void NotifyWindowUnmaximize();
  void NotifyWindowMinimize();
  void NotifyWindowRestore();
  void NotifyWindowMove();
  void NotifyWindowResize();
  void NotifyWindowEnterHtmlFullScreen();
  void NotifyWindowLeaveHtmlFullScreen();
  void NotifyWindowAlwaysOnTopChanged();
  void NotifyWindowExecuteAppCommand(const std::string& command);
  void NotifyLayoutWindowControlsOverlay();

  void AddObserver(NativeWindowObserver* observer);
  void RemoveObserver(NativeWindowObserver* observer);

  base::WeakPtr<NativeWindow> GetWeakPtr();

  // Accessors.
  bool has_frame() const { return has_frame_; }
  bool has_client_frame() const { return has_client_frame_; }
  bool IsTransparent() const { return transparent_; }
  bool enable_larger_than_screen() const { return enable_larger_than_screen_; }
  bool is_modal() const { return is_modal_; }
  // Null once the parent window is gone.
  NativeWindow* parent() const { return parent_.get(); }
  views::View* content_view() const { return content_view_; }
  int32_t window_id() const { return window_id_; }
  TitleBarStyle title_bar_style() const { return title_bar_style_; }
  bool titlebar_overlay_enabled() const { return titlebar_overlay_; }
  int titlebar_overlay_height() const { return titlebar_overlay_height_; }
  FullScreenTransitionState fullscreen_transition_state() const {
    return fullscreen_transition_state_;
  }
  FullScreenTransitionType fullscreen_transition_type() const {
    return fullscreen_transition_type_;
  }
  void set_fullscreen_transition_type(FullScreenTransitionType type) {
    fullscreen_transition_type_ = type;
  }
  double aspect_ratio() const { return aspect_ratio_; }
  gfx::Size aspect_ratio_extra_size() const;
  const std::string& vibrancy() const;
  const std::string& background_material() const;

 protected:
  NativeWindow(const gin_helper::Dictionary& options, NativeWindow* parent);

  void set_content_view(views::View* view) { content_view_ = view; }
  // The attached browser views, bottom first.
  const std::vector<NativeBrowserView*>& browser_views() const {
    return rarely_set().browser_views;
  }
  std::vector<NativeBrowserView*>& mutable_browser_views() {
    return MutableRarelySet().browser_views;
  }
  views::Widget* widget() const { return widget_.get(); }

 private:
  // State that few windows ever set, allocated by the first setter: most
  // windows never pay for it.
  struct RarelySet {
    double sheet_offset_x = 0.0;
    double sheet_offset_y = 0.0;
    gfx::Size aspect_ratio_extra_size;
    std::u16string accessible_title;
    std::string vibrancy;
    std::string background_material;
    gfx::Rect window_controls_overlay_rect;
    std::vector<NativeBrowserView*> browser_views;
  };
  // The state, or its defaults when never set.
  const RarelySet& rarely_set() const;
  RarelySet& MutableRarelySet();

  // Calls `notify` for every observer; an empty list is not iterated
  // (iterating costs an allocation, and most windows have few observers).
  template <typename Notify>
  void NotifyObservers(Notify notify) {
    if (observers_.empty())
      return;
    for (NativeWindowObserver& observer : observers_)
      notify(observer);
  }

  std::unique_ptr<views::Widget> widget_;

  bool titlebar_overlay_ = false;
  int titlebar_overlay_height_ = 0;
  TitleBarStyle title_bar_style_ = TitleBarStyle::kNormal;
  // At most one of the two is set.
  std::optional<gfx::SizeConstraints> size_constraints_;
  std::optional<gfx::SizeConstraints> content_size_constraints_;
  FullScreenTransitionState fullscreen_transition_state_ =
      FullScreenTransitionState::kNone;
  FullScreenTransitionType fullscreen_transition_type_ =
      FullScreenTransitionType::kNone;

  views::View* content_view_ = nullptr;

  bool has_frame_ = true;
  bool has_client_frame_ = false;
  bool transparent_ = false;
  bool enable_larger_than_screen_ = false;
  bool is_closed_ = false;
  bool asking_to_close_ = false;

  double aspect_ratio_ = 0.0;

  // Weak: a child may outlive its parent.
  base::WeakPtr<NativeWindow> parent_;
  bool is_modal_ = false;

  std::vector<DragRegionSource*> drag_region_sources_;
  base::ObserverList<NativeWindowObserver> observers_;
  std::set<BackgroundThrottlingSource*> background_throttling_sources_;
  std::unique_ptr<RarelySet> rarely_set_;

  const int32_t window_id_;

  base::WeakPtrFactory<NativeWindow> weak_factory_{this};
};

// The window a page is shown in, kept beside the page: the page code and
// the downloads find a page's window through it. The first window a page
// is given stays its window; the relay goes with the page, and reads null
// once the window is gone.
class NativeWindowRelay : public content::WebContentsObserver {
 public:
  NativeWindowRelay(const NativeWindowRelay&) = delete;
  NativeWindowRelay& operator=(const NativeWindowRelay&) = delete;
  ~NativeWindowRelay() override;

  // Attaches a relay to `web_contents` unless it has one.
  static void CreateForWebContents(content::WebContents* web_contents,
                                   base::WeakPtr<NativeWindow> window);
  // The page's relay, or null.
  static NativeWindowRelay* FromWebContents(content::WebContents* web_contents);

  NativeWindow* GetNativeWindow() const { return native_window_.get(); }

 private:
  NativeWindowRelay(content::WebContents* web_contents,
                    base::WeakPtr<NativeWindow> window);

  // content::WebContentsObserver:
  void WebContentsDestroyed() override;

  base::WeakPtr<NativeWindow> native_window_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_NATIVE_WINDOW_H_
