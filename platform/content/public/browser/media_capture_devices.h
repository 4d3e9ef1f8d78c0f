#ifndef CONTENT_PUBLIC_BROWSER_MEDIA_CAPTURE_DEVICES_H_
#define CONTENT_PUBLIC_BROWSER_MEDIA_CAPTURE_DEVICES_H_

#include <string_view>

#include "base/files/file_path.h"
#include "blink/public/mojom/mediastream/media_stream.h"

namespace content {

// The machine's cameras and microphones, as the kernel lists them: video
// capture nodes of video4linux (their first node per device) and the PCM
// devices of ALSA that can capture. Read again on every question, so a
// device plugged in later is seen. UI thread only.
class MediaCaptureDevices {
 public:
  static MediaCaptureDevices* GetInstance();

  blink::mojom::MediaStreamDevices GetAudioCaptureDevices();
  blink::mojom::MediaStreamDevices GetVideoCaptureDevices();

  // The lists read from a sysfs class directory of video4linux and the
  // text of ALSA's PCM list ("00-00: name : name : playback 1 : capture 1").
  static blink::mojom::MediaStreamDevices ReadVideoDevices(
      const base::FilePath& video4linux_class_dir,
      const base::FilePath& dev_dir);
  static blink::mojom::MediaStreamDevices ParseAlsaPcmList(
      std::string_view pcm_list);
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_MEDIA_CAPTURE_DEVICES_H_
