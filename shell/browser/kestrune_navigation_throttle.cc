#include "shell/browser/kestrune_navigation_throttle.h"

#include "content/public/browser/navigation_handle.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/extensions/extension_url_loader_factory.h"
#include "url/origin.h"

namespace kestrune {

namespace {

api::WebContents* ApiContentsOf(content::NavigationHandle* handle) {
  content::WebContents* contents = handle->GetWebContents();
  return contents ? api::WebContents::From(contents) : nullptr;
}

// A page takes a frame to an extension's page only where the extension
// lets it (the frame's loader serves sub-frames of web pages the same way;
// a page's own navigations of its window ask here). The application's own
// loads go anywhere.
bool RefusedExtensionNavigation(content::NavigationHandle* handle) {
  if (!handle->IsRendererInitiated() || !handle->GetWebContents()) return false;
  std::optional<content::GlobalRenderFrameHostId> id =
      handle->GetInitiatorFrameId();
  content::RenderFrameHost* initiator =
      id ? content::RenderFrameHost::FromID(*id) : nullptr;
  // An initiator gone meanwhile is no origin that a resource is offered to.
  const url::Origin origin =
      initiator ? initiator->GetLastCommittedOrigin() : url::Origin();
  return !MayNavigateToExtensionResource(
      handle->GetWebContents()->GetBrowserContext(), origin, handle->GetURL());
}

}  // namespace

KestruneNavigationThrottle::KestruneNavigationThrottle(
    content::NavigationHandle* handle)
    : content::NavigationThrottle(handle) {}

KestruneNavigationThrottle::~KestruneNavigationThrottle() = default;

content::NavigationThrottle::ThrottleAction
KestruneNavigationThrottle::WillStartRequest() {
  content::NavigationHandle* handle = navigation_handle();
  if (RefusedExtensionNavigation(handle)) return CANCEL;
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
  if (RefusedExtensionNavigation(navigation_handle())) return CANCEL;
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
