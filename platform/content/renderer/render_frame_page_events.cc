// What the page tells the browser of itself beyond its pixels: full
// screen, the areas that drag a frameless window, the cursor under the
// pointer and the size the document would like.
#include <utility>

#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/public/common/input/pointer_lock_result.h"
#include "blink/renderer/core/fullscreen/fullscreen.h"
#include "blink/renderer/core/pointer_lock/pointer_lock.h"
#include "content/public/renderer/render_frame_observer.h"
#include "content/renderer/render_frame_impl.h"

namespace content {

void RenderFrameImpl::EnterFullscreen(
    base::OnceCallback<void(bool granted)> done) {
  if (!frame_host_.is_bound()) {
    std::move(done).Run(false);
    return;
  }
  frame_host_->EnterFullscreen(std::move(done));
}

void RenderFrameImpl::ExitFullscreen() {
  if (frame_host_.is_bound()) frame_host_->ExitFullscreen();
}

void RenderFrameImpl::FullscreenExited() {
  if (local_frame_) blink::Fullscreen::DidExitFullscreen(*local_frame_);
}

void RenderFrameImpl::RequestPointerLock(
    bool user_gesture,
    base::OnceCallback<void(int32_t)> done) {
  if (!frame_host_.is_bound()) {
    std::move(done).Run(
        static_cast<int32_t>(blink::PointerLockResult::kUnsupported));
    return;
  }
  frame_host_->RequestPointerLock(user_gesture, std::move(done));
}

void RenderFrameImpl::ExitPointerLock() {
  if (frame_host_.is_bound()) frame_host_->ExitPointerLock();
}

void RenderFrameImpl::PointerLockLost(bool by_page) {
  if (local_frame_) blink::PointerLock::DidLose(*local_frame_, by_page);
}

namespace {

std::vector<blink::FrameClient::MediaDevice> FromEntries(
    std::vector<mojom::MediaDeviceEntryPtr> entries) {
  std::vector<blink::FrameClient::MediaDevice> out;
  for (auto& entry : entries) {
    if (!entry) continue;
    out.push_back({entry->type, std::move(entry->id), std::move(entry->name)});
  }
  return out;
}

}  // namespace

void RenderFrameImpl::RequestMediaStream(
    const MediaRequest& request,
    base::OnceCallback<void(int, std::vector<MediaDevice>)> done) {
  if (!frame_host_.is_bound()) {
    std::move(done).Run(12, {});
    return;
  }
  auto params = std::make_unique<mojom::MediaStreamRequestParams>();
  params->audio_type = request.audio_type;
  params->video_type = request.video_type;
  params->audio_device_id = request.audio_device_id;
  params->video_device_id = request.video_device_id;
  params->user_gesture = request.user_gesture;
  frame_host_->RequestMediaStream(
      std::move(params),
      base::BindOnce(
          [](base::OnceCallback<void(int, std::vector<MediaDevice>)> done,
             int32_t result, std::vector<mojom::MediaDeviceEntryPtr> devices) {
            std::move(done).Run(result, FromEntries(std::move(devices)));
          },
          std::move(done)));
}

void RenderFrameImpl::EnumerateMediaDevices(
    base::OnceCallback<void(std::vector<MediaDevice>)> done) {
  if (!frame_host_.is_bound()) {
    std::move(done).Run({});
    return;
  }
  frame_host_->EnumerateMediaDevices(base::BindOnce(
      [](base::OnceCallback<void(std::vector<MediaDevice>)> done,
         std::vector<mojom::MediaDeviceEntryPtr> devices) {
        std::move(done).Run(FromEntries(std::move(devices)));
      },
      std::move(done)));
}

void RenderFrameImpl::SetPageFocus(bool focused) {
  if (parent_ || !local_frame_ || page_focused_ == focused) return;
  page_focused_ = focused;
  // The window of the focused frame hears it; the page's frames all share
  // the one focus, so it is the main frame's window unless an iframe holds
  // it.
  blink::LocalFrame* frame = local_frame_.get();
  for (;;) {
    blink::Document* document = frame->GetDocument();
    blink::Element* focused_element =
        document ? document->FocusedElement() : nullptr;
    if (!focused_element || !focused_element->HasTagName("iframe")) break;
    blink::LocalFrame* child =
        static_cast<blink::HTMLIFrameElement*>(focused_element)->content_frame();
    if (!child || child->IsDetached()) break;
    frame = child;
  }
  if (blink::LocalDOMWindow* window = frame->DomWindow()) {
    scoped_refptr<blink::Event> event =
        blink::Event::Create(focused ? "focus" : "blur", blink::EventInit());
    event->SetTrusted(true);
    window->DispatchEvent(*event);
  }
}

void RenderFrameImpl::InnerPageFocused() {
  if (!local_frame_ || local_frame_->IsDetached()) return;
  if (blink::HTMLIFrameElement* owner = local_frame_->Owner()) {
    // The element need not be focusable by script: its page is.
    if (owner->isConnected()) owner->GetDocument().SetFocusedElement(owner);
  }
}

void RenderFrameImpl::RequestWindowRect(int kind, int x, int y) {
  if (!parent_ && frame_host_.is_bound())
    frame_host_->RequestWindowRect(kind, x, y);
}

void RenderFrameImpl::EnablePreferredSizeMode() {
  preferred_size_mode_ = true;
  // Told again even if the size stayed what it was.
  shape_preferred_size_.reset();
  shape_layout_count_ = 0;
  ReportPageShape();
}

void RenderFrameImpl::ReportPageShape() {
  if (!local_frame_ || !frame_host_.is_bound()) return;
  blink::LocalFrameView* view = local_frame_->View();
  const void* document = local_frame_->GetDocument();
  if (!view || !document) return;
  if (document != shape_document_) {
    // A new document says everything anew.
    shape_document_ = document;
    shape_layout_count_ = 0;
    shape_regions_.reset();
    shape_preferred_size_.reset();
  }
  blink::PageCursor cursor = blink::CursorUnderPointer(*local_frame_);
  if (cursor != shape_cursor_) {
    mojom::CustomCursorPtr custom;
    if (!cursor.pixels.empty()) {
      custom = std::make_unique<mojom::CustomCursor>();
      custom->width = cursor.width;
      custom->height = cursor.height;
      custom->scale = 1;
      custom->hotspot_x = cursor.hotspot_x;
      custom->hotspot_y = cursor.hotspot_y;
      custom->pixels = cursor.pixels;
    }
    frame_host_->SetCursor(cursor.type, std::move(custom));
    shape_cursor_ = std::move(cursor);
  }
  // The rest only moves with layout.
  if (view->layout_count() == shape_layout_count_) return;
  shape_layout_count_ = view->layout_count();
  std::vector<blink::AppRegion> regions =
      blink::CollectAppRegions(*local_frame_);
  if (regions != shape_regions_) {
    shape_regions_ = std::move(regions);
    for (RenderFrameObserver& observer : observers_)
      observer.DraggableRegionsChanged();
  }
  if (preferred_size_mode_) {
    int width = 0, height = 0;
    blink::PreferredSize(*local_frame_, &width, &height);
    if (shape_preferred_size_ != std::make_pair(width, height)) {
      shape_preferred_size_ = std::make_pair(width, height);
      frame_host_->PreferredSizeChanged(width, height);
    }
  }
}

}  // namespace content
