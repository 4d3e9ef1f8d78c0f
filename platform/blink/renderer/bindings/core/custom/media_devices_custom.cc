// navigator.mediaDevices: getUserMedia(), getDisplayMedia() and
// enumerateDevices(), and the track lists of a stream
// (core/mediastream).

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "blink/bindings/v8_custom.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/navigator.h"
#include "blink/renderer/core/mediastream/media_stream.h"
#include "blink/renderer/core/script/run_in_context.h"

namespace blink {
namespace custom {

namespace {

using bindings::ArgContext;
using bindings::ExceptionContext;

// blink::mojom::MediaStreamType.
enum Type {
  // Doubles as "not asked for": ReadTrack() starts from it, and Request() turns down a call where
  // both types still have it. The values go to the frame client as plain integers, so they must
  // keep matching the mojom enum.
  kNoService = 0,
  kDeviceAudio = 1,
  kDeviceVideo = 2,
  kTabAudio = 3,
  kTabVideo = 4,
  kDesktopVideo = 5,
  kDesktopAudio = 6,
  kDisplayVideo = 7,
  kDisplayAudio = 8,
};

// Whatever isn't listed counts as not audio, and the callers then label it as video: 8 gives true,
// 7 gives false. A new audio type has to be added here too.
bool IsAudio(int type) {
  return type == kDeviceAudio || type == kTabAudio || type == kDesktopAudio ||
         type == kDisplayAudio;
}

// A promise of the calling context, settled later from a task.
struct Pending {
  // A plain pointer, so the isolate has to outlive this object.
  v8::Isolate* isolate;
  // Global handles, because the local ones of the binding call are gone by the time a later task
  // settles the promise.
  v8::Global<v8::Context> context;
  v8::Global<v8::Promise::Resolver> resolver;

