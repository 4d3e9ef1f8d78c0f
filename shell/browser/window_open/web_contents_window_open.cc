// The WebContents object's part in window opening: the engine's delegate
// calls of an opener page, forwarded to shell/browser/window_open.
#include "content/public/browser/render_frame_host.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/window_open/window_open.h"

namespace kestrune::api {

// True keeps the engine from making the page. The opener frame is not passed on; the event goes
// out on this page's object.
bool WebContents::IsWebContentsCreationOverridden(
    content::RenderFrameHost* opener,
    const content::NewWindowParams& params) {
  return window_open::IsWebContentsCreationOverridden(this, params);
}

void WebContents::WebContentsCreatedWithFullParams(
    content::RenderFrameHost* opener,
    const content::NewWindowParams& params,
    content::WebContents* new_contents) {
  window_open::WebContentsCreated(this, params, new_contents);
}

// Ownership of the new page moves on with the call. `target_url` is not forwarded: the callee
// takes the URL from the record that WebContentsCreatedWithFullParams had filled for the page.
void WebContents::AddNewContents(
    content::WebContents* source,
    std::unique_ptr<content::WebContents> new_contents,
    const GURL& target_url,
    content::WindowOpenDisposition disposition,
    const gfx::Rect& initial_bounds,
    bool user_gesture,
    bool* was_blocked) {
  window_open::AddNewContents(this, std::move(new_contents), disposition,
                              initial_bounds, user_gesture, was_blocked);
}

content::WebContents* WebContents::OpenURLFromTab(
    content::WebContents* source,
    const content::OpenURLParams& params) {
  return window_open::OpenURLFromTab(this, params);
}

// A request for some other page than this object's own is ignored.
void WebContents::ActivateContents(content::WebContents* contents) {
  if (web_contents() == contents) Focus();
}

// Null when this object no longer has a page, or when the page has no opener.
content::RenderFrameHost* WebContents::Opener() {
  return web_contents() ? web_contents()->GetOpener() : nullptr;
}

void WebContents::SetNextChildWebPreferences(v8::Isolate* isolate,
                                             v8::Local<v8::Value> preferences) {
  // The value is kept on the page, so with the page gone the call does nothing.
  window_open::SetNextChildWebPreferences(web_contents(), isolate, preferences);
}

}  // namespace kestrune::api
