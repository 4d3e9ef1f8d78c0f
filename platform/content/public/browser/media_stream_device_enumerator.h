#ifndef CONTENT_PUBLIC_BROWSER_MEDIA_STREAM_DEVICE_ENUMERATOR_H_
#define CONTENT_PUBLIC_BROWSER_MEDIA_STREAM_DEVICE_ENUMERATOR_H_

#include <optional>
#include <string>

#include "blink/public/mojom/mediastream/media_stream.h"

namespace content {

class BrowserContext;

// Where the media-stream devices controller finds the devices of a
// request.
class MediaStreamDeviceEnumerator {
 public:
  virtual ~MediaStreamDeviceEnumerator() = default;

  virtual blink::mojom::MediaStreamDevices GetAudioCaptureDevices() = 0;
  virtual blink::mojom::MediaStreamDevices GetVideoCaptureDevices() = 0;
  // The devices used when a request names none.
  virtual void GetDefaultDevicesForBrowserContext(
      BrowserContext* context,
      bool audio,
      bool video,
      blink::mojom::StreamDevices* devices) = 0;
  // The device with that id, if it exists.
  virtual std::optional<blink::mojom::MediaStreamDevice>
  GetRequestedAudioDevice(const std::string& id) = 0;
  virtual std::optional<blink::mojom::MediaStreamDevice>
  GetRequestedVideoDevice(const std::string& id) = 0;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_MEDIA_STREAM_DEVICE_ENUMERATOR_H_
