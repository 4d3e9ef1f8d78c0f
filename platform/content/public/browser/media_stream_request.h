#ifndef CONTENT_PUBLIC_BROWSER_MEDIA_STREAM_REQUEST_H_
#define CONTENT_PUBLIC_BROWSER_MEDIA_STREAM_REQUEST_H_

#include <memory>
#include <string>

#include "base/functional/callback.h"
#include "blink/public/mojom/mediastream/media_stream.h"
#include "url/gurl.h"

namespace content {

// A page's request for camera, microphone or screen capture.
struct MediaStreamRequest {
  int render_process_id = 0;
  int render_frame_id = 0;
  GURL security_origin;
  bool user_gesture = false;
  blink::mojom::MediaStreamType audio_type =
      blink::mojom::MediaStreamType::NO_SERVICE;
  blink::mojom::MediaStreamType video_type =
      blink::mojom::MediaStreamType::NO_SERVICE;
  // The devices the page named (empty for the default one).
  std::string requested_audio_device_id;
  std::string requested_video_device_id;
};

// What shows the user that capture is running; the engine keeps it for the
// stream's lifetime.
class MediaStreamUI {
 public:
  virtual ~MediaStreamUI() = default;
};

// The answer to a media request: the chosen devices (none on failure), the
// result, and the capture UI, if any.
using MediaResponseCallback =
    base::OnceCallback<void(const blink::mojom::StreamDevicesSet& devices,
                            blink::mojom::MediaStreamRequestResult result,
                            std::unique_ptr<MediaStreamUI> ui)>;

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_MEDIA_STREAM_REQUEST_H_
