// The application's choice of sources for a page's screen, window or tab
// capture.

#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "base/strings/utf_string_conversions.h"
#include "content/public/browser/desktop_media_id.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "content/public/browser/web_contents_media_capture_id.h"
#include "gin/arguments.h"
#include "gin/converter.h"
#include "gin/dictionary.h"
#include "shell/browser/api/kestrune_api_web_frame_main.h"
#include "shell/browser/kestrune_browser_context.h"

namespace kestrune {

namespace {

using blink::mojom::CursorCaptureType;
using blink::mojom::DisplayCaptureSurfaceType;
using blink::mojom::MediaStreamDevice;
using blink::mojom::MediaStreamRequestResult;
using blink::mojom::MediaStreamType;

// Each refusal in DisplayMediaDeviceChosen leaves through here, so the page gets an answer (no
// devices, a capture failure) instead of a request that stays open. The callback is used up;
// callers must return right after.
void Fail(content::MediaResponseCallback callback) {
  std::move(callback).Run(blink::mojom::StreamDevicesSet(),
                          MediaStreamRequestResult::CAPTURE_FAILURE, nullptr);
}

// Contents without a browser context count as not in memory.
bool IsInMemory(content::WebContents* contents) {
  return contents->GetBrowserContext() &&
         contents->GetBrowserContext()->IsOffTheRecord();
}

// The handle a captured page lets `capturer` see, if any.
std::optional<blink::mojom::CaptureHandle> CaptureHandleFor(
    content::WebContents* chosen,
    const url::Origin& capturer,
    const content::WebContentsMediaCaptureId& id) {
  // `chosen` is null when the application named a source by id and name, so such a source carries
  // no handle even if its id parses as a tab's. An opaque capturer is refused before the
  // configuration is read, so all_origins_permitted does not let it in.
  if (!chosen || capturer.opaque()) return std::nullopt;
  content::RenderFrameHost* frame = content::RenderFrameHost::FromID(
      id.render_process_id, id.main_render_frame_id);
  // The id holds only process and frame numbers, so the frame is looked up again and may be gone
  // or no longer live.
  if (!frame || !frame->IsRenderFrameLive()) return std::nullopt;
  content::WebContents* captured =
      content::WebContents::FromRenderFrameHost(frame);
  if (!captured) return std::nullopt;
  const auto& config = captured->GetCaptureHandleConfig();
  bool permitted = config.all_origins_permitted;
  for (const url::Origin& origin : config.permitted_origins)
    permitted = permitted || origin == capturer;
  if (!permitted) return std::nullopt;
  // When the chosen and the captured page differ, an in-memory session on either side withholds
  // the handle, so nothing passes between that session and another page. For video both come from
  // the same frame, and this test lets them through.
  if (chosen->GetPrimaryMainFrame() != captured->GetPrimaryMainFrame() &&
      (IsInMemory(chosen) || IsInMemory(captured))) {
    return std::nullopt;
  }
  // A page that exposes neither its origin nor a handle string yields no handle at all, rather
  // than an empty one.
  if (!config.expose_origin && config.capture_handle.empty())
    return std::nullopt;
  blink::mojom::CaptureHandle handle;
  // The origin is that of the captured page's main frame, even when the application chose a
  // subframe.
  if (config.expose_origin)
    handle.origin = captured->GetPrimaryMainFrame()->GetLastCommittedOrigin();
  handle.capture_handle = config.capture_handle;
  return handle;
}

// Tells the page what kind of surface it gets. The id is tried as a tab id first, as made by
// CaptureIdOf, and only then as a desktop id; a capture handle is looked up for tabs alone.
blink::mojom::DisplayMediaInformation DisplayInfo(
    content::WebContents* chosen,
    const url::Origin& capturer,
    const std::string& device_id) {
  blink::mojom::DisplayMediaInformation info;
  info.logical_surface = true;
  if (auto web_id = content::WebContentsMediaCaptureId::Parse(device_id)) {
    info.display_surface = DisplayCaptureSurfaceType::BROWSER;
    info.cursor = CursorCaptureType::MOTION;
    info.capture_handle = CaptureHandleFor(chosen, capturer, *web_id);
    return info;
  }
  const content::DesktopMediaID desktop =
      content::DesktopMediaID::Parse(device_id);
  if (desktop.type == content::DesktopMediaID::TYPE_SCREEN ||
      desktop.type == content::DesktopMediaID::TYPE_WINDOW) {
    info.display_surface = desktop.type == content::DesktopMediaID::TYPE_SCREEN
                               ? DisplayCaptureSurfaceType::MONITOR
                               : DisplayCaptureSurfaceType::WINDOW;
    // A screen or window id that also carries a window_id reports the cursor as MOTION; one
    // without it reports ALWAYS.
    info.cursor = desktop.window_id != content::DesktopMediaID::kNullId
                      ? CursorCaptureType::MOTION
                      : CursorCaptureType::ALWAYS;
    return info;
  }
  // An id that is neither a tab, a screen nor a window still gets an answer: a monitor whose
  // cursor is never shown.
  info.display_surface = DisplayCaptureSurfaceType::MONITOR;
  info.cursor = CursorCaptureType::NEVER;
  return info;
}

// {"id": text, "name": text}
bool ReadSource(v8::Isolate* isolate,
                v8::Local<v8::Value> value,
                std::string* id,
                std::string* name) {
  if (!value->IsObject()) return false;
  gin::Dictionary dict(isolate, value.As<v8::Object>());
  // `id` may already be written when "name" fails to convert. The callers then either overwrite
  // both strings from a frame or give up.
  return dict.Get("id", id) && dict.Get("name", name);
}

content::RenderFrameHost* ReadFrame(v8::Isolate* isolate,
                                    v8::Local<v8::Value> value) {
  api::WebFrameMain* frame = nullptr;
  // Null covers both a value that is not a frame object and one whose render frame host is null;
  // the callers report either as a TypeError.
  if (!gin::ConvertFromV8(isolate, value, &frame) || !frame) return nullptr;
  return frame->render_frame_host();
}

std::string CaptureIdOf(content::RenderFrameHost* frame, bool no_echo) {
  content::WebContentsMediaCaptureId id;
  id.render_process_id = frame->GetGlobalId().child_id;
  id.main_render_frame_id = frame->GetRoutingID();
  id.disable_local_echo = no_echo;
  return id.ToString();
}

}  // namespace

void KestruneBrowserContext::SetDisplayMediaRequestHandler(
    DisplayMediaRequestHandler handler) {
  display_media_request_handler_ = std::move(handler);
}

bool KestruneBrowserContext::ChooseDisplayMediaDevice(
    const content::MediaStreamRequest& request,
    content::MediaResponseCallback callback) {
  if (!display_media_request_handler_) return false;
  // The request is bound by value because the handler may answer long after this call has
  // returned. The bound callback can run only once, so a request gets one answer.
  display_media_request_handler_.Run(
      request, base::BindOnce(&KestruneBrowserContext::DisplayMediaDeviceChosen,
                              request, std::move(callback)));
  return true;
}

// static
void KestruneBrowserContext::DisplayMediaDeviceChosen(
    const content::MediaStreamRequest& request,
    content::MediaResponseCallback callback,
    gin::Arguments* args) {
  v8::Isolate* isolate = args->isolate();
  // PeekNext gives an empty handle when the callback was called without arguments. That, null and
  // undefined are the application's way to refuse: the capture fails but nothing is thrown.
  v8::Local<v8::Value> streams = args->PeekNext();
  if (streams.IsEmpty() || streams->IsNullOrUndefined())
    return Fail(std::move(callback));
  if (!streams->IsObject()) {
    // The exception tells the application's script what was wrong; the Fail after it is still
    // needed to answer the page.
    args->ThrowTypeError(
        "Display Media Request streams callback must be called with null or "
        "a valid object");
    return Fail(std::move(callback));
  }
  gin::Dictionary dict(isolate, streams.As<v8::Object>());
  const url::Origin capturer = url::Origin::Create(request.security_origin);
  blink::mojom::StreamDevices devices;

  v8::Local<v8::Value> video;
  // Video is read only when the page asked for it, and `video: undefined` counts as left out. Null
  // does not: it matches neither form below and throws.
  if (request.video_type != MediaStreamType::NO_SERVICE &&
      dict.Get("video", &video) && !video->IsUndefined()) {
    std::string id, name;
    content::WebContents* contents = nullptr;
    // The branch is empty because ReadSource has already filled `id` and `name`. `contents` stays
    // null, which later means no capture handle.
    if (ReadSource(isolate, video, &id, &name)) {
    } else if (content::RenderFrameHost* frame = ReadFrame(isolate, video)) {
      contents = content::WebContents::FromRenderFrameHost(frame);
      id = CaptureIdOf(frame, false);
      name = contents ? base::UTF16ToUTF8(contents->GetTitle()) : "";
    } else {
      args->ThrowTypeError("video must be a WebFrameMain or DesktopCapturerSource");
      return Fail(std::move(callback));
    }
    MediaStreamDevice device(request.video_type, id, name);
    device.display_media_info = DisplayInfo(contents, capturer, id);
    devices.video_device = std::move(device);
  }

  v8::Local<v8::Value> audio;
  if (request.audio_type != MediaStreamType::NO_SERVICE &&
      dict.Get("audio", &audio) && !audio->IsUndefined()) {
    std::string id, name;
    content::WebContents* contents = nullptr;
    if (ReadSource(isolate, audio, &id, &name)) {
    } else if (content::RenderFrameHost* frame = ReadFrame(isolate, audio)) {
      // Local echo is off unless asked for: without enableLocalEcho, `local_echo` stays false and
      // CaptureIdOf gets no_echo = true.
      bool local_echo = false;
      dict.Get("enableLocalEcho", &local_echo);
      contents = content::WebContents::FromRenderFrameHost(frame);
      id = CaptureIdOf(frame, !local_echo);
      name = "Tab audio";
    } else if (audio->IsString()) {
      // The string itself becomes the device id. Conversion cannot fail on type here, since
      // IsString was just checked.
      std::ignore = gin::ConvertFromV8(isolate, audio, &id);
      name = "System audio";
    } else {
      args->ThrowTypeError(
          "audio must be a WebFrameMain, \"loopback\" or \"loopbackWithMute\"");
      return Fail(std::move(callback));
    }
    MediaStreamDevice device(request.audio_type, id, name);
    device.display_media_info =
        DisplayInfo(contents, capturer, request.requested_audio_device_id);
    devices.audio_device = std::move(device);
  }

  // Missing video is an error, missing audio is not. If both were requested, an object with only a
  // video frame succeeds without sound, while one with only `audio: "loopback"` throws here.
  if (request.video_type != MediaStreamType::NO_SERVICE &&
      !devices.video_device) {
    args->ThrowTypeError("Video was requested, but no video stream was provided");
    return Fail(std::move(callback));
  }
  blink::mojom::StreamDevicesSet set;
  set.stream_devices.push_back(std::move(devices));
  std::move(callback).Run(set, MediaStreamRequestResult::OK, nullptr);
}

}  // namespace kestrune
