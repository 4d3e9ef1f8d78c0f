#include "shell/browser/kestrune_navigation_throttle.h"

#include "content/public/browser/navigation_handle.h"
#include "shell/browser/api/kestrune_api_web_contents.h"

namespace kestrune {

namespace {

api::WebContents* ApiContentsOf(content::NavigationHandle* handle) {
  content::WebContents* contents = handle->GetWebContents();
  return contents ? api::WebContents::From(contents) : nullptr;
}

}  // namespace

KestruneNavigationThrottle::KestruneNavigationThrottle(
    content::NavigationHandle* handle)
    : content::NavigationThrottle(handle) {}

KestruneNavigationThrottle::~KestruneNavigationThrottle() = default;

content::NavigationThrottle::ThrottleAction
KestruneNavigationThrottle::WillStartRequest() {
  content::NavigationHandle* handle = navigation_handle();
  api::WebContents* contents = ApiContentsOf(handle);
  // Only what a page asked for; the application knows its own loads. (No
  // page here is a built-in web UI, so no transition of one counts.)
  if (!contents || !handle->IsRendererInitiated())
    return PROCEED;
  const bool main_frame = handle->IsInMainFrame();
  base::WeakPtr<KestruneNavigationThrottle> self = weak_factory_.GetWeakPtr();
  if (contents->EmitNavigationEvent("will-frame-navigate", handle))
    return CANCEL;
  // Gone with its navigation: neither may be touched any more.
  if (!self)
    return CANCEL;
  if (main_frame && contents->EmitNavigationEvent("will-navigate", handle))
    return CANCEL;
  return PROCEED;
}

content::NavigationThrottle::ThrottleAction
KestruneNavigationThrottle::WillRedirectRequest() {
  api::WebContents* contents = ApiContentsOf(navigation_handle());
  if (contents &&
      contents->EmitNavigationEvent("will-redirect", navigation_handle()))
    return CANCEL;
  return PROCEED;
}

const char* KestruneNavigationThrottle::GetNameForLogging() {
  return "KestruneNavigationThrottle";
}

}  // namespace kestrune
