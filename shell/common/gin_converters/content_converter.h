#ifndef SHELL_COMMON_GIN_CONVERTERS_CONTENT_CONVERTER_H_
#define SHELL_COMMON_GIN_CONVERTERS_CONTENT_CONVERTER_H_

#include <string>
#include <utility>

#include "base/process/kill.h"
#include "blink/public/common/permissions/permission_utils.h"
#include "blink/public/mojom/permissions/permission_status.h"
#include "content/public/browser/context_menu_params.h"
#include "content/public/browser/media_stream_request.h"
#include "content/public/common/input/native_web_keyboard_event.h"
#include "content/public/common/referrer.h"
#include "content/public/common/stop_find_action.h"
#include "gin/converter.h"
#include "v8.h"

namespace content {
class RenderFrameHost;
class WebContents;
}  // namespace content

// Conversions of the page-level records the framework's modules hand to
// event handlers or read from their answers. None throws.

namespace kestrune {

// How a child process ended, by name: "clean-exit", "abnormal-exit",
// "killed", "crashed", "still-running", "launch-failed", "oom"; empty for
// any other value.
std::string TerminationStatusName(base::TerminationStatus status);

// The record a "context-menu" handler receives. Its "frame" is read lazily
// (undefined once the frame is gone) and is not enumerable.
v8::Local<v8::Value> ConvertContextMenuParamsToJS(
    v8::Isolate* isolate,
    const content::ContextMenuParams& params,
    content::RenderFrameHost* frame);

// The name of a permission type (the engine's, and the framework's own from
// 35 up); "unknown" for values without one.
v8::Local<v8::Value> ConvertPermissionTypeToJS(v8::Isolate* isolate,
                                               blink::PermissionType type);
// A handler's answer: truthy grants, anything else denies.
bool ConvertPermissionStatusFromJS(v8::Isolate* isolate,
                                   v8::Local<v8::Value> value,
                                   blink::mojom::PermissionStatus* out);

// "clearSelection", "keepSelection" or "activateSelection".
bool ConvertStopFindActionFromJS(v8::Isolate* isolate,
                                 v8::Local<v8::Value> value,
                                 content::StopFindAction* out);

// The page's WebContents, made on first use; null for no page.
v8::Local<v8::Value> ConvertWebContentsToJS(v8::Isolate* isolate,
                                            content::WebContents* web_contents);
// A WebContents that is not destroyed, to its page.
bool ConvertWebContentsFromJS(v8::Isolate* isolate,
                              v8::Local<v8::Value> value,
                              content::WebContents** out);

v8::Local<v8::Value> ConvertReferrerToJS(v8::Isolate* isolate,
                                         const content::Referrer& referrer);
// {url, policy}, both required.
bool ConvertReferrerFromJS(v8::Isolate* isolate,
                           v8::Local<v8::Value> value,
                           content::Referrer* out);

// A keyboard event object plus the optional "skipIfUnhandled".
bool ConvertNativeWebKeyboardEventFromJS(v8::Isolate* isolate,
                                         v8::Local<v8::Value> value,
                                         content::NativeWebKeyboardEvent* out);
v8::Local<v8::Value> ConvertNativeWebKeyboardEventToJS(
    v8::Isolate* isolate,
    const content::NativeWebKeyboardEvent& event);

v8::Local<v8::Value> ConvertMediaStreamRequestToJS(
    v8::Isolate* isolate,
    const content::MediaStreamRequest& request);

}  // namespace kestrune

namespace gin {

template <>
struct Converter<
    std::pair<content::ContextMenuParams, content::RenderFrameHost*>> {
  static v8::Local<v8::Value> ToV8(
      v8::Isolate* isolate,
      const std::pair<content::ContextMenuParams, content::RenderFrameHost*>&
          val) {
    return kestrune::ConvertContextMenuParamsToJS(isolate, val.first,
                                                  val.second);
  }
};

template <>
struct Converter<blink::PermissionType> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   blink::PermissionType val) {
    return kestrune::ConvertPermissionTypeToJS(isolate, val);
  }
};

template <>
struct Converter<blink::mojom::PermissionStatus> {
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     blink::mojom::PermissionStatus* out) {
    return kestrune::ConvertPermissionStatusFromJS(isolate, val, out);
  }
};

template <>
struct Converter<content::StopFindAction> {
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     content::StopFindAction* out) {
    return kestrune::ConvertStopFindActionFromJS(isolate, val, out);
  }
};

template <>
struct Converter<content::WebContents*> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   content::WebContents* val) {
    return kestrune::ConvertWebContentsToJS(isolate, val);
  }
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     content::WebContents** out) {
    return kestrune::ConvertWebContentsFromJS(isolate, val, out);
  }
};

template <>
struct Converter<content::Referrer> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const content::Referrer& val) {
    return kestrune::ConvertReferrerToJS(isolate, val);
  }
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     content::Referrer* out) {
    return kestrune::ConvertReferrerFromJS(isolate, val, out);
  }
};

template <>
struct Converter<content::NativeWebKeyboardEvent> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const content::NativeWebKeyboardEvent& val) {
    return kestrune::ConvertNativeWebKeyboardEventToJS(isolate, val);
  }
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     content::NativeWebKeyboardEvent* out) {
    return kestrune::ConvertNativeWebKeyboardEventFromJS(isolate, val, out);
  }
};

template <>
struct Converter<content::MediaStreamRequest> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const content::MediaStreamRequest& val) {
    return kestrune::ConvertMediaStreamRequestToJS(isolate, val);
  }
};

}  // namespace gin

#endif  // SHELL_COMMON_GIN_CONVERTERS_CONTENT_CONVERTER_H_
