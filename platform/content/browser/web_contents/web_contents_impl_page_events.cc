// Full screen, the cursor, the preferred size and committed entries of a
// page, between its frames and its delegate and observers.
#include <utility>

#include "base/time/time.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/browser/web_contents_delegate.h"
#include "content/public/browser/web_contents_observer.h"

namespace content {

namespace {

// As long as the renderer lets a click or key press count.
constexpr base::TimeDelta kUserActivationLifetime = base::Seconds(5);

}  // namespace

void WebContentsImpl::NotifyUserActivation() {
  last_user_activation_ = base::TimeTicks::Now();
}

bool WebContentsImpl::HasRecentUserActivation() const {
  return !last_user_activation_.is_null() &&
         base::TimeTicks::Now() - last_user_activation_ <=
             kUserActivationLifetime;
}

void WebContentsImpl::EnterFullscreen(
    RenderFrameHostImpl* frame,
    base::OnceCallback<void(bool granted)> done) {
  // The renderer checks for the user's activation too, but a renderer is
  // not to be believed: without the user's input to this page the request
  // is refused here.
  if (!delegate_ || being_destroyed_ || !HasRecentUserActivation()) {
    std::move(done).Run(false);
    return;
  }
  delegate_->EnterFullscreenModeForTab(frame, std::move(done));
}

void WebContentsImpl::ExitFullscreenFromPage() {
  if (delegate_ && !being_destroyed_) delegate_->ExitFullscreenModeForTab(this);
}

void WebContentsImpl::ExitFullscreen() {
  // Sub-frames live in their main frame's renderer, which tells them.
  if (auto* frame = static_cast<RenderFrameHostImpl*>(GetPrimaryMainFrame()))
    frame->FullscreenExited();
}

void WebContentsImpl::CursorChanged(RenderFrameHostImpl* frame,
                                    const WebCursor& cursor) {
  if (frame != GetPrimaryMainFrame()) return;
  for (WebContentsObserver& observer : observers_)
    observer.DidChangeCursor(cursor);
}

void WebContentsImpl::EnablePreferredSizeMode() {
  if (auto* frame = static_cast<RenderFrameHostImpl*>(GetPrimaryMainFrame()))
    frame->EnablePreferredSizeMode();
}

void WebContentsImpl::PreferredSizeChanged(RenderFrameHostImpl* frame,
                                           const gfx::Size& size) {
  if (frame != GetPrimaryMainFrame()) return;
  for (WebContentsObserver& observer : observers_)
    observer.PreferredSizeChanged(size);
}

void WebContentsImpl::NavigationEntryCommitted(
    const LoadCommittedDetails& details) {
  for (WebContentsObserver& observer : observers_)
    observer.NavigationEntryCommitted(details);
}

}  // namespace content
