// Pointer lock of a page: the request of a frame, the delegate's answer,
// the page view's grab and the ways the lock ends.
#include <utility>

#include "content/browser/renderer_host/page_view.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/browser/web_contents_delegate.h"

namespace content {

namespace {

int32_t ToInt(blink::PointerLockResult result) {
  return static_cast<int32_t>(result);
}

}  // namespace

void WebContentsImpl::RequestPointerLock(
    RenderFrameHostImpl* frame,
    bool user_gesture,
    base::OnceCallback<void(int32_t)> done) {
  using Result = blink::PointerLockResult;
  if (!delegate_ || being_destroyed_) {
    std::move(done).Run(ToInt(Result::kUnsupported));
    return;
  }
  // One request at a time, and none while the page has the lock (it
  // moves its lock between elements by itself).
  if (pending_pointer_lock_ || HasMouseLock()) {
    std::move(done).Run(ToInt(Result::kAlreadyLocked));
    return;
  }
  // The renderer's word for the user's activation is checked against the
  // browser's own: a renderer is not to be believed.
  user_gesture = user_gesture && HasRecentUserActivation();
  if (!user_gesture && !pointer_unlocked_by_page_) {
    std::move(done).Run(ToInt(Result::kRequiresUserGesture));
    return;
  }
  pending_pointer_lock_ = std::move(done);
  pointer_lock_frame_ = frame->GetGlobalId();
  delegate_->RequestToLockMouse(this, user_gesture, pointer_unlocked_by_page_);
}

void WebContentsImpl::GotResponseToLockMouseRequest(
    blink::PointerLockResult result) {
  if (!pending_pointer_lock_) return;
  auto done = std::move(pending_pointer_lock_);
  if (result == blink::PointerLockResult::kSuccess) {
    // The frame must still be there, and the window able to grab.
    if (being_destroyed_ || !RenderFrameHost::FromID(pointer_lock_frame_) ||
        !page_view_ || !page_view_->LockPointer())
      result = blink::PointerLockResult::kUnsupported;
  }
  std::move(done).Run(ToInt(result));
}

bool WebContentsImpl::HasMouseLock() {
  return page_view_ && page_view_->pointer_locked();
}

void WebContentsImpl::UnlockMouse() {
  if (!HasMouseLock()) return;
  page_view_->UnlockPointer();
  PointerLockEnded(false);
}

void WebContentsImpl::ExitPointerLockFromPage(RenderFrameHostImpl* frame) {
  if (!HasMouseLock()) return;
  page_view_->UnlockPointer();
  PointerLockEnded(true);
}

void WebContentsImpl::PointerLockEnded(bool by_page) {
  pointer_unlocked_by_page_ = by_page;
  // Sub-frames live in their main frame's renderer, which keeps the lock.
  if (auto* frame = static_cast<RenderFrameHostImpl*>(GetPrimaryMainFrame()))
    frame->PointerLockLost(by_page);
  if (delegate_ && !being_destroyed_) delegate_->LostMouseLock();
}

}  // namespace content
