#ifndef CONTENT_PUBLIC_BROWSER_MEDIA_STREAM_REQUEST_H_
#define CONTENT_PUBLIC_BROWSER_MEDIA_STREAM_REQUEST_H_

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
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_MEDIA_STREAM_REQUEST_H_
