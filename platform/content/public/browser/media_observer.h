/*
 * Lets an implementer follow capture from two sides: changes to the device lists, and the progress
 * of single requests and streams. Every notification is pure virtual and returns nothing, so an
 * observer handles them all but cannot veto or alter a request through them.
 */
#ifndef CONTENT_PUBLIC_BROWSER_MEDIA_OBSERVER_H_
#define CONTENT_PUBLIC_BROWSER_MEDIA_OBSERVER_H_

#include "blink/public/mojom/mediastream/media_stream.h"

namespace content {

// Told about capture devices and the state of media requests.
class MediaObserver {
 public:
  // Values count up from 0 to 6 in this order, so inserting one renumbers those after it.
  enum MediaRequestState {
    MEDIA_REQUEST_STATE_NOT_REQUESTED,
    MEDIA_REQUEST_STATE_REQUESTED,
    MEDIA_REQUEST_STATE_PENDING_APPROVAL,
    MEDIA_REQUEST_STATE_OPENING,
    MEDIA_REQUEST_STATE_DONE,
    MEDIA_REQUEST_STATE_CLOSING,
    MEDIA_REQUEST_STATE_ERROR,
  };

  virtual ~MediaObserver() = default;
  // Carries no list; the observer has to ask for the devices again.
  virtual void OnAudioCaptureDevicesChanged() = 0;
  virtual void OnVideoCaptureDevicesChanged() = 0;
  virtual void OnMediaRequestStateChanged(int render_process_id,
                                          int render_frame_id,
                                          int page_request_id,
                                          const GURL& security_origin,
                                          blink::mojom::MediaStreamType type,
                                          MediaRequestState state) = 0;
  // Has no page_request_id, so it identifies a frame but not a request.
  virtual void OnCreatingAudioStream(int render_process_id,
                                     int render_frame_id) = 0;
  virtual void OnSetCapturingLinkSecured(int render_process_id,
                                         int render_frame_id,
                                         int page_request_id,
                                         blink::mojom::MediaStreamType type,
                                         bool is_secure) = 0;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_MEDIA_OBSERVER_H_
