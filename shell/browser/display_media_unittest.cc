/*
 * Checks how the streams object that a script passes to the application's callback becomes the
 * answer to a page's display capture request. The fixture publishes a frame as the script global
 * `frame`. Choose() then wraps DisplayMediaDeviceChosen as a once-callback, runs one line of
 * script against it and returns both the devices and the text of the exception. Two table-driven
 * tests share this path, one for input that must fail the capture and one for input that must
 * yield devices.
 */
#include <memory>
#include <optional>
#include <string>

#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "content/test_support/browser_task_environment.h"
#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"
#include "shell/browser/api/wrapper_lookups.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/common/gin_converters/frame_converter.h"
#include "shell/common/gin_helper/callback.h"
#include "shell/common/gin_helper/event_emitter.h"

namespace kestrune {
namespace {

using blink::mojom::CursorCaptureType;
using blink::mojom::DisplayCaptureSurfaceType;
using blink::mojom::MediaStreamRequestResult;
using blink::mojom::MediaStreamType;

struct Answer {
  MediaStreamRequestResult result;
  // Copied out of the response callback, whose reference to the set must not be used once it
  // returns.
  blink::mojom::StreamDevicesSet devices;
};

// The application's callback as the handler gets it, called from script
// with the streams object `streams`.
class DisplayMediaTest : public gin::V8Test {
 protected:
  void SetUp() override {
    gin::V8Test::SetUp();
    api::RegisterWrapperLookups();
    v8::HandleScope handle_scope(isolate());
    gin_helper::internal::SetEventEmitterPrototype(isolate(),
                                                   v8::Object::New(isolate()));
    page_ = content::WebContents::Create();
    content::RenderFrameHost* frame = page_->GetPrimaryMainFrame();
    // Spells the device id expected for a captured frame: child id 3 and routing id 7 give an id
    // that ends in 3:7. The second test compares it literally with what the handler returns.
    tab_ = "web-contents-media-stream://" +
           std::to_string(frame->GetGlobalId().child_id) + ":" +
           std::to_string(frame->GetRoutingID());
    context()
        ->Global()
        ->Set(context(), gin::StringToV8(isolate(), "frame"),
              ConvertRenderFrameHostToJS(isolate(), frame))
        .Check();
  }
  void TearDown() override {
    // The page goes first, while the isolate still exists, because the base TearDown() ends the V8
    // environment.
    page_.reset();
    gin_helper::internal::ClearEventEmitterPrototypeForTesting();
    gin::V8Test::TearDown();
  }

  // What the page gets, and what the call threw ("" for nothing).
  std::pair<std::optional<Answer>, std::string> Choose(
      const content::MediaStreamRequest& request,
      const std::string& streams) {
    v8::HandleScope scope(isolate());
    // The response writes through a pointer to this local, so it has to run before Choose()
    // returns. An optional that is still empty afterwards means that the page got no answer at
    // all.
    std::optional<Answer> answer;
    content::MediaResponseCallback response = base::BindOnce(
        [](std::optional<Answer>* out,
           const blink::mojom::StreamDevicesSet& set,
           MediaStreamRequestResult result,
           std::unique_ptr<content::MediaStreamUI>) {
          *out = Answer{result, set};
        },
        &answer);
    // Each call replaces the global with a new once-callback, so one case cannot use up the
    // callback of the next.
    context()
        ->Global()
        ->Set(context(), gin::StringToV8(isolate(), "callback"),
              gin_helper::ConvertOnceCallbackToJS(
                  isolate(),
                  base::BindOnce(&KestruneBrowserContext::DisplayMediaDeviceChosen,
                                 request, std::move(response))))
        .Check();
    std::string exception;
    // The text is pasted between the parentheses as source code: the case "null" runs
    // callback(null), and the word frame in a case refers to the global set in SetUp().
    RunScript("callback(" + streams + ")", &exception);
    return {std::move(answer), exception};
  }

  // A kind that was not asked for is sent as NO_SERVICE; Request(true, false) asks for display
  // video and no audio.
  static content::MediaStreamRequest Request(bool video, bool audio) {
    content::MediaStreamRequest request;
    request.security_origin = GURL("https://capturer.test/page");
    request.video_type = video ? MediaStreamType::DISPLAY_VIDEO_CAPTURE
                               : MediaStreamType::NO_SERVICE;
    request.audio_type = audio ? MediaStreamType::DISPLAY_AUDIO_CAPTURE
                               : MediaStreamType::NO_SERVICE;
    return request;
  }

