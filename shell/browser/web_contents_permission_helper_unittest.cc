/*
 * Exercises the helper against a browser context and its permission manager, with callbacks
 * standing in for the application. The fixture attaches a helper to a new page and installs a
 * request handler that records what it was asked in seen_ and answers from grant_. A test
 * therefore sets grant_, asks through helper(), and compares both the callback's values and seen_.
 * The answers arrive before the request call returns, so no test runs a message loop. Tests about
 * checks or display capture install further handlers on the same context.
 */
#include "shell/browser/web_contents_permission_helper.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "content/test_support/browser_task_environment.h"
#include "gtest/gtest.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/browser/kestrune_permission_manager.h"

namespace kestrune {
namespace {

using blink::PermissionType;
using blink::mojom::MediaStreamRequestResult;
using blink::mojom::MediaStreamType;
using Status = blink::mojom::PermissionStatus;

// One question as the application's handler received it.
struct Seen {
  PermissionType permission;
  base::Value::Dict details;
};

// What the media callback delivered, copied out so it can be examined after the callback has
// returned; the UI object passed along with it is dropped.
struct MediaAnswer {
  MediaStreamRequestResult result;
  blink::mojom::StreamDevicesSet devices;
};

class WebContentsPermissionHelperTest : public testing::Test {
 protected:
  void SetUp() override {
    // The running test's name differs for each test of this fixture, so no two of them ask for a
    // context under the same name.
    context_ = KestruneBrowserContext::From(
        testing::UnitTest::GetInstance()->current_test_info()->name(), true);
    content::WebContents::CreateParams params;
    params.browser_context = context_;
    page_ = content::WebContents::Create(params);
    // helper() relies on this step, because FromWebContents returns null for a page without a
    // helper.
    WebContentsPermissionHelper::CreateForWebContents(page_.get());
    // The application answers with `grant_` and remembers what it was asked.
    context_->GetPermissionManager()->SetPermissionRequestHandler(
        base::BindRepeating(
            [](WebContentsPermissionHelperTest* test, content::WebContents*,
               PermissionType permission,
               KestrunePermissionManager::StatusCallback callback,
               const base::Value::Dict& details) {
              // The dictionary belongs to the caller and has no implicit copy, so a clone is
              // needed to keep it past this call.
              test->seen_.push_back({permission, details.Clone()});
              // Answering before the handler returns is what lets the tests read results right
              // after asking.
              std::move(callback).Run(test->grant_ ? Status::GRANTED
                                                   : Status::DENIED);
            },
            this));
  }

  WebContentsPermissionHelper* helper() {
    return WebContentsPermissionHelper::FromWebContents(page_.get());
  }
  content::RenderFrameHost* frame() { return page_->GetPrimaryMainFrame(); }

  // Builds a request that names the page's main frame by process and routing id, so that looking
  // up the frame succeeds. The test for a vanished frame starts from this and changes the routing
  // id.
  content::MediaStreamRequest Media(MediaStreamType audio,
                                    MediaStreamType video) {
    content::MediaStreamRequest request;
    request.render_process_id = frame()->GetGlobalId().child_id;
    request.render_frame_id = frame()->GetRoutingID();
    request.security_origin = GURL("https://media.test/");
    request.audio_type = audio;
    request.video_type = video;
    return request;
  }

  // Returns the answer, or nullopt if the callback did not run during the request. The callback
  // writes through a pointer to a local, so it must run before this method returns or be dropped.
  std::optional<MediaAnswer> AskMedia(const content::MediaStreamRequest& r) {
    std::optional<MediaAnswer> answer;
    helper()->RequestMediaAccessPermission(
        r, base::BindOnce(
               [](std::optional<MediaAnswer>* out,
                  const blink::mojom::StreamDevicesSet& set,
                  MediaStreamRequestResult result,
                  std::unique_ptr<content::MediaStreamUI>) {
                 *out = MediaAnswer{result, set};
               },
               &answer));
    return answer;
  }

