// What a frame's renderer tells of its page beyond its pixels: full
// screen, its cursor and its preferred size. None
// of it is trusted beyond its types and bounds.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/common/web_cursor.h"
#include "content/browser/renderer_host/frame_tree_node.h"
#include "content/public/browser/web_contents_delegate.h"
#include "mojo/public/cpp/bindings/message.h"

namespace content {

namespace {

// No cursor image is larger (as browsers show them); no page is larger.
constexpr int kMaxCursorSize = 128;
// Both sides of the bound are a power of two, 1,048,576 pixels.
constexpr int kMaxPageExtent = 1 << 20;

}  // namespace

// The remote has to be bound and the renderer alive before a call is made. Otherwise the news is
// dropped, and nothing here keeps it for a later renderer.
void RenderFrameHostImpl::FullscreenExited() {
  if (frame_.is_bound() && render_frame_live_) frame_->FullscreenExited();
}

void RenderFrameHostImpl::EnablePreferredSizeMode() {
  if (frame_.is_bound() && render_frame_live_)
    frame_->EnablePreferredSizeMode();
}

// The callback goes one of two ways: it is answered with false here when the frame has no page, or
// it is handed on to the page, which then owns the answer.
void RenderFrameHostImpl::EnterFullscreen(EnterFullscreenCallback callback) {
  WebContentsImpl* contents = web_contents();
  if (!contents) {
    std::move(callback).Run(false);
    return;
  }
  contents->EnterFullscreen(this, std::move(callback));
}

void RenderFrameHostImpl::ExitFullscreen() {
  if (WebContentsImpl* contents = web_contents())
    contents->ExitFullscreenFromPage();
}

void RenderFrameHostImpl::SetCursor(int32_t type,
                                    mojom::CustomCursorPtr custom) {
  WebContentsImpl* contents = web_contents();
  if (!contents) return;
  WebCursor cursor;
  // Types the platform has no name for read as the arrow.
  cursor.type = type >= -1 && type <= WebCursor::kMaxType ? type : 0;
  // Type and image have to agree: a custom cursor must bring an image, and the other types must
  // not.
  if (cursor.type == WebCursor::kCustom) {
    // The sides are bounded before they are multiplied, so the largest buffer is 128 * 128 * 4 =
    // 65536 bytes. The length must match exactly: 32 by 32 needs 4096 bytes, since the copy below
    // reads that many. The finite test is needed for NaN, which is neither <= 0 nor > 10 and would
    // pass the other two.
    if (!custom || custom->width <= 0 || custom->height <= 0 ||
        custom->width > kMaxCursorSize || custom->height > kMaxCursorSize ||
        custom->pixels.size() !=
            static_cast<size_t>(custom->width) * custom->height * 4 ||
        !std::isfinite(custom->scale) || custom->scale <= 0 ||
        custom->scale > 10) {
      mojo::ReportBadMessage("a cursor image no page can draw");
      return;
    }
    gfx::ImageSkiaRep image =
        gfx::ImageSkiaRep::CreateARGB32(custom->width, custom->height, 1);
    // Failing to get a surface is not the renderer's doing, so it is not reported and the cursor
    // stays as it was.
    if (image.is_null()) return;
    // Rows are copied one by one because the surface may pad its rows: row_bytes() can be more
    // than width * 4, while the renderer's rows are packed.
    for (int y = 0; y < custom->height; ++y) {
      std::memcpy(image.pixels() + static_cast<size_t>(y) * image.row_bytes(),
                  custom->pixels.data() + static_cast<size_t>(y) * custom->width * 4,
                  static_cast<size_t>(custom->width) * 4);
    }
    // Cairo has to be told of pixels written behind its back, or it may draw from stale copies.
    cairo_surface_mark_dirty(image.surface());
    cursor.image = std::move(image);
    cursor.image_scale = custom->scale;
    // A hotspot outside the image moves to its nearest edge: x = 40 in a 32 pixel wide image
    // becomes 31. The width and height are at least 1 here, so the clamp's range is never empty.
    cursor.hotspot = gfx::Point(std::clamp(custom->hotspot_x, 0, custom->width - 1),
                                std::clamp(custom->hotspot_y, 0, custom->height - 1));
  } else if (custom) {
    mojo::ReportBadMessage("a cursor image for a cursor that has none");
    return;
  }
  contents->CursorChanged(this, cursor);
}

void RenderFrameHostImpl::PreferredSizeChanged(int32_t width, int32_t height) {
  constexpr int32_t kLimit = 1 << 20;
  // Zero and the limit itself are accepted. A frame with a parent is refused whatever its numbers.
  if (frame_tree_node_->parent() || width < 0 || height < 0 || width > kLimit ||
      height > kLimit) {
    mojo::ReportBadMessage("a preferred size no main frame reports");
    return;
  }
  WebContentsImpl* contents = web_contents();
  if (!contents) return;
  contents->PreferredSizeChanged(this, gfx::Size(width, height));
  // A webview's autosize follows its guest's preferred size.
  if (contents->GetPrimaryMainFrame() == this && contents->GetDelegate())
    contents->GetDelegate()->UpdatePreferredSize(contents, width, height);
}

}  // namespace content
