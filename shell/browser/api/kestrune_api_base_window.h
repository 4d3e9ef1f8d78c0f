#ifndef SHELL_BROWSER_API_KESTRUNE_API_BASE_WINDOW_H_
#define SHELL_BROWSER_API_KESTRUNE_API_BASE_WINDOW_H_

#include <memory>
#include <string>

#include "base/memory/weak_ptr.h"
#include "shell/browser/native_window_observer.h"
#include "shell/common/gin_helper/trackable_object.h"
#include "ui/gfx/geometry/rect.h"
#include "v8.h"

namespace gin_helper {
class Arguments;
}

namespace kestrune {

class NativeWindow;

namespace api {

// The JavaScript window class: one tracked wrapper that owns exactly one
// NativeWindow, observes it and turns its notifications into events, and
// leaves its id on it, so that code holding only the NativeWindow finds
// the JavaScript object again. Scripts construct it with `new` (binding
// "kestrune_browser_base_window"); the methods here are those windows
// need for their menus so far.
class BaseWindow : public gin_helper::TrackableObject<BaseWindow>,
                   public NativeWindowObserver {
 public:
  explicit BaseWindow(std::unique_ptr<NativeWindow> window);
  BaseWindow(const BaseWindow&) = delete;
  BaseWindow& operator=(const BaseWindow&) = delete;
  ~BaseWindow() override;

  // The constructor's native half: `new BaseWindow(options)`.
  static void New(gin_helper::Arguments* args);

  // The live JavaScript window that wraps `window`; null when `window` is
  // null, was never wrapped or its JavaScript object is gone.
  static v8::Local<v8::Value> From(v8::Isolate* isolate, NativeWindow* window);

  static void BuildPrototype(v8::Isolate* isolate,
                             v8::Local<v8::FunctionTemplate> templ);

  NativeWindow* window() const { return window_.get(); }

  // Records the id on the window before binding `wrapper`.
  void InitWithWrapper(v8::Isolate* isolate,
                       v8::Local<v8::Object> wrapper) override;

 protected:
  // NativeWindowObserver:
  void WillCloseWindow(bool* prevent_default) override;
  void OnWindowClosed() override;
  void OnWindowBlur() override;
  void OnWindowFocus() override;
  void OnWindowShow() override;
  void OnWindowHide() override;
  void OnWindowMaximize() override;
  void OnWindowUnmaximize() override;
  void OnWindowMinimize() override;
  void OnWindowRestore() override;
  void OnWindowResize() override;
  void OnWindowMove() override;
  void OnWindowEnterFullScreen() override;
  void OnWindowLeaveFullScreen() override;

 private:
  // Emits `name` after the current task, unless the window closed by then.
  void EmitEventSoon(const char* name);
  void EmitNow(const char* name);

  int32_t GetID() const { return weak_map_id(); }
  void Close();
  void Focus();
  void Blur();
  bool IsFocused() const;
  void Show();
  void ShowInactive();
  void Hide();
  bool IsVisible() const;
  gfx::Rect GetBounds() const;
  gfx::Rect GetContentBounds() const;
  void SetTitle(const std::string& title);
  std::string GetTitle() const;
  void SetMenu(v8::Isolate* isolate, v8::Local<v8::Value> value);
  void RemoveMenu();
  void SetAutoHideMenuBar(bool auto_hide);
  bool IsMenuBarAutoHide() const;
  void SetMenuBarVisibility(bool visible);
  bool IsMenuBarVisible() const;

  // The menu shown; its model is what the window points to.
  v8::Global<v8::Object> menu_;
  std::unique_ptr<NativeWindow> window_;
  // Keeps the JavaScript object while the native window lives.
  v8::Global<v8::Object> self_;
  base::WeakPtrFactory<BaseWindow> weak_factory_{this};
};

}  // namespace api
}  // namespace kestrune

#endif  // SHELL_BROWSER_API_KESTRUNE_API_BASE_WINDOW_H_
