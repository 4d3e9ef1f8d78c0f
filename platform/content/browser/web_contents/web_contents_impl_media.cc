// A page's capture requests (getUserMedia, getDisplayMedia) go to the
// delegate, which asks the application; its list of devices comes from the
// machine, with ids made for the page's origin so that two origins cannot
// tell they see the same device.
#include <utility>
#include <vector>

#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"
#include "content/browser/renderer_host/render_frame_host_impl.h"
#include "content/browser/web_contents/web_contents_impl.h"
#include "content/public/browser/content_browser_client.h"
#include "content/public/browser/media_capture_devices.h"
#include "content/public/browser/web_contents_delegate.h"
#include "crypto/random.h"
#include "crypto/sha2.h"

namespace content {

namespace {

using blink::mojom::MediaStreamType;

std::string DeviceIdFor(const std::string& salt, const url::Origin& origin,
                        const std::string& raw_id) {
  return base::ToLowerASCII(base::HexEncode(crypto::SHA256HashString(
      salt + "\n" + origin.Serialize() + "\n" + raw_id)));
}

}  // namespace

void WebContentsImpl::RequestMediaStream(RenderFrameHostImpl* frame,
                                         MediaStreamRequest request,
                                         MediaResponseCallback callback) {
  if (!delegate_ || being_destroyed_) {
    std::move(callback).Run(blink::mojom::StreamDevicesSet(),
                            blink::mojom::MediaStreamRequestResult::NOT_SUPPORTED,
                            nullptr);
    return;
  }
  // The renderer's word for the user's activation is checked against the
  // browser's own.
  request.user_gesture = request.user_gesture && HasRecentUserActivation();
  const bool display =
      request.video_type == MediaStreamType::DISPLAY_VIDEO_CAPTURE ||
      request.audio_type == MediaStreamType::DISPLAY_AUDIO_CAPTURE;
  if (display && !request.user_gesture) {
    std::move(callback).Run(blink::mojom::StreamDevicesSet(),
                            blink::mojom::MediaStreamRequestResult::INVALID_STATE,
                            nullptr);
    return;
  }
  delegate_->RequestMediaAccessPermission(this, request, std::move(callback));
}

void WebContentsImpl::EnumerateMediaDevices(
    RenderFrameHostImpl* frame,
    base::OnceCallback<void(std::vector<blink::mojom::MediaStreamDevice>)>
        callback) {
  std::vector<blink::mojom::MediaStreamDevice> devices;
  MediaCaptureDevices* machine = MediaCaptureDevices::GetInstance();
  for (auto& device : machine->GetAudioCaptureDevices())
    devices.push_back(std::move(device));
  for (auto& device : machine->GetVideoCaptureDevices())
    devices.push_back(std::move(device));
  const url::Origin origin = frame->GetLastCommittedOrigin();
  const GURL url = frame->GetLastCommittedURL();
  // Names only for a page that may capture from devices of their kind.
  const bool may_audio =
      delegate_ && delegate_->CheckMediaAccessPermission(
                       frame, url, MediaStreamType::DEVICE_AUDIO_CAPTURE);
  const bool may_video =
      delegate_ && delegate_->CheckMediaAccessPermission(
                       frame, url, MediaStreamType::DEVICE_VIDEO_CAPTURE);
  auto finish = base::BindOnce(
      [](std::vector<blink::mojom::MediaStreamDevice> devices,
         url::Origin origin, bool may_audio, bool may_video,
         base::OnceCallback<void(std::vector<blink::mojom::MediaStreamDevice>)>
             callback,
         bool allowed, const std::string& salt) {
        // Without a salt of the context's, ids last as long as this answer.
        std::string used = salt;
        if (!allowed || used.empty()) {
          std::vector<uint8_t> random(16);
          crypto::RandBytes(random.data(), random.size());
          used = base::HexEncode(random.data(), random.size());
        }
        for (auto& device : devices) {
          device.id = DeviceIdFor(used, origin, device.id);
          const bool audio =
              device.type == MediaStreamType::DEVICE_AUDIO_CAPTURE;
          if (!(audio ? may_audio : may_video)) device.name.clear();
        }
        std::move(callback).Run(std::move(devices));
      },
      std::move(devices), origin, may_audio, may_video, std::move(callback));
  if (ContentBrowserClient* client = GetBrowserClient())
    client->GetMediaDeviceIDSalt(frame, std::move(finish));
  else
    std::move(finish).Run(false, std::string());
}

}  // namespace content
