#ifndef SHELL_BROWSER_API_KESTRUNE_API_WEB_CONTENTS_VIEW_H_
#define SHELL_BROWSER_API_KESTRUNE_API_WEB_CONTENTS_VIEW_H_

#include <memory>

#include "content/public/browser/web_contents_observer.h"
#include "gin/handle.h"
#include "shell/browser/api/kestrune_api_view.h"
#include "shell/browser/native_window.h"
#include "v8.h"

namespace kestrune::api {

class WebContents;

// A View showing one page ("WebContentsView"): its toolkit view is the
// page's own, which the page keeps. The view and its page go together: the
// view destroys the page when it goes first; a page that goes first leaves
// a view whose webContents is null.
class WebContentsView : public View,
                        public content::WebContentsObserver,
                        public DragRegionSource {
 public:
  // `new WebContentsView(webPreferences)`.
  static void New(gin_helper::Arguments* args);

  static void BuildPrototype(v8::Isolate* isolate,
                             v8::Local<v8::FunctionTemplate> templ);
  static v8::Local<v8::FunctionTemplate> GetConstructor(v8::Isolate* isolate);

  // Constructs one from script, as `new WebContentsView(web_preferences)`;
  // null when the constructor threw (the exception is left pending).
  static WebContentsView* Create(v8::Isolate* isolate,
                                 v8::Local<v8::Object> web_preferences);

  WebContentsView(const WebContentsView&) = delete;
  WebContentsView& operator=(const WebContentsView&) = delete;
  ~WebContentsView() override;

  // The page's script object; empty once the page is gone.
  v8::Local<v8::Value> GetWebContents(v8::Isolate* isolate) const;
  // The page; null once it is gone.
  content::WebContents* page() const { return web_contents(); }
  WebContents* page_object() const { return page_; }
  // Destroys the page (its window closing, for one).
  void DestroyPage();

  // DragRegionSource:
  int HitTestDragRegion(const gfx::Point& point) override;
  // View: the page with its docked DevTools.
  views::View* GetViewForWindow() override;

 private:
  WebContentsView(v8::Isolate* isolate, gin::Handle<WebContents> page);

  // content::WebContentsObserver:
  void WebContentsDestroyed() override;

  v8::Local<v8::Value> GetWebContentsFromScript(v8::Isolate* isolate) const;

  v8::Global<v8::Value> page_handle_;
  // Null once the page is gone.
  WebContents* page_ = nullptr;
};

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_KESTRUNE_API_WEB_CONTENTS_VIEW_H_
