/*
 * Checks the device parsers on made-up ALSA text and a temporary directory, the choice of devices
 * on a fake enumerator, and the text form of tab capture ids. No real hardware or system files are
 * needed, so the results do not depend on the machine.
 */
#include "content/public/browser/media_capture_devices.h"

#include <memory>
#include <optional>
#include <string>

#include "base/files/file_util.h"
#include "base/functional/bind.h"
#include "base/files/scoped_temp_dir.h"
#include "content/public/browser/media_stream_device_enumerator.h"
#include "content/public/browser/media_stream_devices_controller.h"
#include "content/public/browser/web_contents_media_capture_id.h"
#include "gtest/gtest.h"

namespace content {
namespace {

using blink::mojom::MediaStreamDevice;
using blink::mojom::MediaStreamDevices;
using blink::mojom::MediaStreamRequestResult;
using blink::mojom::MediaStreamType;

TEST(MediaCaptureDevicesTest, AlsaListGivesTheDevicesThatCapture) {
  // Only the first and third lines qualify: the second has no capture field, the fourth has no
  // colon, and the fifth has no numbers. The last one also ends without a newline.
  const MediaStreamDevices devices = MediaCaptureDevices::ParseAlsaPcmList(
      "00-00: ALC3246 Analog : ALC3246 Analog : playback 1 : capture 1\n"
      "00-03: HDMI 0 : HDMI 0 : playback 1\n"
      "01-00: USB Audio : USB Mic : capture 1\n"
      "garbage line\n"
      "xx-yy: Bad : Bad : capture 1");
  ASSERT_EQ(2u, devices.size());
  EXPECT_EQ(MediaStreamType::DEVICE_AUDIO_CAPTURE, devices[0].type);
  EXPECT_EQ("hw:0,0", devices[0].id);
  EXPECT_EQ("ALC3246 Analog", devices[0].name);
  // The zeros of "01-00" are gone from the id.
  EXPECT_EQ("hw:1,0", devices[1].id);
  EXPECT_EQ("USB Mic", devices[1].name);
  EXPECT_TRUE(MediaCaptureDevices::ParseAlsaPcmList("").empty());
}

TEST(MediaCaptureDevicesTest, VideoNodesAreCamerasOncePerDeviceInOrder) {
  base::ScopedTempDir dir;
  ASSERT_TRUE(dir.CreateUniqueTempDir());
  // Makes one entry as in the video class directory; a null index or label leaves that file out.
  auto node = [&](const std::string& name, const char* index,
                  const char* label) {
    base::FilePath path = dir.GetPath().Append(name);
    // A failed ASSERT inside the lambda leaves only the lambda, so the test itself runs on.
    ASSERT_TRUE(base::CreateDirectory(path));
    if (index) {
      ASSERT_TRUE(base::WriteFile(path.Append("index"), index));
    }
    if (label) {
      ASSERT_TRUE(base::WriteFile(path.Append("name"), label));
    }
  };
  // Made before video2, and first in text order as well, so only sorting by number gives the order
  // expected below.
  node("video10", "0\n", "USB Camera: HD\n");
  node("video2", "0\n", "Integrated Webcam\n");
  node("video3", "1\n", "Integrated Webcam\n");  // its metadata node
  // With neither file it still counts as a camera and is shown under its node name.
  node("video7", nullptr, nullptr);
  // Has index 0 but not the "video" prefix, so it must be left out.
  node("vbi0", "0\n", "Teletext\n");
  const MediaStreamDevices devices = MediaCaptureDevices::ReadVideoDevices(
      dir.GetPath(), base::FilePath("/dev"));
  ASSERT_EQ(3u, devices.size());
  // The path combines the given device directory with the node's number; nothing has to exist
  // there.
  EXPECT_EQ("/dev/video2", devices[0].id);
  EXPECT_EQ("Integrated Webcam", devices[0].name);
  EXPECT_EQ("/dev/video7", devices[1].id);
  EXPECT_EQ("video7", devices[1].name);
  EXPECT_EQ("/dev/video10", devices[2].id);
  // The newline is trimmed, while the colon inside the name is kept.
  EXPECT_EQ("USB Camera: HD", devices[2].name);
  // A missing directory must give an empty list and not an error.
  EXPECT_TRUE(MediaCaptureDevices::ReadVideoDevices(
                  dir.GetPath().Append("missing"), base::FilePath("/dev"))
                  .empty());
}

// A fake machine whose devices are the two lists below. The first entry of a list is its default,
// and a kind with no entries leaves its default unset, which is how missing hardware is played.
class ListEnumerator : public MediaStreamDeviceEnumerator {
 public:
  MediaStreamDevices audio, video;

