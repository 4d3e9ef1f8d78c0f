#ifndef SHELL_BROWSER_API_VIEW_PAGE_H_
#define SHELL_BROWSER_API_VIEW_PAGE_H_

#include <memory>

#include "gin/handle.h"
#include "v8.h"

namespace content {
class WebContents;
}

namespace kestrune::api {

class WebContents;

// The page a view of a window shows (a WebContentsView's, a BrowserView's):
// made from a webPreferences object, owned by the view that made it, with
// the page's script object.
struct ViewPage {
  ViewPage();
  ViewPage(ViewPage&&);
  ViewPage& operator=(ViewPage&&);
  ~ViewPage();

  std::unique_ptr<content::WebContents> contents;
  gin::Handle<WebContents> object;
};

// A new page with the preferences of `web_preferences`.
ViewPage CreateViewPage(v8::Isolate* isolate,
                        v8::Local<v8::Object> web_preferences);

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_VIEW_PAGE_H_
