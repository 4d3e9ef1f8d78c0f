#ifndef SHELL_BROWSER_API_KESTRUNE_API_WEB_CONTENTS_H_
#define SHELL_BROWSER_API_KESTRUNE_API_WEB_CONTENTS_H_

#include "content/public/browser/web_contents_observer.h"
#include "gin/handle.h"
#include "gin/wrappable.h"
#include "v8.h"

namespace content {
class WebContents;
}

namespace kestrune::api {

// The script object of one page ("WebContents"). It goes away with its
// page: once the page is destroyed the script object no longer unwraps. So
// far it is only the identity that converters hand out; the page's script
// methods come with the web contents module.
class WebContents : public gin::Wrappable<WebContents>,
                    public content::WebContentsObserver {
 public:
  static gin::WrapperInfo kWrapperInfo;

  WebContents(const WebContents&) = delete;
  WebContents& operator=(const WebContents&) = delete;

  // The object attached to `web_contents`, or null.
  static WebContents* From(content::WebContents* web_contents);
  // The object of `web_contents`, made and attached when there is none yet;
  // empty for null.
  static gin::Handle<WebContents> FromOrCreate(
      v8::Isolate* isolate,
      content::WebContents* web_contents);

  // gin::Wrappable:
  const char* GetTypeName() override;

  // content::WebContentsObserver:
  void WebContentsDestroyed() override;

 private:
  explicit WebContents(content::WebContents* web_contents);
  ~WebContents() override;
};

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_KESTRUNE_API_WEB_CONTENTS_H_
