// What the page tells the browser of itself beyond its pixels: full
// screen, the areas that drag a frameless window, the cursor under the
// pointer and the size the document would like.
#include <utility>

#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/fullscreen/fullscreen.h"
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