  MediaStreamDevices GetAudioCaptureDevices() override { return audio; }
  MediaStreamDevices GetVideoCaptureDevices() override { return video; }
  void GetDefaultDevicesForBrowserContext(
      BrowserContext*, bool want_audio, bool want_video,
      blink::mojom::StreamDevices* devices) override {
    if (want_audio && !audio.empty()) devices->audio_device = audio.front();
    if (want_video && !video.empty()) devices->video_device = video.front();
  }
  std::optional<MediaStreamDevice> GetRequestedAudioDevice(
      const std::string& id) override {
    // Exact match on the id; an unknown one gives nothullopt, which the controller reports as an
    // unmet constraint.
    for (const auto& d : audio)
      if (d.id == id) return d;
    return std::nullopt;
  }
  std::optional<MediaStreamDevice> GetRequestedVideoDevice(
      const std::string& id) override {
    for (const auto& d : video)
      if (d.id == id) return d;
    return std::nullopt;
  }
};

// Runs one request per case and compares both the result code and the ids of the devices chosen.
TEST(MediaCaptureDevicesTest, ControllerChoosesRequestedOrDefaultDevices) {
  using T = MediaStreamType;
  using R = MediaStreamRequestResult;
  ListEnumerator machine;
  // Two microphones, so that asking for the second can be told apart from getting the default.
  machine.audio = {{T::DEVICE_AUDIO_CAPTURE, "hw:0,0", "Mic"},
                   {T::DEVICE_AUDIO_CAPTURE, "hw:1,0", "Headset"}};
  machine.video = {{T::DEVICE_VIDEO_CAPTURE, "/dev/video0", "Cam"}};
  // Has a camera but no microphone: asking for both must fail as a whole, while asking for video
  // alone succeeds.
  ListEnumerator silent;  // no microphone
  silent.video = machine.video;
  const struct {
    ListEnumerator* devices;
    T audio, video;
    const char* audio_id;
    const char* video_id;
    R result;
    const char* chosen_audio;  // "" for none
    const char* chosen_video;
  } cases[] = {
      {&machine, T::DEVICE_AUDIO_CAPTURE, T::DEVICE_VIDEO_CAPTURE, "", "", R::OK,
       "hw:0,0", "/dev/video0"},
      {&machine, T::DEVICE_AUDIO_CAPTURE, T::NO_SERVICE, "hw:1,0", "", R::OK,
       "hw:1,0", ""},
      {&machine, T::DEVICE_AUDIO_CAPTURE, T::NO_SERVICE, "hw:9,9", "",
       R::CONSTRAINT_NOT_SATISFIED, "", ""},
      {&silent, T::DEVICE_AUDIO_CAPTURE, T::DEVICE_VIDEO_CAPTURE, "", "",
       R::NO_HARDWARE, "", ""},
      {&silent, T::NO_SERVICE, T::DEVICE_VIDEO_CAPTURE, "", "", R::OK, "",
       "/dev/video0"},
      {&machine, T::NO_SERVICE, T::NO_SERVICE, "", "", R::NOT_SUPPORTED, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.audio_id << "|" << c.video_id << "|"
                                    << static_cast<int>(c.result));
    MediaStreamRequest request;
    request.audio_type = c.audio;
    request.video_type = c.video;
    request.requested_audio_device_id = c.audio_id;
    request.requested_video_device_id = c.video_id;
    std::optional<R> result;
    blink::mojom::StreamDevicesSet set;
    // The callback writes to the two locals through plain pointers, which works because it runs
    // before this call returns.
    RequestMediaStreamDevices(
        request, c.devices,
        base::BindOnce(
            [](std::optional<R>* result, blink::mojom::StreamDevicesSet* out,
               const blink::mojom::StreamDevicesSet& devices, R r,
               std::unique_ptr<MediaStreamUI>) {
              *result = r;
              *out = devices;
            },
            &result, &set));
    // result is still unset if the callback never ran, and an unset optional equals no code, so
    // that fails here as well.
    ASSERT_EQ(c.result, result);
    if (c.result != R::OK) {
      // A failure must not hand over part of the request, such as the camera that was available.
      EXPECT_TRUE(set.stream_devices.empty());
      continue;
    }
    ASSERT_EQ(1u, set.stream_devices.size());
    const auto& chosen = set.stream_devices[0];
    // A kind that was not asked for has to be absent, so both sides are then empty strings.
    EXPECT_EQ(c.chosen_audio,
              chosen.audio_device ? chosen.audio_device->id : std::string());
    EXPECT_EQ(c.chosen_video,
              chosen.video_device ? chosen.video_device->id : std::string());
  }
}

TEST(MediaCaptureDevicesTest, CaptureIdsOfFramesReadBack) {
  // Two different numbers, so that swapping process and frame would be noticed.
  WebContentsMediaCaptureId id{12, 34, true};
  EXPECT_EQ("web-contents-media-stream://12:34?disable_local_echo",
            id.ToString());
  // Reading back the written text ties the two directions together: a change to the format in only
  // one of them fails here.
  auto parsed = WebContentsMediaCaptureId::Parse(id.ToString());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(12, parsed->render_process_id);
  EXPECT_EQ(34, parsed->main_render_frame_id);
  EXPECT_TRUE(parsed->disable_local_echo);
  // These cover the ways to be refused: a wrong or missing prefix, no colon between the numbers,
  // and parts that are not numbers.
  for (const char* bad : {"", "screen:1:0", "web-contents-media-stream://12",
                          "web-contents-media-stream://a:b"}) {
    EXPECT_FALSE(WebContentsMediaCaptureId::Parse(bad)) << bad;
  }
}

}  // namespace
}  // namespace content
