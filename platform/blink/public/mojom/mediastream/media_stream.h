#ifndef BLINK_PUBLIC_MOJOM_MEDIASTREAM_MEDIA_STREAM_H_
#define BLINK_PUBLIC_MOJOM_MEDIASTREAM_MEDIA_STREAM_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "url/origin.h"

namespace blink::mojom {

// The source a media stream captures from.
enum class MediaStreamType {
  NO_SERVICE = 0,
  DEVICE_AUDIO_CAPTURE = 1,
  DEVICE_VIDEO_CAPTURE = 2,
  GUM_TAB_AUDIO_CAPTURE = 3,
  GUM_TAB_VIDEO_CAPTURE = 4,
  GUM_DESKTOP_VIDEO_CAPTURE = 5,
  GUM_DESKTOP_AUDIO_CAPTURE = 6,
  DISPLAY_VIDEO_CAPTURE = 7,
  DISPLAY_AUDIO_CAPTURE = 8,
  DISPLAY_VIDEO_CAPTURE_THIS_TAB = 9,
  DISPLAY_VIDEO_CAPTURE_SET = 10,
};

// How a media request ended (the engine's numbers).
enum class MediaStreamRequestResult {
  OK = 0,
  PERMISSION_DENIED = 1,
  PERMISSION_DISMISSED = 2,
  INVALID_STATE = 3,
  NO_HARDWARE = 4,
  INVALID_SECURITY_ORIGIN = 5,
  TAB_CAPTURE_FAILURE = 6,
  SCREEN_CAPTURE_FAILURE = 7,
  CAPTURE_FAILURE = 8,
  CONSTRAINT_NOT_SATISFIED = 9,
  TRACK_START_FAILURE_AUDIO = 10,
  TRACK_START_FAILURE_VIDEO = 11,
  NOT_SUPPORTED = 12,
  FAILED_DUE_TO_SHUTDOWN = 13,
  KILL_SWITCH_ON = 14,
  SYSTEM_PERMISSION_DENIED = 15,
  DEVICE_IN_USE = 16,
};

enum class DisplayCaptureSurfaceType { MONITOR = 0, WINDOW = 1, BROWSER = 2 };
enum class CursorCaptureType { NEVER = 0, ALWAYS = 1, MOTION = 2 };

// What a page may learn of the surface it captures.
struct CaptureHandle {
  url::Origin origin;
  std::u16string capture_handle;
};

struct DisplayMediaInformation {
  DisplayCaptureSurfaceType display_surface =
      DisplayCaptureSurfaceType::MONITOR;
  bool logical_surface = true;
  CursorCaptureType cursor = CursorCaptureType::NEVER;
  std::optional<CaptureHandle> capture_handle;
};

// One capture source as the page is given it.
struct MediaStreamDevice {
  MediaStreamDevice() = default;
  MediaStreamDevice(MediaStreamType type, std::string id, std::string name)
      : type(type), id(std::move(id)), name(std::move(name)) {}

  MediaStreamType type = MediaStreamType::NO_SERVICE;
  std::string id;
  std::string name;
  std::optional<DisplayMediaInformation> display_media_info;
};

using MediaStreamDevices = std::vector<MediaStreamDevice>;

// The sources of one stream: at most one audio and one video device.
struct StreamDevices {
  std::optional<MediaStreamDevice> audio_device;
  std::optional<MediaStreamDevice> video_device;
};

struct StreamDevicesSet {
  std::vector<StreamDevices> stream_devices;
};

}  // namespace blink::mojom

#endif  // BLINK_PUBLIC_MOJOM_MEDIASTREAM_MEDIA_STREAM_H_