  // Declared first so that it is built before the page and destroyed after it, since the page
  // needs the browser threads it provides.
  content::BrowserTaskEnvironment env_;
  // Borrowed, not deleted by the fixture.
  KestruneBrowserContext* context_ = nullptr;
  std::unique_ptr<content::WebContents> page_;
  std::vector<Seen> seen_;
  bool grant_ = true;
};

// Asks the five questions that are not about media, once with every answer granted and once with
// every answer denied.
TEST_F(WebContentsPermissionHelperTest, EachQuestionAsksItsTypeAndAnswersBool) {
  for (bool grant : {true, false}) {
    grant_ = grant;
    seen_.clear();
    std::vector<bool> answers;
    auto record = [&answers](bool granted) { answers.push_back(granted); };
    helper()->RequestFullscreenPermission(frame(),
                                          base::BindOnce(record));
    helper()->RequestWebNotificationPermission(
        frame(), base::BindOnce(record));
    helper()->RequestOpenExternalPermission(
        frame(), base::BindOnce(record), true,
        GURL("mailto:someone@example.test"));
    helper()->RequestPointerLockPermission(
        true, false,
        base::BindOnce(
            [&](content::WebContents* contents, bool gesture, bool unlocked,
                bool granted) {
              EXPECT_EQ(page_.get(), contents);
              EXPECT_TRUE(gesture);
              EXPECT_FALSE(unlocked);
              answers.push_back(granted);
            }));
    helper()->RequestKeyboardLockPermission(
        true, base::BindOnce(
                  [&](content::WebContents* contents, bool esc, bool granted) {
                    EXPECT_TRUE(esc);
                    answers.push_back(granted);
                  }));
    // On the second pass this means exactly five false values; a callback that was skipped or run
    // twice would change the length.
    EXPECT_EQ(std::vector<bool>(5, grant), answers);
    // Asserted, not merely expected, because the lines below index up to seen_[4].
    ASSERT_EQ(5u, seen_.size());
    // Entries follow the order of the calls: fullscreen 0, notifications 1, external 2, pointer
    // lock 3, keyboard lock 4. The integer comparisons pin the numeric values, so renumbering
    // those types fails here.
    EXPECT_EQ(36, static_cast<int>(seen_[0].permission));
    EXPECT_EQ(PermissionType::NOTIFICATIONS, seen_[1].permission);
    EXPECT_EQ(37, static_cast<int>(seen_[2].permission));
    EXPECT_EQ("mailto:someone@example.test",
              *seen_[2].details.FindString("externalURL"));
    EXPECT_EQ(35, static_cast<int>(seen_[3].permission));
    EXPECT_EQ(41, static_cast<int>(seen_[4].permission));
    // The manager adds where the question came from.
    EXPECT_TRUE(seen_[0].details.FindBool("isMainFrame"));
  }
}

// Checks the result and devices for pairs of audio and video types. Just the first row is refused
// by the application; the others are granted, so their outcome depends on what the helper does
// after the grant, and that can still be NOT_SUPPORTED.
TEST_F(WebContentsPermissionHelperTest, MediaRequestsAnswerWithTheirDevices) {
  using T = MediaStreamType;
  const struct {
    T audio, video;
    bool grant;
    MediaStreamRequestResult result;
    const char* audio_id = nullptr;  // none: no audio device
    const char* audio_name = nullptr;
    const char* video_id = nullptr;  // none: no video device
    const char* video_name = nullptr;
  } cases[] = {
      {T::DEVICE_AUDIO_CAPTURE, T::NO_SERVICE, false,
       MediaStreamRequestResult::PERMISSION_DENIED},
      {T::GUM_DESKTOP_AUDIO_CAPTURE, T::NO_SERVICE, true,
       MediaStreamRequestResult::OK, "loopback", "System Audio"},
      {T::NO_SERVICE, T::GUM_DESKTOP_VIDEO_CAPTURE, true,
       MediaStreamRequestResult::OK, nullptr, nullptr, "screen:-1:0", "Screen"},
      {T::GUM_TAB_AUDIO_CAPTURE, T::GUM_TAB_VIDEO_CAPTURE, true,
       MediaStreamRequestResult::OK, "", "", "", ""},
      // No display-media handler: the application cannot choose a source.
      {T::NO_SERVICE, T::DISPLAY_VIDEO_CAPTURE, true,
       MediaStreamRequestResult::NOT_SUPPORTED},
      {T::NO_SERVICE, T::NO_SERVICE, true,
       MediaStreamRequestResult::NOT_SUPPORTED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.audio) << "/"
                                    << static_cast<int>(c.video));
    grant_ = c.grant;
    seen_.clear();
    std::optional<MediaAnswer> answer = AskMedia(Media(c.audio, c.video));
    ASSERT_TRUE(answer);
    EXPECT_EQ(c.result, answer->result);
    // A failed request must hand over no device at all, which is why those rows carry no ids.
    if (c.result != MediaStreamRequestResult::OK) {
      EXPECT_TRUE(answer->devices.stream_devices.empty());
      continue;
    }
    ASSERT_EQ(1u, answer->devices.stream_devices.size());
    const auto& set = answer->devices.stream_devices[0];
    // Presence must match both ways, so an unexpected device fails as surely as a missing one. The
    // assertion also guards the dereferences that follow.
    ASSERT_EQ(c.audio_id != nullptr, set.audio_device.has_value());
    if (c.audio_id) {
      EXPECT_EQ(c.audio, set.audio_device->type);
      EXPECT_EQ(c.audio_id, set.audio_device->id);
      EXPECT_EQ(c.audio_name, set.audio_device->name);
    }
    ASSERT_EQ(c.video_id != nullptr, set.video_device.has_value());
    if (c.video_id) {
      EXPECT_EQ(c.video_id, set.video_device->id);
      EXPECT_EQ(c.video_name, set.video_device->name);
    }
  }
}

// Looks at the details sent with the question, not at the answers, so the results of AskMedia are
// ignored.
TEST_F(WebContentsPermissionHelperTest, MediaDetailsNameTheCaptureDevices) {
  AskMedia(Media(MediaStreamType::DEVICE_AUDIO_CAPTURE,
                 MediaStreamType::DEVICE_VIDEO_CAPTURE));
  // The permission is asked for display capture as well, even though no display-media handler is
  // installed to choose a source afterwards.
  AskMedia(Media(MediaStreamType::NO_SERVICE,
                 MediaStreamType::DISPLAY_VIDEO_CAPTURE));
  ASSERT_EQ(2u, seen_.size());
  EXPECT_EQ(PermissionType::AUDIO_CAPTURE, seen_[0].permission);
  // List comparison respects order, so audio has to come before video.
  base::Value::List both;
  both.Append("audio");
  both.Append("video");
  EXPECT_EQ(both, *seen_[0].details.FindList("mediaTypes"));
  EXPECT_EQ("https://media.test/",
            *seen_[0].details.FindString("securityOrigin"));
  // Display capture names no capture device. The key must still be present, because the result of
  // FindList is dereferenced.
  EXPECT_TRUE(seen_[1].details.FindList("mediaTypes")->empty());
}

// Covers the second stage of display capture: once the permission is granted, the request goes on
// to the display-media handler.
TEST_F(WebContentsPermissionHelperTest, DisplayCaptureGoesToTheApplication) {
  std::optional<content::MediaStreamRequest> asked;
  context_->SetDisplayMediaRequestHandler(base::BindRepeating(
      [&](const content::MediaStreamRequest& request,
          KestruneBrowserContext::DisplayMediaResponseCallbackJs) {
        asked = request;
      }));
  // The handler keeps the page waiting until it answers.
  std::optional<MediaAnswer> answer = AskMedia(
      Media(MediaStreamType::NO_SERVICE, MediaStreamType::DISPLAY_VIDEO_CAPTURE));
  EXPECT_FALSE(answer);
  ASSERT_TRUE(asked);
  EXPECT_EQ(MediaStreamType::DISPLAY_VIDEO_CAPTURE, asked->video_type);

  // A request whose frame is gone is dropped unanswered (without a request
  // handler the permission itself is granted).
  asked.reset();
  context_->GetPermissionManager()->SetPermissionRequestHandler({});
  content::MediaStreamRequest orphan =
      Media(MediaStreamType::NO_SERVICE, MediaStreamType::DISPLAY_VIDEO_CAPTURE);
  // No frame of the process is expected to have this routing id, so the lookup finds nothing while
  // the process id stays valid.
  orphan.render_frame_id = 987654;
  EXPECT_FALSE(AskMedia(orphan));
  // Shows that the request was dropped before it reached the handler; the missing answer alone
  // would not, since a waiting handler looks the same.
  EXPECT_FALSE(asked);
  // The handler refers to a local of this test, so it is removed before that local goes away.
  context_->SetDisplayMediaRequestHandler({});
}

TEST_F(WebContentsPermissionHelperTest, ChecksNameTheMediaType) {
  std::vector<std::string> types;
  context_->GetPermissionManager()->SetPermissionCheckHandler(
      base::BindRepeating(
          [&](content::WebContents*, PermissionType permission, const GURL&,
              const base::Value::Dict& details) {
            // FindString gives null when the key is absent, which is how the serial check is told
            // apart here.
            const std::string* type = details.FindString("mediaType");
            types.push_back(type ? *type : "<serial>");
            // Agrees to AUDIO_CAPTURE alone. The video and display checks below also return true,
            // which proves that they are asked under that same type and differ just in mediaType;
            // the serial check uses another type and gets false.
            return permission == PermissionType::AUDIO_CAPTURE;
          }));
  const GURL origin("https://media.test/");
  EXPECT_TRUE(helper()->CheckMediaAccessPermission(
      origin, MediaStreamType::DEVICE_AUDIO_CAPTURE));
  EXPECT_TRUE(helper()->CheckMediaAccessPermission(
      origin, MediaStreamType::DEVICE_VIDEO_CAPTURE));
  EXPECT_TRUE(helper()->CheckMediaAccessPermission(
      origin, MediaStreamType::DISPLAY_VIDEO_CAPTURE));
  EXPECT_FALSE(helper()->CheckSerialAccessPermission(url::Origin::Create(origin)));
  // One entry for each check in call order; a media type that is neither audio nor video capture
  // is reported as "unknown".
  EXPECT_EQ((std::vector<std::string>{"audio", "video", "unknown", "<serial>"}),
            types);
}

}  // namespace
}  // namespace kestrune
