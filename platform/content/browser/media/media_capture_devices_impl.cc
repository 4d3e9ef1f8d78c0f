/*
 * Finds the machine's microphones and cameras from Linux's /proc and /sys files, and answers media
 * requests by choosing among an enumerator's devices. Finding is split into a part that fixes the
 * system paths and a part that parses what it is given, so the parsing also works on other text
 * and directories. A request picks the named device or the default for each wanted kind and
 * reports once through its callback. The rest turns the id of a tab capture into text and back.
 */
#include "content/public/browser/media_capture_devices.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/files/file_util.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"
#include "content/public/browser/media_stream_device_enumerator.h"
#include "content/public/browser/media_stream_devices_controller.h"
#include "content/public/browser/web_contents_media_capture_id.h"

namespace content {

namespace {

using blink::mojom::MediaStreamDevice;
using blink::mojom::MediaStreamDevices;
using blink::mojom::MediaStreamRequestResult;
using blink::mojom::MediaStreamType;

std::string Trimmed(std::string_view text) {
  return std::string(base::TrimWhitespaceASCII(text, base::TRIM_ALL));
}

constexpr std::string_view kCaptureIdPrefix = "web-contents-media-stream://";
constexpr std::string_view kNoLocalEcho = "?disable_local_echo";

}  // namespace

MediaCaptureDevices* MediaCaptureDevices::GetInstance() {
  static MediaCaptureDevices instance;
  return &instance;
}

MediaStreamDevices MediaCaptureDevices::GetAudioCaptureDevices() {
  std::string list;
  // If the list cannot be read, as on a machine without ALSA, there are simply no devices.
  if (!base::ReadFileToStringWithMaxSize(base::FilePath("/proc/asound/pcm"),
                                         &list, 1 << 20)) {
    return {};
  }
  return ParseAlsaPcmList(list);
}

MediaStreamDevices MediaCaptureDevices::GetVideoCaptureDevices() {
  return ReadVideoDevices(base::FilePath("/sys/class/video4linux"),
                          base::FilePath("/dev"));
}

// Takes the cameras from the entries of class_dir and builds their paths under dev_dir, which is
// not itself read.
MediaStreamDevices MediaCaptureDevices::ReadVideoDevices(
    const base::FilePath& class_dir,
    const base::FilePath& dev_dir) {
  struct Node {
    int number;
    std::string name;
  };
  std::vector<Node> nodes;
  std::error_code error;
  // With the error code a missing directory gives an empty range instead of an exception.
  for (const auto& entry :
       std::filesystem::directory_iterator(class_dir.value(), error)) {
    const std::string node = entry.path().filename().string();
    int number = 0;
    // "video10" gives 10; entries such as "vbi0", or "video" with no number, are passed over.
    if (!node.starts_with("video") ||
        !base::StringToInt(std::string_view(node).substr(5), &number)) {
      continue;
    }
    const base::FilePath dir(entry.path().string());
    // A camera has more nodes (metadata, for one); only its first captures.
    std::string index;
    // A node without a readable index file is kept; only one that states an index other than 0 is
    // dropped.
    if (base::ReadFileToStringWithMaxSize(dir.Append("index"), &index, 64) &&
        Trimmed(index) != "0") {
      continue;
    }
    std::string name;
    // The result is not checked: a name that could not be read stays empty, and the node's own
    // name is shown instead.
    base::ReadFileToStringWithMaxSize(dir.Append("name"), &name, 256);
    name = Trimmed(name);
    nodes.push_back({number, name.empty() ? node : name});
  }
  // Directory order is unspecified. Sorting by number puts video2 before video10, which sorting by
  // text would not.
  std::sort(nodes.begin(), nodes.end(),
            [](const Node& a, const Node& b) { return a.number < b.number; });
  MediaStreamDevices devices;
  for (const Node& node : nodes) {
    devices.emplace_back(
        MediaStreamType::DEVICE_VIDEO_CAPTURE,
        dev_dir.Append("video" + base::NumberToString(node.number)).value(),
        node.name);
  }
  return devices;
}

// Reads one device per line and skips lines that do not fit. "01-00: USB Audio : USB Mic : capture
// 1" gives the id "hw:1,0" and the name "USB Mic".
MediaStreamDevices MediaCaptureDevices::ParseAlsaPcmList(
    std::string_view list) {
  MediaStreamDevices devices;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find('\n', start);
    // The last line may lack its newline.
    if (end == std::string_view::npos) end = list.size();
    std::string_view line = list.substr(start, end - start);
    // Moved on before any of the skips below, so that each of them still advances the loop.
    start = end + 1;
    // "CC-DD: id : name : playback N : capture N"
    const size_t colon = line.find(':');
    // A cheap first filter; the word could still be part of a device's name, so the fields are
    // checked again below.
    if (colon == std::string_view::npos || line.find("capture") ==
                                               std::string_view::npos) {
      continue;
    }
    std::string_view numbers = line.substr(0, colon);
    const size_t dash = numbers.find('-');
    int card = 0;
    int device = 0;
    // The numbers are padded with zeros, so "00-03" reads as card 0, device 3.
    if (dash == std::string_view::npos ||
        !base::StringToInt(numbers.substr(0, dash), &card) ||
        !base::StringToInt(numbers.substr(dash + 1), &device)) {
      continue;
    }
    std::vector<std::string> fields;
    std::string_view rest = line.substr(colon + 1);
    size_t field_start = 0;
    // The <= lets an empty last field be collected too; field_start then becomes size + 1 and the
    // loop ends.
    while (field_start <= rest.size()) {
      size_t sep = rest.find(':', field_start);
      if (sep == std::string_view::npos) sep = rest.size();
      fields.push_back(Trimmed(rest.substr(field_start, sep - field_start)));
      field_start = sep + 1;
    }
    // Playback-only devices have no field that begins with this word.
    const bool captures = std::any_of(
        fields.begin(), fields.end(),
        [](const std::string& f) { return f.starts_with("capture"); });
    if (!captures) continue;
    // The second field is preferred as the name, the first one used when the second is missing or
    // empty.
    std::string name = fields.size() > 1 && !fields[1].empty() ? fields[1]
                       : !fields.empty()                      ? fields[0]
                                                              : "";
    devices.emplace_back(MediaStreamType::DEVICE_AUDIO_CAPTURE,
                         "hw:" + base::NumberToString(card) + "," +
                             base::NumberToString(device),
                         name);
  }
  return devices;
}

