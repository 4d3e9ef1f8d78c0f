/*
 * Ties a guest page to the iframe of the embedder that shows it. Attaching registers this object
 * with the embedder's zoom controller, and from then on OnZoomChanged copies the embedder's level
 * to the guest and makes it the guest's default factor for later navigations. When the iframe or
 * the embedder goes away, the guest is destroyed from a posted task. ResetZoomController undoes
 * the zoom link and is shared by all the ways it can end.
 */
#include "shell/browser/web_view_guest_delegate.h"

#include <cmath>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/single_thread_task_runner.h"

#include "content/public/browser/host_zoom_map.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/browser/web_contents.h"
#include "shell/browser/api/kestrune_api_web_contents.h"

namespace kestrune {

namespace {

constexpr double kZoomEpsilon = 0.001;

}  // namespace

WebViewGuestDelegate::WebViewGuestDelegate(content::WebContents* embedder,
                                           api::WebContents* api_web_contents)
    : content::WebContentsObserver(embedder),
      api_web_contents_(api_web_contents) {}

WebViewGuestDelegate::~WebViewGuestDelegate() {
  ResetZoomController();
}

bool WebViewGuestDelegate::AttachToIframe(content::WebContents* embedder,
                                          int frame_routing_id) {
  content::WebContents* guest = api_web_contents_->web_contents();
  content::RenderFrameHost* main_frame =
      embedder ? embedder->GetPrimaryMainFrame() : nullptr;
  if (!guest || !main_frame)
    return false;
  Observe(embedder);
  // Only a frame of the embedder's own page: the engine refuses any other.
  content::RenderFrameHost* frame = content::RenderFrameHost::FromID(
      main_frame->GetProcess()->GetID(), frame_routing_id);
  if (!frame || !embedder->AttachInnerWebContents(guest, frame))
    return false;
  // Kept so that FrameDeleted can tell this iframe from the embedder's other frames.
  attached_frame_tree_node_id_ = frame->GetFrameTreeNodeId();

  // A repeated attach must first leave the former embedder's controller, since only one pointer is
  // kept to unregister with.
  ResetZoomController();
  embedder_zoom_controller_ = WebContentsZoomController::GetOrCreate(embedder);
  embedder_zoom_controller_->AddObserver(this);
  // Lets the guest take over a temporary level of the embedder when it navigates.
  WebContentsZoomController::GetOrCreate(guest)->SetEmbedderZoomController(
      embedder_zoom_controller_);
  return true;
}

void WebViewGuestDelegate::WillDestroy() {
  ResetZoomController();
}

void WebViewGuestDelegate::OnZoomControllerDestroyed(
    WebContentsZoomController* zoom_controller) {
  if (zoom_controller == embedder_zoom_controller_)
    ResetZoomController();
}

void WebViewGuestDelegate::OnZoomChanged(
    const WebContentsZoomController::ZoomChangedEventData& data) {
  content::WebContents* guest = api_web_contents_->web_contents();
  if (!guest || data.web_contents != web_contents())
    return;
  WebContentsZoomController* zoom = WebContentsZoomController::GetOrCreate(guest);
  if (data.temporary) {
    zoom->SetTemporaryZoomLevel(data.new_zoom_level);
  } else {
    // A guest already within 0.001 of the level is left alone, and its default factor stays as it
    // was too.
    if (std::abs(zoom->GetZoomLevel() - data.new_zoom_level) < kZoomEpsilon)
      return;
    zoom->SetZoomLevel(data.new_zoom_level);
  }
  // Reached for temporary levels as well. A level of 1.0 gives a factor of 1.2, which the guest
  // applies on its next navigation unless the new host has a level of its own.
  zoom->SetDefaultZoomFactor(
      content::HostZoomMap::ZoomLevelToZoomFactor(data.new_zoom_level));
}

void WebViewGuestDelegate::DetachAndDestroy() {
  if (content::WebContents* guest = api_web_contents_->web_contents())
    guest->DetachFromOuterWebContents();
  DestroyGuestSoon();
}

void WebViewGuestDelegate::FrameDeleted(int frame_tree_node_id) {
  if (frame_tree_node_id == attached_frame_tree_node_id_)
    DestroyGuestSoon();
}

void WebViewGuestDelegate::WebContentsDestroyed() {
  ResetZoomController();
  Observe(nullptr);
  DestroyGuestSoon();
}

void WebViewGuestDelegate::DestroyGuestSoon() {
  // Cleared first, so a later FrameDeleted for the same iframe posts no second task.
  attached_frame_tree_node_id_ = -1;
  // Posted so that the guest is not destroyed inside the observer callback that led here. It may
  // be gone by the time the task runs, hence the weak pointer.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](base::WeakPtr<api::WebContents> guest) {
                       if (guest)
                         guest->Destroy();
                     },
                     api_web_contents_->GetWeakPtr()));
}

void WebViewGuestDelegate::ResetZoomController() {
  // Makes repeated calls harmless: the destructor, WillDestroy and both destruction callbacks may
  // each get here. Past this point api_web_contents_ must still be alive.
  if (!embedder_zoom_controller_)
    return;
  embedder_zoom_controller_->RemoveObserver(this);
  embedder_zoom_controller_ = nullptr;
  // The guest's controller holds a plain pointer to the embedder's, which must not outlive its
  // target.
  if (content::WebContents* guest = api_web_contents_->web_contents())
    WebContentsZoomController::GetOrCreate(guest)->SetEmbedderZoomController(
        nullptr);
}

}  // namespace kestrune
