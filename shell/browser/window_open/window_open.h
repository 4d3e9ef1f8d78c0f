#ifndef SHELL_BROWSER_WINDOW_OPEN_WINDOW_OPEN_H_
#define SHELL_BROWSER_WINDOW_OPEN_WINDOW_OPEN_H_

#include <memory>
#include <string>

#include "base/memory/scoped_refptr.h"
#include "base/supports_user_data.h"
#include "content/public/browser/web_contents_delegate.h"
#include "content/public/common/referrer.h"
#include "services/network/public/cpp/resource_request_body.h"
#include "url/gurl.h"
#include "v8.h"

namespace content {
class RenderFrameHost;
class WebContents;
}  // namespace content

namespace kestrune {

namespace api {
class WebContents;
}

// Pages that open pages: the browser's road of window.open and of links
// and forms with a target of their own, from the engine's questions to the
// script events of the opener's `webContents` ("-will-add-new-contents",
// "-add-new-contents", "-new-window"). Whoever shows pages that may open
// windows (windows, views, webview guests) forwards the engine's delegate
// calls of its opener here; the script side (guest-window-manager) makes
// the windows.
namespace window_open {

// How a page opened a page: user data on the new page's engine contents.
class ChildWindowOpenInfo : public base::SupportsUserData::Data {
 public:
  static ChildWindowOpenInfo* From(content::WebContents* contents);
  static ChildWindowOpenInfo* GetOrCreate(content::WebContents* contents);

  GURL target_url;
  std::string frame_name;
  content::Referrer referrer;
  std::string raw_features;
  scoped_refptr<network::ResourceRequestBody> body;
};

// "default", "foreground-tab", "background-tab", "new-window",
// "save-to-disk" or "other".
std::string DispositionName(content::WindowOpenDisposition disposition);

// The preferences the next page `opener` opens gets (any script value;
// consumed by that page).
void SetNextChildWebPreferences(content::WebContents* opener,
                                v8::Isolate* isolate,
                                v8::Local<v8::Value> preferences);

// The engine's delegate questions of an opener page.
// Asks the opener's script (-will-add-new-contents); true: no window.
bool IsWebContentsCreationOverridden(api::WebContents* opener,
                                     const content::NewWindowParams& params);
// The new page exists: its record and the preferences the script chose.
void WebContentsCreated(api::WebContents* opener,
                        const content::NewWindowParams& params,
                        content::WebContents* new_contents);
// The one function that turns a new page into a script object and hands it
// to the opener's script (-add-new-contents), which shows it in a window;
// `was_blocked` when the script refused it (the page then goes).
void AddNewContents(api::WebContents* opener,
                    std::unique_ptr<content::WebContents> new_contents,
                    content::WindowOpenDisposition disposition,
                    const gfx::Rect& initial_bounds,
                    bool user_gesture,
                    bool* was_blocked);
// For openers without web preferences: the opener's script hears the
// request (-new-window) and may open a window itself; the engine makes
// none.
void OnCreateWindow(content::WebContents* opener,
                    const GURL& target_url,
                    const content::Referrer& referrer,
                    const std::string& frame_name,
                    content::WindowOpenDisposition disposition,
                    const std::string& raw_features,
                    const scoped_refptr<network::ResourceRequestBody>& body);

// A URL the page asks for elsewhere: the opener's script hears it
// ("-new-window") and opens a window of its own for it; in the page's own
// place ("default") it loads there.
content::WebContents* OpenURLFromTab(api::WebContents* source,
                                     const content::OpenURLParams& params);

// The browser client's answer to the engine's CanCreateWindow.
bool CanCreateWindow(content::RenderFrameHost* opener,
                     const GURL& target_url,
                     const content::Referrer& referrer,
                     const std::string& frame_name,
                     content::WindowOpenDisposition disposition,
                     const std::string& raw_features,
                     const scoped_refptr<network::ResourceRequestBody>& body,
                     bool* no_javascript_access);

}  // namespace window_open
}  // namespace kestrune

#endif  // SHELL_BROWSER_WINDOW_OPEN_WINDOW_OPEN_H_
