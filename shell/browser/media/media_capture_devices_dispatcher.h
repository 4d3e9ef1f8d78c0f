/*
 * Declares a singleton without state of its own behind two content interfaces. Its behaviour sits
 * in the enumerator overrides, which look the devices up at call time, while the observer
 * overrides have empty bodies. Code gets the object from GetInstance, since the constructor and
 * destructor are private.
 */
#ifndef SHELL_BROWSER_MEDIA_MEDIA_CAPTURE_DEVICES_DISPATCHER_H_
#define SHELL_BROWSER_MEDIA_MEDIA_CAPTURE_DEVICES_DISPATCHER_H_

#include "content/public/browser/media_observer.h"
#include "content/public/browser/media_stream_device_enumerator.h"

namespace kestrune {

// The browser's media observer (it ignores every notification) and the
// device enumerator of page media requests: the machine's capture devices,
// the first of each kind as the default. UI thread only.
class MediaCaptureDevicesDispatcher : public content::MediaObserver,
                                      public content::MediaStreamDeviceEnumerator {
 public:
  // Creates the object on the first call. An exit task deletes it, so callers must neither delete
  // it nor use it past that point.
  static MediaCaptureDevicesDispatcher* GetInstance();

  MediaCaptureDevicesDispatcher(const MediaCaptureDevicesDispatcher&) = delete;
  MediaCaptureDevicesDispatcher& operator=(
      const MediaCaptureDevicesDispatcher&) = delete;

  // content::MediaStreamDeviceEnumerator:
  blink::mojom::MediaStreamDevices GetAudioCaptureDevices() override;
  blink::mojom::MediaStreamDevices GetVideoCaptureDevices() override;
  // Fills only the fields asked for by `audio` and `video`, and only when such a device exists;
  // `context` does not influence the choice.
  void GetDefaultDevicesForBrowserContext(
      content::BrowserContext* context,
      bool audio,
      bool video,
      blink::mojom::StreamDevices* devices) override;
  // Compares `id` with the devices listed at the time of the call, so an id kept from earlier
  // gives nullopt once its device has left the list.
  std::optional<blink::mojom::MediaStreamDevice> GetRequestedAudioDevice(
      const std::string& id) override;
  std::optional<blink::mojom::MediaStreamDevice> GetRequestedVideoDevice(
      const std::string& id) override;

  // content::MediaObserver:
  void OnAudioCaptureDevicesChanged() override {}
  // No device list is kept here, so a change leaves nothing to refresh.
  void OnVideoCaptureDevicesChanged() override {}
  void OnMediaRequestStateChanged(int render_process_id,
                                  int render_frame_id,
                                  int page_request_id,
                                  const GURL& security_origin,
                                  blink::mojom::MediaStreamType type,
                                  MediaRequestState state) override {}
  void OnCreatingAudioStream(int render_process_id,
                             int render_frame_id) override {}
  void OnSetCapturingLinkSecured(int render_process_id,
                                 int render_frame_id,
                                 int page_request_id,
                                 blink::mojom::MediaStreamType type,
                                 bool is_secure) override {}

 private:
  MediaCaptureDevicesDispatcher() = default;
  ~MediaCaptureDevicesDispatcher() override = default;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_MEDIA_MEDIA_CAPTURE_DEVICES_DISPATCHER_H_