  // Settles from a task. The value comes from a function rather than ready-made, so that it is
  // created only if the context can still run script, and inside that context.
  template <typename Make>
  void Settle(bool resolve, Make make) {
    // A task may arrive with no handle scope open, and the local handles below need one.
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> local = context.Get(isolate);
    // A context that no longer has a script state is left alone: the value isn't made and the
    // promise stays pending.
    if (!ScriptState::From(local)) return;
    RunInContext(local, [&] {
      // Made inside RunInContext() since the function may depend on the current context, as the
      // one in enumerateDevices() does when it fills its array.
      v8::Local<v8::Value> value = make();
      v8::Local<v8::Promise::Resolver> r = resolver.Get(isolate);
      if (resolve)
        r->Resolve(local, value).Check();
      else
        r->Reject(local, value).Check();
    });
  }
};

// Starts a promise in the calling context and returns its keeper, or null if V8 couldn't make the
// resolver; callers then just return.
std::unique_ptr<Pending> Begin(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Promise::Resolver> resolver;
  if (!v8::Promise::Resolver::New(context).ToLocal(&resolver)) return nullptr;
  // The page's return value is fixed here, so from now on callers report errors by rejecting
  // instead of throwing.
  info.GetReturnValue().Set(resolver->GetPromise());
  auto pending = std::make_unique<Pending>();
  pending->isolate = isolate;
  pending->context.Reset(isolate, context);
  pending->resolver.Reset(isolate, resolver);
  return pending;
}

// For failures found during the binding call itself. That call's context and handle scope are
// still in place, so it needs none of the set-up in Settle(). Nothing else may settle the promise
// afterwards, so callers return straight away.
void RejectNow(Pending& pending, v8::Local<v8::Value> error) {
  v8::Local<v8::Context> context = pending.context.Get(pending.isolate);
  pending.resolver.Get(pending.isolate)->Reject(context, error).Check();
}

// The frame the call was made in, or null.
LocalFrame* FrameOf(v8::Isolate* isolate) {
  LocalDOMWindow* window = bindings::CurrentWindow(isolate);
  return window ? window->frame() : nullptr;
}

FrameClient* ClientOf(LocalFrame* frame) {
  // Climbs from the frame to its nearest ancestor with a client, so a subframe without its own
  // uses its parent's. A null frame skips the loop and gives null.
  for (LocalFrame* f = frame; f; f = f->Parent())
    if (f->client()) return f->client();
  return nullptr;
}

// One of `audio`/`video` of the constraints: the source type asked for
// and the device it names. False when reading it threw.
bool ReadTrack(const ArgContext& ac, v8::Local<v8::Value> value, int device,
               int desktop, int tab, int* type, std::string* device_id) {
  v8::Isolate* isolate = ac.isolate;
  *type = kNoService;
  if (value->IsUndefined() || value->IsNull()) return true;
  if (!value->IsObject()) {
    // Other plain values count by truthiness: true asks for the default device, while false, 0 and
    // "" leave the type at kNoService.
    if (value->BooleanValue(isolate)) *type = device;
    return true;
  }
  *type = device;
  // An object asks for the device even when it is empty, as in {audio: {}}; what follows only
  // refines the type and the device.
  v8::Local<v8::Value> mandatory, id;
  if (!bindings::DictionaryGet(ac, value, "mandatory", &mandatory)) return false;
  if (mandatory->IsObject()) {
    // The older form that names a desktop or tab source.
    v8::Local<v8::Value> source, source_id;
    if (!bindings::DictionaryGet(ac, mandatory, "chromeMediaSource", &source) ||
        !bindings::DictionaryGet(ac, mandatory, "chromeMediaSourceId",
                                 &source_id))
      return false;
    std::string name;
    if (!source->IsUndefined() && !bindings::ToDOMString(ac, source, &name))
      return false;
    // An unknown or missing source name keeps the device type. For video, "screen" gives
    // kDesktopVideo (5) and "tab" gives kTabVideo (4).
    if (name == "desktop" || name == "screen") *type = desktop;
    if (name == "tab") *type = tab;
    if (!source_id->IsUndefined() &&
        !bindings::ToDOMString(ac, source_id, device_id))
      return false;
    // The older form is complete in itself: deviceId isn't read when mandatory is an object.
    return true;
  }
  if (!bindings::DictionaryGet(ac, value, "deviceId", &id)) return false;
  // deviceId may be a plain value or an object holding exact or ideal. The exact one wins: {exact:
  // "a", ideal: "b"} gives "a", and ideal is read only when exact is undefined.
  if (id->IsObject()) {
    v8::Local<v8::Value> exact;
    if (!bindings::DictionaryGet(ac, id, "exact", &exact)) return false;
    if (exact->IsUndefined() &&
        !bindings::DictionaryGet(ac, id, "ideal", &exact))
      return false;
    // If neither was given this is undefined, and the check below then leaves the device id
    // untouched.
    id = exact;
  }
  if (!id->IsUndefined() && !bindings::ToDOMString(ac, id, device_id))
    return false;
  return true;
}

// Makes the DOMException for a failed request. Success, 0, has no case of its own; the caller
// swaps it for 4 when no device came back.
v8::Local<v8::Value> ErrorFor(v8::Isolate* isolate, int result) {
  // blink::mojom::MediaStreamRequestResult.
  switch (result) {
    case 1:   // PERMISSION_DENIED
    case 2:   // PERMISSION_DISMISSED
    case 14:  // KILL_SWITCH_ON
    case 15:  // SYSTEM_PERMISSION_DENIED
      return bindings::CreateDOMException(
          isolate, DOMExceptionCode::kNotAllowedError, "Permission denied");
    case 4:  // NO_HARDWARE
      return bindings::CreateDOMException(
          isolate, DOMExceptionCode::kNotFoundError, "Requested device not found");
    case 9:  // CONSTRAINT_NOT_SATISFIED
      return bindings::CreateDOMException(
          isolate, DOMExceptionCode::kNotFoundError,
          "The requested device is not available");
    case 5:  // INVALID_SECURITY_ORIGIN
      return bindings::CreateDOMException(
          isolate, DOMExceptionCode::kSecurityError, "Invalid security origin");
    case 12:  // NOT_SUPPORTED
      return bindings::CreateDOMException(
          isolate, DOMExceptionCode::kNotSupportedError, "Not supported");
    case 10:  // TRACK_START_FAILURE_AUDIO
    case 11:  // TRACK_START_FAILURE_VIDEO
    case 16:  // DEVICE_IN_USE
      return bindings::CreateDOMException(
          isolate, DOMExceptionCode::kNotReadableError, "Could not start source");
    // Codes without a case above end up here, so a new result is reported as an AbortError until
    // it gets its own case.
    default:
      return bindings::CreateDOMException(
          isolate, DOMExceptionCode::kAbortError, "Could not start source");
  }
}

// Shared by getUserMedia() and getDisplayMedia(). It reads the constraints into a request, checks
// it, and passes it to the frame client with a callback that owns the promise. The flag picks the
// error prefix, the source types and whether a user gesture is required.
void Request(const v8::FunctionCallbackInfo<v8::Value>& info, bool display) {
  static const ExceptionContext user_ctx{ExceptionContext::Kind::kOperation,
                                         "MediaDevices", "getUserMedia"};
  static const ExceptionContext display_ctx{
      ExceptionContext::Kind::kOperation, "MediaDevices", "getDisplayMedia"};
  const ExceptionContext& ctx = display ? display_ctx : user_ctx;
  v8::Isolate* isolate = info.GetIsolate();
  // The one error that is thrown; those found once the promise exists reject it.
  if (!bindings::ToImpl<MediaDevices>(info.Holder()))
    return bindings::ThrowIllegalInvocation(isolate);
  std::unique_ptr<Pending> pending = Begin(info);
  if (!pending) return;
  v8::Local<v8::Value> constraints =
      info.Length() > 0 ? info[0] : v8::Undefined(isolate).As<v8::Value>();
  ArgContext ac{isolate, &ctx, 1};
  v8::Local<v8::Value> audio, video;
  FrameClient::MediaRequest request;
  {
    // Reading the constraints can run getters in the page. The try-catch holds what they throw so
    // that it becomes the rejection reason instead of leaving the call as an exception.
    v8::TryCatch try_catch(isolate);
    if (!bindings::DictionaryGet(ac, constraints, "audio", &audio) ||
        !bindings::DictionaryGet(ac, constraints, "video", &video))
      return RejectNow(*pending, try_catch.Exception());
    if (display) {
      // The screen is always what is asked for; sound only when named.
      if (video->IsUndefined()) video = v8::True(isolate);
      // All three source types are the same here, so a chromeMediaSource name can't turn a display
      // request into a desktop or tab one.
      if (!ReadTrack(ac, audio, kDisplayAudio, kDisplayAudio, kDisplayAudio,
                     &request.audio_type, &request.audio_device_id) ||
          !ReadTrack(ac, video, kDisplayVideo, kDisplayVideo, kDisplayVideo,
                     &request.video_type, &request.video_device_id))
        return RejectNow(*pending, try_catch.Exception());
    } else if (!ReadTrack(ac, audio, kDeviceAudio, kDesktopAudio, kTabAudio,
                          &request.audio_type, &request.audio_device_id) ||
               !ReadTrack(ac, video, kDeviceVideo, kDesktopVideo, kTabVideo,
                          &request.video_type, &request.video_device_id)) {
      return RejectNow(*pending, try_catch.Exception());
    }
  }
  // Reached by {} or {audio: false, video: false} in getUserMedia(), where neither track was asked
  // for.
  if (request.audio_type == kNoService && request.video_type == kNoService) {
    return RejectNow(*pending, v8::Exception::TypeError(bindings::V8String(
                                   isolate, bindings::ErrorPrefix(ctx) +
                                                "At least one of audio and "
                                                "video must be requested")));
  }
  LocalFrame* frame = FrameOf(isolate);
  FrameClient* client = ClientOf(frame);
  // A call from a window with no frame, or with no client on the way up, has nobody to ask.
  if (!frame || !client) {
    return RejectNow(*pending, bindings::CreateDOMException(
                                   isolate, DOMExceptionCode::kInvalidStateError,
                                   "The document is not active."));
  }
  // Passed on for both methods, but only getDisplayMedia() insists on it. It is read now because
  // activation is transient and may have lapsed by the time the answer comes.
  request.user_gesture = frame->HasTransientUserActivation();
  if (display && !request.user_gesture) {
    return RejectNow(*pending,
                     bindings::CreateDOMException(
                         isolate, DOMExceptionCode::kInvalidAccessError,
                         bindings::ErrorPrefix(ctx) +
                             "getDisplayMedia() requires transient activation "
                             "(user gesture)."));
  }
  // The promise moves into the callback, so nothing after this call may use it.
  client->RequestMediaStream(
      request,
      base::BindOnce(
          [](std::unique_ptr<Pending> pending, int result,
             std::vector<FrameClient::MediaDevice> devices) {
            v8::Isolate* isolate = pending->isolate;
            // Success with an empty list would give a stream without tracks, so it is treated as
            // 4, no hardware, and rejects with a NotFoundError. Other failures keep their own
            // code.
            if (result != 0 || devices.empty()) {
              pending->Settle(false, [&] {
                return ErrorFor(isolate, result == 0 ? 4 : result);
              });
              return;
            }
            std::vector<scoped_refptr<MediaStreamTrack>> tracks;
            for (const auto& device : devices) {
              // One track per device, in the order the client listed them.
              tracks.push_back(MediaStreamTrack::Create(
                  IsAudio(device.type) ? "audio" : "video", device.name));
            }
            scoped_refptr<MediaStream> stream =
                MediaStream::Create(std::move(tracks));
            // Wrapped inside the lambda, not before it, so that the stream's wrapper is created in
            // the promise's own context.
            pending->Settle(true, [&] { return bindings::ToV8(isolate, stream); });
          },
          std::move(pending)));
}

// Copies the stream's tracks, in order, into a new array on each call, so changes the page makes
// to the array don't reach the stream. A null kind takes them all.
void ReturnTracks(const v8::FunctionCallbackInfo<v8::Value>& info,
                  const char* kind) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* stream = bindings::ToImpl<MediaStream>(info.Holder());
  if (!stream) return bindings::ThrowIllegalInvocation(isolate);
  v8::Local<v8::Array> out = v8::Array::New(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // Counts the tracks kept rather than those visited, which leaves no holes: from audio, video,
  // video, the video list has entries 0 and 1.
  uint32_t n = 0;
  for (const auto& track : stream->tracks()) {
    if (kind && track->kind() != kind) continue;
    out->Set(context, n++, bindings::ToV8(isolate, track)).Check();
  }
  info.GetReturnValue().Set(out);
}

}  // namespace

void Navigator_mediaDevices_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* navigator = bindings::ToImpl<Navigator>(info.Holder());
  if (!navigator) return bindings::ThrowIllegalInvocation(info.GetIsolate());
  // A navigator that has lost its window leaves the return value unset, which the page sees as
  // undefined.
  if (LocalDOMWindow* window = navigator->window())
    bindings::SetReturn(info, MediaDevices::From(*window));
}

void MediaDevices_getUserMedia_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  Request(info, false);
}