// Runs the callback exactly once, before returning. The request is all or nothing: if either
// wanted kind cannot be met, no device is given, even when the other was found.
void RequestMediaStreamDevices(const MediaStreamRequest& request,
                               MediaStreamDeviceEnumerator* enumerator,
                               MediaResponseCallback callback) {
  const bool audio =
      request.audio_type == MediaStreamType::DEVICE_AUDIO_CAPTURE;
  const bool video =
      request.video_type == MediaStreamType::DEVICE_VIDEO_CAPTURE;
  blink::mojom::StreamDevices chosen;
  // Uses up the callback, so each use must be followed by a return.
  auto fail = [&](MediaStreamRequestResult result) {
    std::move(callback).Run(blink::mojom::StreamDevicesSet(), result, nullptr);
  };
  // Kinds other than device capture are ignored, and a request with nothing else is refused.
  if (!audio && !video) return fail(MediaStreamRequestResult::NOT_SUPPORTED);
  blink::mojom::StreamDevices defaults;
  enumerator->GetDefaultDevicesForBrowserContext(nullptr, audio, video,
                                                 &defaults);
  // The named device, else the default one.
  using Lookup = std::optional<MediaStreamDevice> (
      MediaStreamDeviceEnumerator::*)(const std::string&);
  // Shared by both kinds, with lookup naming the enumerator method to ask. No id and no default
  // means NO_HARDWARE; an id that is not found means CONSTRAINT_NOT_SATISFIED and does not fall
  // back to the default.
  auto choose = [&](const std::string& id,
                    const std::optional<MediaStreamDevice>& fallback,
                    Lookup lookup, std::optional<MediaStreamDevice>* out) {
    if (id.empty()) {
      *out = fallback;
      return out->has_value() ? MediaStreamRequestResult::OK
                              : MediaStreamRequestResult::NO_HARDWARE;
    }
    *out = (enumerator->*lookup)(id);
    return out->has_value() ? MediaStreamRequestResult::OK
                            : MediaStreamRequestResult::CONSTRAINT_NOT_SATISFIED;
  };
  if (audio) {
    MediaStreamRequestResult result = choose(
        request.requested_audio_device_id, defaults.audio_device,
        &MediaStreamDeviceEnumerator::GetRequestedAudioDevice,
        &chosen.audio_device);
    if (result != MediaStreamRequestResult::OK) return fail(result);
  }
  if (video) {
    MediaStreamRequestResult result = choose(
        request.requested_video_device_id, defaults.video_device,
        &MediaStreamDeviceEnumerator::GetRequestedVideoDevice,
        &chosen.video_device);
    if (result != MediaStreamRequestResult::OK) return fail(result);
  }
  blink::mojom::StreamDevicesSet set;
  set.stream_devices.push_back(std::move(chosen));
  std::move(callback).Run(set, MediaStreamRequestResult::OK, nullptr);
}

// Process 12 and frame 34 give the prefix followed by "12:34", plus the suffix when local echo is
// disabled. Parse() reads the same form.
std::string WebContentsMediaCaptureId::ToString() const {
  std::string text = std::string(kCaptureIdPrefix) +
                     base::NumberToString(render_process_id) + ":" +
                     base::NumberToString(main_render_frame_id);
  if (disable_local_echo) text += kNoLocalEcho;
  return text;
}

std::optional<WebContentsMediaCaptureId> WebContentsMediaCaptureId::Parse(
    std::string_view text) {
  if (!text.starts_with(kCaptureIdPrefix)) return std::nullopt;
  text.remove_prefix(kCaptureIdPrefix.size());
  WebContentsMediaCaptureId id;
  // The suffix has to go before the numbers are read, since StringToInt() rejects trailing text.
  if (text.ends_with(kNoLocalEcho)) {
    id.disable_local_echo = true;
    text.remove_suffix(kNoLocalEcho.size());
  }
  const size_t colon = text.find(':');
  // Both numbers must parse; an id filled only in part is thrown away.
  if (colon == std::string_view::npos ||
      !base::StringToInt(text.substr(0, colon), &id.render_process_id) ||
      !base::StringToInt(text.substr(colon + 1), &id.main_render_frame_id)) {
    return std::nullopt;
  }
  return id;
}

}  // namespace content
