// What a frame's renderer tells of its page beyond its pixels: full
// screen, its cursor and its preferred size. None
// of it is trusted beyond its types and bounds.
#include <algorithm>
#include <memory>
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
constexpr int kMaxPageExtent = 1 << 20;

}  // namespace

void RenderFrameHostImpl::FullscreenExited() {
  if (frame_.is_bound() && render_frame_live_) frame_->FullscreenExited();
}

void RenderFrameHostImpl::PointerLockLost(bool by_page) {
  if (frame_.is_bound() && render_frame_live_) frame_->PointerLockLost(by_page);
}

void RenderFrameHostImpl::RequestPointerLock(
    bool user_gesture,
    RequestPointerLockCallback callback) {
  WebContentsImpl* contents = web_contents();
  if (!contents) {
    std::move(callback).Run(
        static_cast<int32_t>(blink::PointerLockResult::kUnsupported));
    return;
  }
  contents->RequestPointerLock(this, user_gesture, std::move(callback));
}

void RenderFrameHostImpl::ExitPointerLock() {
  if (WebContentsImpl* contents = web_contents())
    contents->ExitPointerLockFromPage(this);
}

void RenderFrameHostImpl::RequestMediaStream(
    mojom::MediaStreamRequestParamsPtr params,
    RequestMediaStreamCallback callback) {
  using blink::mojom::MediaStreamType;
  auto answer_none = [&](blink::mojom::MediaStreamRequestResult result) {
    std::move(callback).Run(static_cast<int32_t>(result), {});
  };
  // The sources a page can ask for: devices, the older desktop and tab
  // forms, and display capture. Anything else no renderer sends.
  auto audio_ok = [](int32_t t) {
    return t == 0 || t == 1 || t == 3 || t == 6 || t == 8;
  };
  auto video_ok = [](int32_t t) {
    return t == 0 || t == 2 || t == 4 || t == 5 || t == 7;
  };
  constexpr size_t kMaxDeviceId = 4096;
  if (!params || !audio_ok(params->audio_type) ||
      !video_ok(params->video_type) ||
      (params->audio_type == 0 && params->video_type == 0) ||
      params->audio_device_id.size() > kMaxDeviceId ||
      params->video_device_id.size() > kMaxDeviceId) {
    mojo::ReportBadMessage("a media request no page can make");
    return;
  }
  WebContentsImpl* contents = web_contents();
  if (!contents)
    return answer_none(blink::mojom::MediaStreamRequestResult::INVALID_STATE);
  MediaStreamRequest request;
  request.render_process_id = GetGlobalId().child_id;
  request.render_frame_id = GetRoutingID();
  request.security_origin = GetLastCommittedOrigin().GetURL();
  request.user_gesture = params->user_gesture;
  request.audio_type = static_cast<MediaStreamType>(params->audio_type);
  request.video_type = static_cast<MediaStreamType>(params->video_type);
  request.requested_audio_device_id = params->audio_device_id;
  request.requested_video_device_id = params->video_device_id;
  contents->RequestMediaStream(
      this, std::move(request),
      base::BindOnce(
          [](RequestMediaStreamCallback callback,
             const blink::mojom::StreamDevicesSet& set,
             blink::mojom::MediaStreamRequestResult result,
             std::unique_ptr<MediaStreamUI> ui) {
            std::vector<mojom::MediaDeviceEntryPtr> devices;
            if (result == blink::mojom::MediaStreamRequestResult::OK &&
                !set.stream_devices.empty()) {
              const blink::mojom::StreamDevices& chosen = set.stream_devices[0];
              for (const auto* device : {&chosen.audio_device,
                                         &chosen.video_device}) {
                if (!device->has_value()) continue;
                auto entry = std::make_unique<mojom::MediaDeviceEntry>();
                entry->type = static_cast<int32_t>((*device)->type);
                entry->id = (*device)->id;
                entry->name = (*device)->name;
                devices.push_back(std::move(entry));
              }
            }
            std::move(callback).Run(static_cast<int32_t>(result),
                                    std::move(devices));
          },
          std::move(callback)));
}

void RenderFrameHostImpl::EnumerateMediaDevices(
    EnumerateMediaDevicesCallback callback) {
  WebContentsImpl* contents = web_contents();
  if (!contents) {
    std::move(callback).Run({});
    return;
  }
  contents->EnumerateMediaDevices(
      this, base::BindOnce(
                [](EnumerateMediaDevicesCallback callback,
                   std::vector<blink::mojom::MediaStreamDevice> devices) {
                  std::vector<mojom::MediaDeviceEntryPtr> out;
                  for (const auto& device : devices) {
                    auto entry = std::make_unique<mojom::MediaDeviceEntry>();
                    entry->type = static_cast<int32_t>(device.type);
                    entry->id = device.id;
                    entry->name = device.name;
                    out.push_back(std::move(entry));
                  }
                  std::move(callback).Run(std::move(out));
                },
                std::move(callback)));
}

void RenderFrameHostImpl::RequestWindowRect(int32_t kind, int32_t x,
                                            int32_t y) {
  if (kind < 0 || kind > 3) {
    mojo::ReportBadMessage("a window request no page can make");
    return;
  }
  // Only a main frame moves its window.
  if (GetParent()) return;
  if (WebContentsImpl* contents = web_contents())
    contents->RequestWindowRect(this, kind, x, y);
}

void RenderFrameHostImpl::EnablePreferredSizeMode() {
  if (frame_.is_bound() && render_frame_live_)
    frame_->EnablePreferredSizeMode();
}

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
  if (cursor.type == WebCursor::kCustom) {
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
    if (image.is_null()) return;
    for (int y = 0; y < custom->height; ++y) {
      std::memcpy(image.pixels() + static_cast<size_t>(y) * image.row_bytes(),
                  custom->pixels.data() + static_cast<size_t>(y) * custom->width * 4,
                  static_cast<size_t>(custom->width) * 4);
    }
    cairo_surface_mark_dirty(image.surface());
    cursor.image = std::move(image);
    cursor.image_scale = custom->scale;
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