void MediaDevices_getDisplayMedia_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  Request(info, true);
}

void MediaDevices_enumerateDevices_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  if (!bindings::ToImpl<MediaDevices>(info.Holder()))
    return bindings::ThrowIllegalInvocation(isolate);
  std::unique_ptr<Pending> pending = Begin(info);
  if (!pending) return;
  FrameClient* client = ClientOf(FrameOf(isolate));
  // ClientOf() accepts a null frame, so this one test covers both a missing frame and a missing
  // client.
  if (!client) {
    return RejectNow(*pending, bindings::CreateDOMException(
                                   isolate, DOMExceptionCode::kInvalidStateError,
                                   "The document is not active."));
  }
  client->EnumerateMediaDevices(base::BindOnce(
      [](std::unique_ptr<Pending> pending,
         std::vector<FrameClient::MediaDevice> devices) {
        v8::Isolate* isolate = pending->isolate;
        // This always resolves: an empty list becomes an empty array, unlike in Request(), where
        // it is an error.
        pending->Settle(true, [&] {
          // The promise's context, since Settle() runs this lambda inside it; the array and its
          // entries are created there.
          v8::Local<v8::Context> context = isolate->GetCurrentContext();
          v8::Local<v8::Array> out = v8::Array::New(isolate);
          uint32_t n = 0;
          for (const auto& device : devices) {
            // Types that aren't audio are listed as "videoinput": type 1 gives "audioinput", type
            // 2 "videoinput".
            scoped_refptr<MediaDeviceInfo> entry = MediaDeviceInfo::Create(
                device.id, IsAudio(device.type) ? "audioinput" : "videoinput",
                device.name, std::string());
            out->Set(context, n++, bindings::ToV8(isolate, entry)).Check();
          }
          return out.As<v8::Value>();
        });
      },
      std::move(pending)));
}

void MediaStream_getTracks_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  ReturnTracks(info, nullptr);
}

void MediaStream_getAudioTracks_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  ReturnTracks(info, "audio");
}

void MediaStream_getVideoTracks_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  ReturnTracks(info, "video");
}

}  // namespace custom
}  // namespace blink
