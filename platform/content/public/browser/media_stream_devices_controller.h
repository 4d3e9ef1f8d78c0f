#ifndef CONTENT_PUBLIC_BROWSER_MEDIA_STREAM_DEVICES_CONTROLLER_H_
#define CONTENT_PUBLIC_BROWSER_MEDIA_STREAM_DEVICES_CONTROLLER_H_

#include "content/public/browser/media_stream_request.h"

namespace content {

class MediaStreamDeviceEnumerator;

// Chooses the camera and microphone of a request whose permission was
// granted: the requested device by id, else the default one. A requested
// kind without any device fails the whole request with NO_HARDWARE (a page
// asking for both gets both or nothing), a requested id that names no
// device with CONSTRAINT_NOT_SATISFIED. Answers before returning.
void RequestMediaStreamDevices(const MediaStreamRequest& request,
                               MediaStreamDeviceEnumerator* enumerator,
                               MediaResponseCallback callback);

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_MEDIA_STREAM_DEVICES_CONTROLLER_H_
