#ifndef SHELL_BROWSER_API_KESTRUNE_API_BASE_WINDOW_H_
#define SHELL_BROWSER_API_KESTRUNE_API_BASE_WINDOW_H_

#include <memory>

#include "shell/common/gin_helper/trackable_object.h"
#include "v8.h"

namespace kestrune {

class NativeWindow;

namespace api {

// The JavaScript window class: one tracked wrapper that owns exactly one
// NativeWindow and leaves its id on it, so that code holding only the
// NativeWindow finds the JavaScript object again. So far it is made from
// native code only; construction from JavaScript, the window's events and
// its methods come with the window module.
class BaseWindow : public gin_helper::TrackableObject<BaseWindow> {
 public:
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

  // Records the id on the window before binding `wrapper`.
  void InitWithWrapper(v8::Isolate* isolate,
                       v8::Local<v8::Object> wrapper) override;

 private:
  std::unique_ptr<NativeWindow> window_;
};

}  // namespace api
}  // namespace kestrune

#endif  // SHELL_BROWSER_API_KESTRUNE_API_BASE_WINDOW_H_
