/*
 * Builds the script-facing objects of media capture. MediaDevices::From makes one object per
 * window on first use and hands it to the window, while the Create functions return a reference to
 * a new object. A stream shares its tracks by reference and works out its active state from them
 * at each call.
 */
#include "blink/renderer/core/mediastream/media_stream.h"

#include <utility>

#include "base/uuid.h"
#include "blink/renderer/core/frame/local_dom_window.h"

namespace blink {

namespace {
// Its address serves as the attachment key; the value is not read.
const char kMediaDevicesKey = 0;
}  // namespace

MediaDevices* MediaDevices::From(LocalDOMWindow& window) {
  // The cast holds because this file-local key is used for a MediaDevices alone.
  if (auto* existing =
          static_cast<MediaDevices*>(window.GetAttachment(&kMediaDevicesKey)))
    return existing;
  scoped_refptr<MediaDevices> devices(new MediaDevices());
  // Taken before the move below empties `devices`; afterwards the window's reference keeps the
  // object alive.
  MediaDevices* raw = devices.get();
  window.SetAttachment(&kMediaDevicesKey, std::move(devices), nullptr);
  return raw;
}

MediaStreamTrack::MediaStreamTrack(std::string kind, std::string label)
    : kind_(std::move(kind)),
      id_(base::Uuid::GenerateRandomV4().AsLowercaseString()),
      label_(std::move(label)) {}

// static
scoped_refptr<MediaStreamTrack> MediaStreamTrack::Create(std::string kind,
                                                         std::string label) {
  return scoped_refptr<MediaStreamTrack>(
      new MediaStreamTrack(std::move(kind), std::move(label)));
}

MediaStream::MediaStream(std::vector<scoped_refptr<MediaStreamTrack>> tracks)
    : id_(base::Uuid::GenerateRandomV4().AsLowercaseString()),
      tracks_(std::move(tracks)) {}

// static
scoped_refptr<MediaStream> MediaStream::Create(
    std::vector<scoped_refptr<MediaStreamTrack>> tracks) {
  return scoped_refptr<MediaStream>(new MediaStream(std::move(tracks)));
}

bool MediaStream::active() const {
  for (const auto& track : tracks_)
    if (!track->ended()) return true;
  // Also the answer for a stream without tracks.
  return false;
}

// static
scoped_refptr<MediaDeviceInfo> MediaDeviceInfo::Create(std::string device_id,
                                                       std::string kind,
                                                       std::string label,
                                                       std::string group_id) {
  return scoped_refptr<MediaDeviceInfo>(
      new MediaDeviceInfo(std::move(device_id), std::move(kind),
                          std::move(label), std::move(group_id)));
}

}  // namespace blink
