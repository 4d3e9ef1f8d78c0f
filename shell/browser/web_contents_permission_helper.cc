/*
 * Puts the permission questions of one WebContents to the permission manager of its browser
 * context. The Request methods go through RequestPermission and get their answer by callback; the
 * Check methods go through CheckPermission and return it. Both add details, such as the origin or
 * the kind of media, for whoever decides. Media requests take a second step: once permission is
 * given, OnMediaPermission picks the capture source by the request's stream types and answers with
 * devices, or passes the callback on to the code that will.
 */
#include "shell/browser/web_contents_permission_helper.h"

#include <memory>
#include <utility>

#include "base/functional/bind.h"
#include "base/strings/utf_string_conversions.h"
#include "content/public/browser/desktop_media_id.h"
#include "content/public/browser/desktop_streams_registry.h"
#include "content/public/browser/web_contents.h"
#include "content/public/browser/web_contents_media_capture_id.h"
#include "content/public/browser/media_stream_devices_controller.h"
#include "content/public/browser/render_frame_host.h"
#include "shell/browser/kestrune_browser_context.h"
#include "shell/browser/kestrune_permission_manager.h"
#include "shell/browser/media/media_capture_devices_dispatcher.h"

namespace kestrune {

namespace {

using blink::mojom::MediaStreamDevice;
using blink::mojom::MediaStreamRequestResult;
using blink::mojom::MediaStreamType;

// The one permission behind every media request made here, whether for microphone, camera, tab or
// screen. What tells them apart is in the details and, after the decision, in the request itself.
constexpr auto kMedia = blink::PermissionType::AUDIO_CAPTURE;  // 8, "media"

// The number goes over unchanged, so the permission manager has to recognise it as one of the
// project's own types.
blink::PermissionType Own(KestrunePermissionType type) {
  return static_cast<blink::PermissionType>(type);
}

// Devices reach the page only with OK. With another result the set stays empty and `devices` is
// dropped, so refusals can leave that argument out.
void Answer(content::MediaResponseCallback callback,
            MediaStreamRequestResult result,
            blink::mojom::StreamDevices devices = {}) {
  blink::mojom::StreamDevicesSet set;
  if (result == MediaStreamRequestResult::OK)
    set.stream_devices.push_back(std::move(devices));
  std::move(callback).Run(set, result, nullptr);
}

// Audio by itself is enough: a request with DISPLAY_AUDIO_CAPTURE and no display video still
// counts.
bool IsDisplayCapture(const content::MediaStreamRequest& request) {
  return request.video_type == MediaStreamType::DISPLAY_VIDEO_CAPTURE ||
         request.video_type == MediaStreamType::DISPLAY_VIDEO_CAPTURE_THIS_TAB ||
         request.video_type == MediaStreamType::DISPLAY_VIDEO_CAPTURE_SET ||
         request.audio_type == MediaStreamType::DISPLAY_AUDIO_CAPTURE;
}

// Runs when the permission is decided. The first group of stream types that fits wins: tab or
// desktop capture, then camera and microphone, then display capture. The order matters for mixed
// requests: camera video with display audio is handled as a camera request.
void OnMediaPermission(const content::MediaStreamRequest& request,
                       content::MediaResponseCallback callback,
                       bool granted) {
  if (!granted)
    return Answer(std::move(callback),
                  MediaStreamRequestResult::PERMISSION_DENIED);
  const MediaStreamType audio = request.audio_type;
  const MediaStreamType video = request.video_type;
  if (video == MediaStreamType::GUM_DESKTOP_VIDEO_CAPTURE ||
      video == MediaStreamType::GUM_TAB_VIDEO_CAPTURE ||
      audio == MediaStreamType::GUM_DESKTOP_AUDIO_CAPTURE ||
      audio == MediaStreamType::GUM_TAB_AUDIO_CAPTURE) {
    blink::mojom::StreamDevices devices;
    if (audio == MediaStreamType::GUM_TAB_AUDIO_CAPTURE)
      devices.audio_device = MediaStreamDevice(audio, "", "");
    if (video == MediaStreamType::GUM_TAB_VIDEO_CAPTURE) {
      // A page named by webContents.getMediaSourceId: only the frame the id
      // was made for gets it (an id is no key to another page's pixels).
      std::string source;
      std::string name;
      if (!request.requested_video_device_id.empty()) {
        content::RenderFrameHost* frame = content::RenderFrameHost::FromID(
            request.render_process_id, request.render_frame_id);
        // The lookup takes the requester's process, frame and origin, so an id registered for
        // another frame finds nothing and ends as INVALID_STATE. A request whose frame has gone
        // ends the same way, as there is no origin left to ask with.
        std::optional<std::string> found =
            frame ? content::DesktopStreamsRegistry::GetInstance()
                        ->RequestMediaForStreamId(
                            request.requested_video_device_id,
                            request.render_process_id, request.render_frame_id,
                            frame->GetLastCommittedOrigin())
                  : std::nullopt;
        if (!found)
          return Answer(std::move(callback),
                        MediaStreamRequestResult::INVALID_STATE);
        source = *found;
        // A source that names web contents has to lead to contents that still exist, and takes its
        // title from them. A source that doesn't parse this way is passed on as it is, without a
        // name.
        if (auto id = content::WebContentsMediaCaptureId::Parse(source)) {
          content::RenderFrameHost* captured = content::RenderFrameHost::FromID(
              id->render_process_id, id->main_render_frame_id);
          content::WebContents* contents =
              captured ? content::WebContents::FromRenderFrameHost(captured)
                       : nullptr;
          if (!contents)
            return Answer(std::move(callback),
                          MediaStreamRequestResult::TAB_CAPTURE_FAILURE);
          name = base::UTF16ToUTF8(contents->GetTitle());
        }
      }
      devices.video_device = MediaStreamDevice(video, source, name);
    }
    if (audio == MediaStreamType::GUM_DESKTOP_AUDIO_CAPTURE)
      devices.audio_device = MediaStreamDevice(audio, "loopback", "System Audio");
    if (video == MediaStreamType::GUM_DESKTOP_VIDEO_CAPTURE) {
      // A given id is parsed and written out again, so the device carries the form that ToString
      // produces and not the text of the request. Without one, a screen is chosen here.
      content::DesktopMediaID screen =
          request.requested_video_device_id.empty()
              ? content::DesktopMediaID(content::DesktopMediaID::TYPE_SCREEN, -1)
              : content::DesktopMediaID::Parse(request.requested_video_device_id);
      devices.video_device = MediaStreamDevice(video, screen.ToString(), "Screen");
    }
    const bool any = devices.audio_device || devices.video_device;
    return Answer(std::move(callback),
                  any ? MediaStreamRequestResult::OK
                      : MediaStreamRequestResult::NO_HARDWARE,
                  std::move(devices));
  }
  if (video == MediaStreamType::DEVICE_VIDEO_CAPTURE ||
      audio == MediaStreamType::DEVICE_AUDIO_CAPTURE) {
    // The callback goes along, so from here on the answer is up to this call.
    return content::RequestMediaStreamDevices(
        request, MediaCaptureDevicesDispatcher::GetInstance(),
        std::move(callback));
  }
  if (IsDisplayCapture(request)) {
    content::RenderFrameHost* frame = content::RenderFrameHost::FromID(
        request.render_process_id, request.render_frame_id);
    // The page went away: nobody is left to answer.
    if (!frame) return;
    content::WebContents* contents =
        content::WebContents::FromRenderFrameHost(frame);
    auto* context = contents ? static_cast<KestruneBrowserContext*>(
                                   contents->GetBrowserContext())
                             : nullptr;
    // Split the one answer in two: the handler's, and ours when there is
    // no handler.
    auto shared = std::make_shared<content::MediaResponseCallback>(
        std::move(callback));
    // A OnceCallback is null once it has run. If the handler answers through `first` and
    // ChooseDisplayMediaDevice still returns false, the check of `*shared` below finds it null and
    // adds no second answer. With no browser context `first` is never run, and the callback is
    // still there to be answered.
    auto first = base::BindOnce(
        [](std::shared_ptr<content::MediaResponseCallback> shared,
           const blink::mojom::StreamDevicesSet& set,
           MediaStreamRequestResult result,
           std::unique_ptr<content::MediaStreamUI> ui) {
          if (*shared) std::move(*shared).Run(set, result, std::move(ui));
        },
        shared);
    if (!context || !context->ChooseDisplayMediaDevice(request, std::move(first))) {
      if (*shared)
        Answer(std::move(*shared), MediaStreamRequestResult::NOT_SUPPORTED);
    }
    return;
  }
  Answer(std::move(callback), MediaStreamRequestResult::NOT_SUPPORTED);
}

}  // namespace

// static
void WebContentsPermissionHelper::CreateForWebContents(
    content::WebContents* contents) {
  // A second call keeps the first helper. SetUserData would replace it under the same key and
  // destroy it while others may hold a pointer to it.
  if (FromWebContents(contents)) return;
  contents->SetUserData(UserDataKey(),
                        std::unique_ptr<WebContentsPermissionHelper>(
                            new WebContentsPermissionHelper(contents)));
}

WebContentsPermissionHelper::WebContentsPermissionHelper(
    content::WebContents* contents)
    : content::WebContentsUserData<WebContentsPermissionHelper>(*contents),
      web_contents_(contents) {}

WebContentsPermissionHelper::~WebContentsPermissionHelper() = default;

// The common way of the Request methods. The manager gets the requesting frame but the URL last
// committed in the contents, so for a subframe the two can stand for different pages.
void WebContentsPermissionHelper::RequestPermission(
    content::RenderFrameHost* frame,
    blink::PermissionType permission,
    BoolCallback callback,
    base::Value::Dict details) {
  auto* context =
      static_cast<KestruneBrowserContext*>(web_contents_->GetBrowserContext());
  // Without a browser context there is no permission manager to ask: the answer is no, and the
  // callback runs before this method returns.
  if (!context) {
    std::move(callback).Run(false);
    return;
  }
  context->GetPermissionManager()->RequestPermissionWithDetails(
      permission, frame, web_contents_->GetLastCommittedURL(),
      /*user_gesture=*/false, std::move(details),
      base::BindOnce(
          [](BoolCallback callback, blink::mojom::PermissionStatus status) {
            // GRANTED alone counts as yes; ASK becomes false just like DENIED.
            std::move(callback).Run(status ==
                                    blink::mojom::PermissionStatus::GRANTED);
          },
          std::move(callback)));
}

// Asks about the primary main frame and its URL, whoever wants to know. A caller that means a
// particular origin puts it into the details as "securityOrigin".
bool WebContentsPermissionHelper::CheckPermission(
    blink::PermissionType permission,
    base::Value::Dict details) const {
  auto* context =
      static_cast<KestruneBrowserContext*>(web_contents_->GetBrowserContext());
  if (!context) return false;
  return context->GetPermissionManager()->CheckPermissionWithDetails(
      permission, web_contents_->GetPrimaryMainFrame(),
      web_contents_->GetLastCommittedURL(), std::move(details));
}

void WebContentsPermissionHelper::RequestFullscreenPermission(
    content::RenderFrameHost* frame,
    BoolCallback callback) {
  RequestPermission(frame, Own(KestrunePermissionType::FULLSCREEN),
                    std::move(callback));
}

void WebContentsPermissionHelper::RequestMediaAccessPermission(
    const content::MediaStreamRequest& request,
    content::MediaResponseCallback callback) {
  // Names microphone and camera only. A request for both gives "audio" and "video" in that order;
  // one for tab, desktop or display capture gives an empty list.
  base::Value::List types;
  if (request.audio_type == MediaStreamType::DEVICE_AUDIO_CAPTURE)
    types.Append("audio");
  if (request.video_type == MediaStreamType::DEVICE_VIDEO_CAPTURE)
    types.Append("video");
  base::Value::Dict details;
  details.Set("mediaTypes", std::move(types));
  details.Set("securityOrigin", request.security_origin.spec());
  content::RenderFrameHost* frame = content::RenderFrameHost::FromID(
      request.render_process_id, request.render_frame_id);
  // BindOnce stores a copy of the request, so OnMediaPermission doesn't depend on the caller's
  // object lasting until the decision.
  RequestPermission(frame, kMedia,
                    base::BindOnce(&OnMediaPermission, request,
                                   std::move(callback)),
                    std::move(details));
}

void WebContentsPermissionHelper::RequestPointerLockPermission(
    bool user_gesture,
    bool last_unlocked_by_target,
    PointerLockCallback callback) {
  // Binding all but the last argument leaves a callback that takes one bool, the outcome. The two
  // flags play no part in the question and reach the callback unchanged.
  RequestPermission(
      web_contents_->GetPrimaryMainFrame(),
      Own(KestrunePermissionType::POINTER_LOCK),
      base::BindOnce(std::move(callback), web_contents_, user_gesture,
                     last_unlocked_by_target));
}

void WebContentsPermissionHelper::RequestKeyboardLockPermission(
    bool esc_key_locked,
    KeyboardLockCallback callback) {
  // Works like pointer lock: the Escape flag is kept for the callback, which gets the outcome as
  // its last argument.
  RequestPermission(web_contents_->GetPrimaryMainFrame(),
                    Own(KestrunePermissionType::KEYBOARD_LOCK),
                    base::BindOnce(std::move(callback), web_contents_,
                                   esc_key_locked));
}

void WebContentsPermissionHelper::RequestWebNotificationPermission(
    content::RenderFrameHost* frame,
    BoolCallback callback) {
  RequestPermission(frame, blink::PermissionType::NOTIFICATIONS,
                    std::move(callback));
}

void WebContentsPermissionHelper::RequestOpenExternalPermission(
    content::RenderFrameHost* frame,
    BoolCallback callback,
    bool user_gesture,
    const GURL& url) {
  base::Value::Dict details;
  // The target has to travel in the details, since the URL that RequestPermission passes on is the
  // page's own.
  details.Set("externalURL", url.spec());
  RequestPermission(frame, Own(KestrunePermissionType::OPEN_EXTERNAL),
                    std::move(callback), std::move(details));
}

bool WebContentsPermissionHelper::CheckMediaAccessPermission(
    const GURL& security_origin,
    MediaStreamType type) const {
  // A type that is neither microphone nor camera is asked about as "unknown" and not refused here.
  // The key is the singular "mediaType" with one string, where a media request sends the list
  // "mediaTypes".
  base::Value::Dict details;
  details.Set("securityOrigin", security_origin.spec());
  details.Set("mediaType", type == MediaStreamType::DEVICE_AUDIO_CAPTURE
                               ? "audio"
                           : type == MediaStreamType::DEVICE_VIDEO_CAPTURE
                               ? "video"
                               : "unknown");
  return CheckPermission(kMedia, std::move(details));
}

bool WebContentsPermissionHelper::CheckSerialAccessPermission(
    const url::Origin& origin) const {
  base::Value::Dict details;
  // Turned into a URL first, so the origin has the same form as in the media questions, with a
  // trailing slash that a serialized origin lacks.
  details.Set("securityOrigin", origin.GetURL().spec());
  return CheckPermission(Own(KestrunePermissionType::SERIAL),
                         std::move(details));
}

}  // namespace kestrune
