#ifndef SHELL_BROWSER_API_KESTRUNE_API_BROWSER_VIEW_H_
#define SHELL_BROWSER_API_KESTRUNE_API_BROWSER_VIEW_H_

#include <memory>

#include "base/memory/weak_ptr.h"
#include "content/public/browser/web_contents_observer.h"
#include "gin/handle.h"
#include "gin/wrappable.h"
#include "shell/browser/native_window.h"
#include "ui/gfx/geometry/rect.h"
#include "v8.h"

namespace gin {
class Arguments;
}

namespace kestrune {

class NativeBrowserView;

namespace api {

class BaseWindow;
class WebContents;

// A second page laid over a window's content ("BrowserView"): attached to
// at most one window at a time, with its own bounds, resize rules and
// background. The object lives while its page does, whoever else holds it;
// a page that closes leaves an object whose webContents is null.
class BrowserView : public gin::Wrappable<BrowserView>,
                    public content::WebContentsObserver,
                    public DragRegionSource {
 public:
  static gin::WrapperInfo kWrapperInfo;

  // The constructor; `new` is optional.
  static v8::Local<v8::Function> GetConstructor(v8::Isolate* isolate,
                                                v8::Local<v8::Context> context);

  BrowserView(const BrowserView&) = delete;
  BrowserView& operator=(const BrowserView&) = delete;

  // The window it is attached to; null when none (or it closed).
  BaseWindow* owner_window() const { return owner_window_.get(); }
  void SetOwnerWindow(BaseWindow* window);

  NativeBrowserView* view() const { return view_.get(); }
  gfx::Rect GetBounds() const;
  void SetBounds(const gfx::Rect& bounds);

  // gin::Wrappable:
  const char* GetTypeName() override;

  // DragRegionSource:
  int HitTestDragRegion(const gfx::Point& point) override;

 private:
  static void New(const v8::FunctionCallbackInfo<v8::Value>& info);
  static void FillObjectTemplate(v8::Isolate* isolate,
                                 v8::Local<v8::ObjectTemplate> prototype);

  BrowserView(v8::Isolate* isolate, v8::Local<v8::Object> web_preferences);
  ~BrowserView() override;

  // Takes the self reference once the wrapper exists.
  void Pin(v8::Isolate* isolate, v8::Local<v8::Object> wrapper);

  // content::WebContentsObserver:
  void WebContentsDestroyed() override;

  // The script methods.
  void SetAutoResize(gin::Arguments* args);
  v8::Local<v8::Value> GetBoundsForScript(v8::Isolate* isolate) const;
  void SetBackgroundColor(const std::string& color);
  v8::Local<v8::Value> GetWebContents(v8::Isolate* isolate) const;

  v8::Global<v8::Object> self_;
  v8::Global<v8::Value> page_handle_;
  // Null once the page is gone.
  WebContents* page_ = nullptr;
  std::unique_ptr<NativeBrowserView> view_;
  base::WeakPtr<BaseWindow> owner_window_;
};

}  // namespace api
}  // namespace kestrune

#endif  // SHELL_BROWSER_API_KESTRUNE_API_BROWSER_VIEW_H_
