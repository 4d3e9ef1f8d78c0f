#ifndef SHELL_BROWSER_WEB_VIEW_GUEST_DELEGATE_H_
#define SHELL_BROWSER_WEB_VIEW_GUEST_DELEGATE_H_

#include "base/memory/weak_ptr.h"
#include "content/public/browser/web_contents_observer.h"
#include "shell/browser/web_contents_zoom_controller.h"

namespace content {
class WebContents;
}

namespace kestrune {

namespace api {
class WebContents;
}

// What a webview guest's WebContents object (kind webview) has of its
// embedder: attachment into the embedder's frame and zoom that follows the
// embedder's. Owned by the guest's object. UI thread only.
class WebViewGuestDelegate : public content::WebContentsObserver,
                             public WebContentsZoomController::Observer {
 public:
  WebViewGuestDelegate(content::WebContents* embedder,
                       api::WebContents* api_web_contents);
  WebViewGuestDelegate(const WebViewGuestDelegate&) = delete;
  WebViewGuestDelegate& operator=(const WebViewGuestDelegate&) = delete;
  ~WebViewGuestDelegate() override;

  // Shows the guest in the embedder's sub-frame `frame_routing_id` (of the
  // embedder's main frame's process) and follows the embedder's zoom.
  // False, with nothing attached, when the embedder has no such sub-frame.
  bool AttachToIframe(content::WebContents* embedder, int frame_routing_id);
  // The guest is going: it stops following the embedder.
  void WillDestroy();
  // The guest leaves its embedder's page and goes.
  void DetachAndDestroy();

  // The embedder; null once it went.
  content::WebContents* GetOwnerWebContents() const { return web_contents(); }

  // WebContentsZoomController::Observer:
  void OnZoomControllerDestroyed(
      WebContentsZoomController* zoom_controller) override;
  void OnZoomChanged(
      const WebContentsZoomController::ZoomChangedEventData& data) override;

 private:
  // content::WebContentsObserver (of the embedder): the guest goes with
  // its element's frame and with its embedder, as a frame's document would.
  void FrameDeleted(int frame_tree_node_id) override;
  void WebContentsDestroyed() override;
  void ResetZoomController();
  // Destroys the guest's object from a task of its own (never inside the
  // embedder's callbacks).
  void DestroyGuestSoon();

  api::WebContents* const api_web_contents_;
  WebContentsZoomController* embedder_zoom_controller_ = nullptr;
  // The embedder's frame the guest is shown at, -1 before attachment.
  int attached_frame_tree_node_id_ = -1;
  base::WeakPtrFactory<WebViewGuestDelegate> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_WEB_VIEW_GUEST_DELEGATE_H_
