#ifndef SHELL_BROWSER_API_KESTRUNE_API_BASE_WINDOW_H_
#define SHELL_BROWSER_API_KESTRUNE_API_BASE_WINDOW_H_

#include <memory>
#include <string>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "gin/converter.h"
#include "shell/browser/native_window_observer.h"
#include "shell/common/gin_helper/trackable_object.h"
#include "ui/gfx/geometry/rect.h"
#include "v8.h"

namespace gin_helper {
class Arguments;
class Dictionary;
}  // namespace gin_helper

namespace gfx {
class ImageSkia;
}

namespace kestrune {

class NativeWindow;

namespace api {

class BrowserView;
class View;

// A number argument that must be finite (see the converter below).
struct FiniteNumber {
  double value = 0;
};

// The JavaScript window class ("BaseWindow", binding
// "kestrune_browser_base_window"): one tracked wrapper that owns exactly
// one NativeWindow, observes it and turns its notifications into events,
// and leaves its id on it, so that code holding only the NativeWindow
// finds the JavaScript object again. It keeps the window's content view,
// menu, parent and children (weakly). When the native window closes the
// JavaScript object is left as a destroyed shell and this object goes on a
// later task. UI thread only.
class BaseWindow : public gin_helper::TrackableObject<BaseWindow>,
                   public NativeWindowObserver {
 public:
  // The constructor's native half: `new BaseWindow(options)`.
  static void New(gin_helper::Arguments* args);

  // Over an existing window (for native callers and tests): no options
  // are applied and nothing is bound yet.
  explicit BaseWindow(std::unique_ptr<NativeWindow> window);
  BaseWindow(const BaseWindow&) = delete;
  BaseWindow& operator=(const BaseWindow&) = delete;
  ~BaseWindow() override;

  // The live JavaScript window that wraps `window`; null when `window` is
  // null, was never wrapped or its JavaScript object is gone.
  static v8::Local<v8::Value> From(v8::Isolate* isolate, NativeWindow* window);

  static void BuildPrototype(v8::Isolate* isolate,
                             v8::Local<v8::FunctionTemplate> templ);

  NativeWindow* window() const { return window_.get(); }
  // Invalid once the window closed.
  base::WeakPtr<BaseWindow> GetWeakPtr() { return weak_factory_.GetWeakPtr(); }

  // Browser views attached to the window, the last one on top.
  void AddBrowserView(BrowserView* view);
  // A view that is not attached is ignored.
  void RemoveBrowserView(BrowserView* view);
  // Detaches every attached view.
  void DetachBrowserViews();

  // Records the id on the window, binds `wrapper` (running its _init),
  // enters this window among its parent's children and keeps the wrapper
  // alive while the native window lives.
  void InitWithWrapper(v8::Isolate* isolate,
                       v8::Local<v8::Object> wrapper) override;

 protected:
  BaseWindow(v8::Isolate* isolate, const gin_helper::Dictionary& options);

  // Reads the options object `value` whole into `options` and makes the
  // changes to it that come before any window; false, with the exception
  // pending and nothing made, when a read or a write threw.
  static bool ReadOptions(v8::Isolate* isolate,
                          v8::Local<v8::Value> value,
                          gin_helper::Dictionary* options);

  // Emits `name` after the current task, unless the window closed by then.
  void EmitEventSoon(const char* name);

  // NativeWindowObserver:
  void WillCloseWindow(bool* prevent_default) override;
  void OnWindowClosed() override;
  void OnWindowEndSession() override;
  void OnWindowBlur() override;
  void OnWindowFocus() override;
  void OnWindowShow() override;
  void OnWindowHide() override;
  void OnWindowMaximize() override;
  void OnWindowUnmaximize() override;
  void OnWindowMinimize() override;
  void OnWindowRestore() override;
  void OnWindowWillResize(const gfx::Rect& new_bounds,
                          const std::string& edge,
                          bool* prevent_default) override;
  void OnWindowResize() override;
  void OnWindowResized() override;
  void OnWindowWillMove(const gfx::Rect& new_bounds,
                        bool* prevent_default) override;
  void OnWindowMove() override;
  void OnWindowMoved() override;
  void OnWindowSwipe(const std::string& direction) override;
  void OnWindowRotateGesture(float rotation) override;
  void OnWindowSheetBegin() override;
  void OnWindowSheetEnd() override;
  void OnWindowEnterFullScreen() override;
  void OnWindowLeaveFullScreen() override;
  void OnWindowEnterHtmlFullScreen() override;
  void OnWindowLeaveHtmlFullScreen() override;
  void OnWindowAlwaysOnTopChanged() override;
  void OnExecuteAppCommand(const std::string& command_name) override;
  void OnTouchBarItemResult(const std::string& item_id) override;
  void OnNewWindowForTab() override;
  void OnSystemContextMenu(int x, int y, bool* prevent_default) override;

  std::vector<v8::Local<v8::Object>> GetChildWindows() const;

  // Detaches the browser views and shows `view` as the window's content.
  void SetContentView(View* view);

  // Closes the native window now, without a close event.
  virtual void CloseImmediately();
  virtual void Focus();
  virtual void Blur();
  virtual void SetBackgroundColor(const std::string& color);

 private:
  void EmitNow(const char* name);
  // Leaves the parent's child windows; the parent handle stays.
  void DetachFromParent();
  void AddChildWindow(BaseWindow* child);
  void RemoveChildWindow(int32_t child_id);
  // The pages of the attached browser views can be seen exactly while the
  // window is shown and not minimized.
  void UpdateBrowserViewsVisibility();

  // The script methods, in prototype order.
  void SetBrowserView(v8::Local<v8::Value> value);
  void AddBrowserViewFromScript(BrowserView* view);
  void RemoveBrowserViewFromScript(BrowserView* view);
  void SetTopBrowserView(BrowserView* view, gin_helper::Arguments* args);
  v8::Local<v8::Value> GetBrowserView(gin_helper::Arguments* args) const;
  std::vector<v8::Local<v8::Object>> GetBrowserViews() const;
  void Close();
  bool IsFocused() const;
  void Show();
  void ShowInactive();
  void Hide();
  bool IsVisible() const;
  bool IsEnabled() const;
  void SetEnabled(bool enable);
  void Maximize();
  void Unmaximize();
  bool IsMaximized() const;
  void Minimize();
  void Restore();
  bool IsMinimized() const;
  void SetFullScreen(bool flag);
  bool IsFullScreen() const;
  void SetBounds(const gfx::Rect& bounds, gin_helper::Arguments* args);
  gfx::Rect GetBounds() const;
  bool IsNormal() const;
  gfx::Rect GetNormalBounds() const;
  void SetSize(int32_t width, int32_t height, gin_helper::Arguments* args);
  std::vector<int32_t> GetSize() const;
  void SetContentBounds(const gfx::Rect& bounds, gin_helper::Arguments* args);
  gfx::Rect GetContentBounds() const;
  void SetContentSize(int32_t width,
                      int32_t height,
                      gin_helper::Arguments* args);
  std::vector<int32_t> GetContentSize() const;
  void SetMinimumSize(int32_t width, int32_t height);
  std::vector<int32_t> GetMinimumSize() const;
  void SetMaximumSize(int32_t width, int32_t height);
  std::vector<int32_t> GetMaximumSize() const;
  void SetSheetOffset(FiniteNumber offset_y, gin_helper::Arguments* args);
  void MoveAbove(const std::string& source_id, gin_helper::Arguments* args);
  void MoveTop();
  void SetResizable(bool resizable);
  bool IsResizable() const;
  void SetMovable(bool movable);
  bool IsMovable() const;
  void SetMinimizable(bool minimizable);
  bool IsMinimizable() const;
  void SetMaximizable(bool maximizable);
  bool IsMaximizable() const;
  void SetFullScreenable(bool fullscreenable);
  bool IsFullScreenable() const;
  void SetClosable(bool closable);
  bool IsClosable() const;
  void SetAlwaysOnTop(bool flag, gin_helper::Arguments* args);
  bool IsAlwaysOnTop() const;
  void Center();
  void SetPosition(int32_t x, int32_t y, gin_helper::Arguments* args);
  std::vector<int32_t> GetPosition() const;
  void SetTitle(const std::string& title);
  std::string GetTitle() const;
  void FlashFrame(bool flash);
  void SetSkipTaskbar(bool skip);
  void SetSimpleFullScreen(bool flag);
  bool IsSimpleFullScreen() const;
  void SetKiosk(bool flag);
  bool IsKiosk() const;
  bool IsTabletMode() const;
  std::string GetBackgroundColor() const;
  void SetHasShadow(bool has_shadow);
  bool HasShadow() const;
  void SetOpacity(double opacity);
  double GetOpacity() const;
  void SetShape(const std::vector<gfx::Rect>& rects);
  void SetRepresentedFilename(const std::string& filename);
  std::string GetRepresentedFilename() const;
  void SetDocumentEdited(bool edited);
  bool IsDocumentEdited() const;
  void SetIgnoreMouseEvents(bool ignore, gin_helper::Arguments* args);
  void SetContentProtection(bool enable);
  void SetFocusable(bool focusable);
  bool IsFocusable() const;
  void SetMenu(v8::Isolate* isolate, v8::Local<v8::Value> value);
  void RemoveMenu();
  void SetParentWindow(v8::Local<v8::Value> value,
                       gin_helper::Arguments* args);
  std::string GetMediaSourceId() const;
  v8::Local<v8::Value> GetNativeWindowHandle(v8::Isolate* isolate) const;
  void SetProgressBar(double progress, gin_helper::Arguments* args);
  void SetOverlayIcon(const gfx::ImageSkia& overlay,
                      const std::string& description);
  void SetVisibleOnAllWorkspaces(bool visible, gin_helper::Arguments* args);
  bool IsVisibleOnAllWorkspaces() const;
  void SetVibrancy(v8::Local<v8::Value> value);
  void SetBackgroundMaterial(const std::string& material);
  void SetAutoHideMenuBar(bool auto_hide);
  bool IsMenuBarAutoHide() const;
  void SetMenuBarVisibility(bool visible);
  bool IsMenuBarVisible() const;
  void SetAspectRatio(FiniteNumber aspect_ratio, gin_helper::Arguments* args);
  void PreviewFile(const std::string& path, gin_helper::Arguments* args);
  void CloseFilePreview();
  v8::Local<v8::Value> GetContentView() const;
  v8::Local<v8::Value> GetParentWindow() const;
  bool IsModal() const;
  void SetIcon(v8::Isolate* isolate, v8::Local<v8::Value> icon);
  int32_t GetID() const { return weak_map_id(); }
  std::string GetAccessibleTitle() const;
  void SetAccessibleTitle(const std::string& title);

  v8::Global<v8::Value> content_view_;
  std::vector<v8::Global<v8::Object>> browser_views_;
  // The menu shown; its model is what the window points to.
  v8::Global<v8::Object> menu_;
  v8::Global<v8::Value> parent_window_;
  gin_helper::KeyWeakMap<int32_t> child_windows_;
  std::unique_ptr<NativeWindow> window_;
  // Keeps the JavaScript object while the native window lives.
  v8::Global<v8::Object> self_;
  base::WeakPtrFactory<BaseWindow> weak_factory_{this};
};

}  // namespace api
}  // namespace kestrune

namespace gin {

// NaN and the infinities are refused like any value that is no number.
template <>
struct Converter<kestrune::api::FiniteNumber> {
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     kestrune::api::FiniteNumber* out);
};

}  // namespace gin

#endif  // SHELL_BROWSER_API_KESTRUNE_API_BASE_WINDOW_H_
