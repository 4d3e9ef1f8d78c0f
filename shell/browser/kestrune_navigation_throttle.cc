#include "shell/browser/kestrune_navigation_throttle.h"

#include "content/public/browser/navigation_handle.h"
#include "shell/browser/api/kestrune_api_web_contents.h"

namespace kestrune {

KestruneNavigationThrottle::KestruneNavigationThrottle(
    content::NavigationHandle* handle)
    : content::NavigationThrottle(handle) {}

KestruneNavigationThrottle::~KestruneNavigationThrottle() = default;

content::NavigationThrottle::ThrottleAction
KestruneNavigationThrottle::WillStartRequest() {
  content::NavigationHandle* handle = navigation_handle();
  content::WebContents* contents = handle->GetWebContents();
  if (!contents)
    return PROCEED;
  api::WebContents* api_contents = api::WebContents::From(contents);
  // Only the page's own navigations are the page's to be stopped; the
  // script's loadURL is the script's own wish.
  if (!api_contents || !handle->IsRendererInitiated())
    return PROCEED;
  if (api_contents->EmitNavigationEvent("will-frame-navigate", handle))
    return CANCEL;
  // The handler may have closed the page.
  api_contents = api::WebContents::From(contents);
  if (handle->IsInMainFrame() && api_contents &&
      api_contents->EmitNavigationEvent("will-navigate", handle)) {
    return CANCEL;
  }
  return PROCEED;
}

content::NavigationThrottle::ThrottleAction
KestruneNavigationThrottle::WillRedirectRequest() {
  content::NavigationHandle* handle = navigation_handle();
  content::WebContents* contents = handle->GetWebContents();
  api::WebContents* api_contents =
      contents ? api::WebContents::From(contents) : nullptr;
  if (api_contents && api_contents->EmitNavigationEvent("will-redirect", handle))
    return CANCEL;
  return PROCEED;
}

const char* KestruneNavigationThrottle::GetNameForLogging() {
  return "KestruneNavigationThrottle";
}

}  // namespace kestrune
