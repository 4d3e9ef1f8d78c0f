/*
 * Answers device queries for page media requests by asking content::MediaCaptureDevices anew each
 * time, so no list is cached here. One lazily created instance serves the process; defaults are
 * taken from the front of a list and requested devices are looked up in it by id.
 */
#include "shell/browser/media/media_capture_devices_dispatcher.h"

#include "base/at_exit.h"
#include "base/functional/bind.h"
#include "content/public/browser/media_capture_devices.h"

namespace kestrune {

namespace {

MediaCaptureDevicesDispatcher* g_dispatcher = nullptr;

std::optional<blink::mojom::MediaStreamDevice> FindById(
    const blink::mojom::MediaStreamDevices& devices,
    const std::string& id) {
  for (const auto& device : devices) {
    if (device.id == id) return device;
  }
  return std::nullopt;
}

}  // namespace

MediaCaptureDevicesDispatcher* MediaCaptureDevicesDispatcher::GetInstance() {
  // The check and the assignment take no lock, so calls belong on one thread.
  if (!g_dispatcher) {
    g_dispatcher = new MediaCaptureDevicesDispatcher();
    base::AtExitManager::RegisterTask(base::BindOnce([] {
      delete g_dispatcher;
      // Cleared as well, so that no later call gets a dangling pointer.
      g_dispatcher = nullptr;
    }));
  }
  return g_dispatcher;
}

blink::mojom::MediaStreamDevices
MediaCaptureDevicesDispatcher::GetAudioCaptureDevices() {
  return content::MediaCaptureDevices::GetInstance()->GetAudioCaptureDevices();
}

blink::mojom::MediaStreamDevices
MediaCaptureDevicesDispatcher::GetVideoCaptureDevices() {
  return content::MediaCaptureDevices::GetInstance()->GetVideoCaptureDevices();
}

void MediaCaptureDevicesDispatcher::GetDefaultDevicesForBrowserContext(
    content::BrowserContext* context,
    bool audio,
    bool video,
    blink::mojom::StreamDevices* devices) {
  if (audio) {
    auto list = GetAudioCaptureDevices();
    // With no device of the kind, the caller's field is left as it was.
    if (!list.empty()) devices->audio_device = list.front();
  }
  if (video) {
    auto list = GetVideoCaptureDevices();
    if (!list.empty()) devices->video_device = list.front();
  }
}

std::optional<blink::mojom::MediaStreamDevice>
MediaCaptureDevicesDispatcher::GetRequestedAudioDevice(const std::string& id) {
  // An id that matches no listed device gives nullopt; there is no fallback to the default device.
  return FindById(GetAudioCaptureDevices(), id);
}

std::optional<blink::mojom::MediaStreamDevice>
MediaCaptureDevicesDispatcher::GetRequestedVideoDevice(const std::string& id) {
  return FindById(GetVideoCaptureDevices(), id);
}

}  // namespace kestrune