  content::BrowserTaskEnvironment env_;
  std::unique_ptr<content::WebContents> page_;
  std::string tab_;
};

TEST_F(DisplayMediaTest, InvalidStreamsFailTheCaptureAndThrowWhereTheyShould) {
  // Each row must end in CAPTURE_FAILURE with no devices, whether or not it throws: null is a
  // silent refusal, while a malformed value also raises a TypeError in the script.
  const struct {
    bool video, audio;
    const char* streams;
    const char* thrown;  // a part of the message; "" for none
  } cases[] = {
      {true, false, "", ""},
      {true, false, "null", ""},
      {true, false, "5", "must be called with null or a valid object"},
      {true, true, "{audio: 'loopback'}",
       "Video was requested, but no video stream was provided"},
      {true, false, "{video: 3}",
       "video must be a WebFrameMain or DesktopCapturerSource"},
      {true, false, "{video: {id: 'screen:1:0'}}",
       "video must be a WebFrameMain or DesktopCapturerSource"},
      {true, true, "{video: {id: 'screen:1:0', name: 'S'}, audio: 7}",
       "audio must be a WebFrameMain, \"loopback\" or \"loopbackWithMute\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.streams);
    auto [answer, thrown] = Choose(Request(c.video, c.audio), c.streams);
    // Even when the call throws, the page must have been answered, or its request would stay open.
    ASSERT_TRUE(answer);
    EXPECT_EQ(MediaStreamRequestResult::CAPTURE_FAILURE, answer->result);
    EXPECT_TRUE(answer->devices.stream_devices.empty());
    if (*c.thrown) {
      EXPECT_NE(std::string::npos, thrown.find("TypeError")) << thrown;
      EXPECT_NE(std::string::npos, thrown.find(c.thrown)) << thrown;
    } else {
      EXPECT_EQ("", thrown);
    }
  }
}

TEST_F(DisplayMediaTest, ChosenSourcesBecomeDevicesWithTheirSurfaces) {
  using S = DisplayCaptureSurfaceType;
  using C = CursorCaptureType;
  const std::string& tab = tab_;
  // Audio taken from a frame carries this suffix unless the script sets enableLocalEcho; the last
  // two rows differ in nothing else.
  const std::string tab_no_echo = tab_ + "?disable_local_echo";
  // The rows also pin down the cursor: screen:1:0 and window:5:0 give ALWAYS, window:5:9 and a
  // frame give MOTION. Audio appears only if the request asked for it, as the window:5:0 row
  // shows, where 'loopback' is given but yields no device.
  const struct {
    bool video, audio;
    const char* streams;
    const char* video_id;  // nullptr: no video device
    const char* video_name;
    S surface;
    C cursor;
    const char* audio_id;  // nullptr: no audio device
    const char* audio_name;
  } cases[] = {
      {true, true, "{video: {id: 'screen:1:0', name: 'Screen 1'}}",
       "screen:1:0", "Screen 1", S::MONITOR, C::ALWAYS, nullptr, nullptr},
      {true, true, "{video: {id: 'window:5:9', name: 'Editor'}, audio: 'loopback'}",
       "window:5:9", "Editor", S::WINDOW, C::MOTION, "loopback", "System audio"},
      {true, false, "{video: {id: 'window:5:0', name: 'W'}, audio: 'loopback'}",
       "window:5:0", "W", S::WINDOW, C::ALWAYS, nullptr, nullptr},
      {true, false, "{video: {id: '', name: ''}}", "", "", S::MONITOR, C::NEVER,
       nullptr, nullptr},
      {true, true, "{video: frame, audio: 'anything'}", tab.c_str(), "",
       S::BROWSER, C::MOTION, "anything", "System audio"},
      {true, true, "{video: frame, audio: frame}", tab.c_str(), "", S::BROWSER,
       C::MOTION, tab_no_echo.c_str(),
       "Tab audio"},
      {true, true, "{video: frame, audio: frame, enableLocalEcho: true}",
       tab.c_str(), "", S::BROWSER, C::MOTION, tab.c_str(), "Tab audio"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.streams);
    auto [answer, thrown] = Choose(Request(c.video, c.audio), c.streams);
    EXPECT_EQ("", thrown);
    ASSERT_TRUE(answer);
    EXPECT_EQ(MediaStreamRequestResult::OK, answer->result);
    ASSERT_EQ(1u, answer->devices.stream_devices.size());
    const auto& set = answer->devices.stream_devices[0];
    // Presence is asserted first because the checks below dereference the optional.
    ASSERT_EQ(c.video_id != nullptr, set.video_device.has_value());
    if (c.video_id) {
      EXPECT_EQ(MediaStreamType::DISPLAY_VIDEO_CAPTURE, set.video_device->type);
      EXPECT_EQ(c.video_id, set.video_device->id);
      EXPECT_EQ(c.video_name, set.video_device->name);
      ASSERT_TRUE(set.video_device->display_media_info);
      EXPECT_EQ(c.surface, set.video_device->display_media_info->display_surface);
      EXPECT_EQ(c.cursor, set.video_device->display_media_info->cursor);
      EXPECT_TRUE(set.video_device->display_media_info->logical_surface);
      // A page whose frame has no renderer hands out no capture handle.
      EXPECT_FALSE(set.video_device->display_media_info->capture_handle);
    }
    ASSERT_EQ(c.audio_id != nullptr, set.audio_device.has_value());
    if (c.audio_id) {
      EXPECT_EQ(c.audio_id, set.audio_device->id);
      EXPECT_EQ(c.audio_name, set.audio_device->name);
    }
  }
}

}  // namespace
}  // namespace kestrune
