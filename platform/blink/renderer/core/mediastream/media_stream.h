#ifndef BLINK_RENDERER_CORE_MEDIASTREAM_MEDIA_STREAM_H_
#define BLINK_RENDERER_CORE_MEDIASTREAM_MEDIA_STREAM_H_

// navigator.mediaDevices and the streams it gives. The browser decides
// (the application's permission and display-media handlers) and names
// the devices; the page gets a stream with a track per device. No
// samples flow: there is no capture pipeline in this engine, so a track
// carries its device, its state and its events, and nothing plays it.

#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/events/event_target.h"

namespace blink {

class LocalDOMWindow;

class MediaDevices final : public EventTarget {
 public:
  static MediaDevices* From(LocalDOMWindow& window);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

 private:
  MediaDevices() = default;
  ~MediaDevices() override = default;
};

class MediaStreamTrack final : public EventTarget {
 public:
  static scoped_refptr<MediaStreamTrack> Create(std::string kind,
                                                std::string label);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  const std::string& kind() const { return kind_; }
  const std::string& id() const { return id_; }
  const std::string& label() const { return label_; }
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool muted() const { return false; }
  const char* readyState() const { return ended_ ? "ended" : "live"; }
  bool ended() const { return ended_; }
  // Ends the track (no "ended" event: the page asked for it).
  void stop() { ended_ = true; }

 private:
  MediaStreamTrack(std::string kind, std::string label);
  ~MediaStreamTrack() override = default;
  std::string kind_;
  std::string id_;
  std::string label_;
  bool enabled_ = true;
  bool ended_ = false;
};

class MediaStream final : public EventTarget {
 public:
  static scoped_refptr<MediaStream> Create(
      std::vector<scoped_refptr<MediaStreamTrack>> tracks);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  const std::string& id() const { return id_; }
  // Live while one of its tracks is.
  bool active() const;
  const std::vector<scoped_refptr<MediaStreamTrack>>& tracks() const {
    return tracks_;
  }

 private:
  explicit MediaStream(std::vector<scoped_refptr<MediaStreamTrack>> tracks);
  ~MediaStream() override = default;
  std::string id_;
  std::vector<scoped_refptr<MediaStreamTrack>> tracks_;
};

class MediaDeviceInfo final : public ScriptWrappable {
 public:
  static scoped_refptr<MediaDeviceInfo> Create(std::string device_id,
                                               std::string kind,
                                               std::string label,
                                               std::string group_id);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  const std::string& deviceId() const { return device_id_; }
  const std::string& kind() const { return kind_; }
  const std::string& label() const { return label_; }
  const std::string& groupId() const { return group_id_; }

 private:
  MediaDeviceInfo(std::string device_id, std::string kind, std::string label,
                  std::string group_id)
      : device_id_(std::move(device_id)),
        kind_(std::move(kind)),
        label_(std::move(label)),
        group_id_(std::move(group_id)) {}
  ~MediaDeviceInfo() override = default;
  std::string device_id_;
  std::string kind_;
  std::string label_;
  std::string group_id_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_MEDIASTREAM_MEDIA_STREAM_H_
