/*
 * Translates page-level browser records between C++ and V8, mostly for the gin::Converter
 * specializations in the header, which forward to these functions. Enum values become strings
 * through a switch or a table, and structs become plain objects filled key by key, with nested
 * values handed to the blink, gfx and frame converters. Readers report a value of the wrong shape
 * by returning false instead of throwing; the permission status reader is the exception, as it
 * turns every value into an answer.
 */
#include "shell/common/gin_converters/content_converter.h"

#include <string>
#include <string_view>

#include "base/logging.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "gin/wrappable.h"
#include "shell/common/gin_converters/blink_converter.h"
#include "shell/common/gin_converters/frame_converter.h"
#include "shell/common/gin_converters/gfx_converter.h"
#include "shell/common/gin_converters/std_converter.h"
#include "shell/common/gin_helper/destroyable.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/wrapper_lookup.h"

namespace kestrune {

// The switch has no default label, so a compiler that warns about unhandled enumerators can point
// here when a status is added. Until it gets a case, such a status falls through to the empty
// string at the end.
std::string TerminationStatusName(base::TerminationStatus status) {
  switch (status) {
    case base::TERMINATION_STATUS_NORMAL_TERMINATION:
      return "clean-exit";
    case base::TERMINATION_STATUS_ABNORMAL_TERMINATION:
      return "abnormal-exit";
    case base::TERMINATION_STATUS_PROCESS_WAS_KILLED:
      return "killed";
    case base::TERMINATION_STATUS_PROCESS_CRASHED:
      return "crashed";
    case base::TERMINATION_STATUS_STILL_RUNNING:
      return "still-running";
    case base::TERMINATION_STATUS_LAUNCH_FAILED:
      return "launch-failed";
    case base::TERMINATION_STATUS_OOM:
      return "oom";
    // An end marker of the enum rather than a real outcome; it is listed just to keep the switch
    // complete.
    case base::TERMINATION_STATUS_MAX_ENUM:
      break;
  }
  return std::string();
}

namespace {

// Permission names by value; nullptr for values without one.
constexpr const char* kPermissionNames[] = {
    nullptr,                      // 0
    "midiSysex",                  // 1
    nullptr,                      // 2
    "notifications",              // 3
    "geolocation",                // 4
    "mediaKeySystem",             // 5
    "midi",                       // 6
    "persistent-storage",         // 7
    "media",                      // 8 audio capture
    "media",                      // 9 video capture
    "background-sync",            // 10
    nullptr,                      // 11
    "sensors",                    // 12
    "accessibility-events",       // 13
    nullptr,                      // 14
    nullptr,                      // 15
    "payment-handler",            // 16
    "background-fetch",           // 17
    "idle-detection",             // 18
    "periodic-background-sync",   // 19
    "screen-wake-lock",           // 20
    "system-wake-lock",           // 21
    "nfc",                        // 22
    "clipboard-read",             // 23
    "clipboard-sanitized-write",  // 24
    "vr",                         // 25
    "ar",                         // 26
    "storage-access",             // 27
    "media",                      // 28 camera pan, tilt and zoom
    "window-management",          // 29
    "local-fonts",                // 30
    "display-capture",            // 31
    nullptr,                      // 32
    "top-level-storage-access",   // 33
    nullptr,                      // 34
    // The framework's own types, numbered after the engine's.
    "pointerLock",   // 35
    "fullscreen",    // 36
    "openExternal",  // 37
    "serial",        // 38
    "hid",           // 39
    "usb",           // 40
    "keyboardLock",  // 41
};
// Ties the table to the engine's enum. Engine values fill slots 0 to 34, so the framework's first
// name, "pointerLock", must sit at NUM + 1 = 35. If the engine gains a type, NUM grows and the
// build stops here; otherwise every framework name would silently be off by one. Add the new slot
// above, then raise the framework numbers along with it.
static_assert(static_cast<int>(blink::PermissionType::NUM) + 1 == 35);

constexpr EnumNameEntry<content::StopFindAction> kStopFindActions[] = {
    {"activateSelection", content::STOP_FIND_ACTION_ACTIVATE_SELECTION},
    {"clearSelection", content::STOP_FIND_ACTION_CLEAR_SELECTION},
    {"keepSelection", content::STOP_FIND_ACTION_KEEP_SELECTION},
};
// New entries must go in at their sorted place by name, or the build fails: "activateSelection",
// "clearSelection", "keepSelection".
static_assert(IsSortedEnumTable(kStopFindActions));

// How a form control takes text: "plainText", "password", "other" for the
// remaining inputs, "none" for everything that is no input.
const char* InputFieldType(std::optional<blink::mojom::FormControlType> type) {
  using blink::mojom::FormControlType;
  // Has to come before the switch, since dereferencing an empty optional is undefined.
  if (!type)
    return "none";
  switch (*type) {
    case FormControlType::kInputText:
      return "plainText";
    case FormControlType::kInputPassword:
      return "password";
    // Inputs that also accept typed text, such as email, search, number and URL, still count as
    // "other"; just the plain text and password types get names of their own.
    case FormControlType::kInputButton:
    case FormControlType::kInputCheckbox:
    case FormControlType::kInputColor:
    case FormControlType::kInputDate:
    case FormControlType::kInputDatetimeLocal:
    case FormControlType::kInputEmail:
    case FormControlType::kInputFile:
    case FormControlType::kInputHidden:
    case FormControlType::kInputImage:
    case FormControlType::kInputMonth:
    case FormControlType::kInputNumber:
    case FormControlType::kInputRadio:
    case FormControlType::kInputRange:
    case FormControlType::kInputReset:
    case FormControlType::kInputSearch:
    case FormControlType::kInputSubmit:
    case FormControlType::kInputTelephone:
    case FormControlType::kInputTime:
    case FormControlType::kInputUrl:
    case FormControlType::kInputWeek:
      return "other";
    // Catches controls that are no input element, such as text areas and selects. It also catches
    // an input type newly added to the enum, which reads as "none" until it is listed above.
    default:
      return "none";
  }
}

}  // namespace

v8::Local<v8::Value> ConvertContextMenuParamsToJS(
    v8::Isolate* isolate,
    const content::ContextMenuParams& params,
    content::RenderFrameHost* frame) {
  gin_helper::Dictionary dict = gin_helper::Dictionary::CreateEmpty(isolate);
  dict.SetGetter("frame", frame);
  dict.Set("x", params.x);
  dict.Set("y", params.y);
  // URLs are passed as strings. An empty one becomes "", so the key exists even when the click was
  // not on a link.
  dict.Set("linkURL", params.link_url.spec());
  dict.Set("linkText", params.link_text);
  dict.Set("pageURL", params.page_url.spec());
  dict.Set("frameURL", params.frame_url.spec());
  dict.Set("srcURL", params.src_url.spec());
  dict.Set("mediaType",
           ConvertContextMenuMediaTypeToJS(isolate, params.media_type));
  dict.Set("mediaFlags", ConvertMediaFlagsToJS(isolate, params.media_flags));
  // The flag counts for images alone: a video whose params have has_image_contents set still
  // reports false.
  dict.Set(
      "hasImageContents",
      params.media_type == blink::mojom::ContextMenuDataMediaType::kImage &&
          params.has_image_contents);
  dict.Set("isEditable", params.is_editable);
  dict.Set("editFlags", ConvertEditFlagsToJS(isolate, params.edit_flags));
  dict.Set("selectionText", params.selection_text);
  dict.Set("titleText", params.title_text);
  dict.Set("altText", params.alt_text);
  dict.Set("suggestedFilename", params.suggested_filename);
  dict.Set("misspelledWord", params.misspelled_word);
  dict.Set("selectionRect", ConvertRectToJS(isolate, params.selection_rect));
  dict.Set("dictionarySuggestions", params.dictionary_suggestions);
  dict.Set("spellcheckEnabled", params.spellcheck_enabled);
  dict.Set("frameCharset", params.frame_charset);
  dict.Set("referrerPolicy",
           ConvertReferrerPolicyToJS(isolate, params.referrer_policy));
  dict.Set("formControlType",
           ConvertFormControlTypeToJS(isolate, params.form_control_type));
  // Derived from the same field as "formControlType", but coarser: a checkbox and a date input
  // both give "other". The view stays valid because the function returns string literals.
  dict.Set("inputFieldType",
           std::string_view(InputFieldType(params.form_control_type)));
  dict.Set("menuSourceType",
           ConvertMenuSourceTypeToJS(isolate, params.source_type));
  return dict.GetHandle();
}

v8::Local<v8::Value> ConvertPermissionTypeToJS(v8::Isolate* isolate,
                                               blink::PermissionType type) {
  // Compared as an int because the framework's own types, 35 to 41, lie beyond the engine's
  // enumerators.
  int value = static_cast<int>(type);
  const char* name = nullptr;
  // The range check guards the array access, and a slot inside the range may still be null. So 36
  // gives "fullscreen", while 2 (a null slot) and 42 (past the end) both give "unknown". Names
  // can't be mapped back to one value, as 8, 9 and 28 all read "media".
  if (value >= 0 && value < static_cast<int>(std::size(kPermissionNames)))
    name = kPermissionNames[value];
  return gin::StringToV8(isolate, name ? name : "unknown");
}

bool ConvertPermissionStatusFromJS(v8::Isolate* isolate,
                                   v8::Local<v8::Value> value,
                                   blink::mojom::PermissionStatus* out) {
  // An empty handle must be ruled out before the call through it. Truthiness follows JavaScript:
  // true, 1 or an object grants, while undefined, null, 0 and "" deny. The test runs no script, so
  // it can't throw.
  bool granted = !value.IsEmpty() && value->BooleanValue(isolate);
  *out = granted ? blink::mojom::PermissionStatus::GRANTED
                 : blink::mojom::PermissionStatus::DENIED;
  // Never fails, so a handler that returns nothing yields a denial and not a conversion error.
  return true;
}

bool ConvertStopFindActionFromJS(v8::Isolate* isolate,
                                 v8::Local<v8::Value> value,
                                 content::StopFindAction* out) {
  return ConvertEnumFromStringWithLookup(isolate, value, kStopFindActions, out);
}

v8::Local<v8::Value> ConvertWebContentsToJS(
    v8::Isolate* isolate,
    content::WebContents* web_contents) {
  // Both directions use the same lookup, so an object handed out here is the kind that
  // ConvertWebContentsFromJS reads back.
  return gin_helper::WrapperLookup<content::WebContents>::ToV8(isolate,
                                                               web_contents);
}

bool ConvertWebContentsFromJS(v8::Isolate* isolate,
                              v8::Local<v8::Value> value,
                              content::WebContents** out) {
  return gin_helper::WrapperLookup<content::WebContents>::FromV8(isolate, value,
                                                                 out);
}

v8::Local<v8::Value> ConvertReferrerToJS(v8::Isolate* isolate,
                                         const content::Referrer& referrer) {
  gin::Dictionary dict = gin::Dictionary::CreateEmpty(isolate);
  dict.Set("url", referrer.url.spec());
  dict.Set("policy", ConvertReferrerPolicyToJS(isolate, referrer.policy));
  return dict.GetHandle();
}

bool ConvertReferrerFromJS(v8::Isolate* isolate,
                           v8::Local<v8::Value> value,
                           content::Referrer* out) {
  // The cast below is valid for objects alone, so other values are turned away first.
  if (value.IsEmpty() || !value->IsObject())
    return false;
  gin_helper::Dictionary dict(isolate, value.As<v8::Object>());
  std::string url;
  network::mojom::ReferrerPolicy policy;
  // Both keys are read into locals before `out` is written, so a failure leaves the caller's
  // referrer untouched. The early return also keeps `policy` from being used while uninitialized.
  if (!dict.Get("url", &url) || !dict.Get("policy", &policy))
    return false;
  *out = content::Referrer(GURL(url), policy);
  return true;
}

bool ConvertNativeWebKeyboardEventFromJS(v8::Isolate* isolate,
                                         v8::Local<v8::Value> value,
                                         content::NativeWebKeyboardEvent* out) {
  // Fills the part inherited from the engine's keyboard event; the native event's extra flag is
  // read separately below.
  if (value.IsEmpty() || !value->IsObject() ||
      !ConvertWebKeyboardEventFromJS(isolate, value, out)) {
    return false;
  }
  gin_helper::Dictionary dict(isolate, value.As<v8::Object>());
  v8::Local<v8::Value> skip;
  // Takes real booleans only. A 1 or "true" is ignored without failing the conversion, and the
  // flag keeps the value it had.
  if (dict.Get("skipIfUnhandled", &skip) && skip->IsBoolean())
    out->skip_if_unhandled = skip->BooleanValue(isolate);
  return true;
}

v8::Local<v8::Value> ConvertNativeWebKeyboardEventToJS(
    v8::Isolate* isolate,
    const content::NativeWebKeyboardEvent& event) {
  return ConvertWebKeyboardEventToJS(isolate, event);
}

v8::Local<v8::Value> ConvertMediaStreamRequestToJS(
    v8::Isolate* isolate,
    const content::MediaStreamRequest& request) {
  // Needs an entered context, because the properties below are defined in it.
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Object> result = v8::Object::New(isolate);
  // Defines own properties directly, so a setter that script placed on Object.prototype is not
  // run, as a plain Set would do. A thrown exception or a refusal both read as false and end the
  // process through CHECK, which a fresh ordinary object gives no cause for.
  auto define = [&](std::string_view key, v8::Local<v8::Value> value) {
    CHECK(result
              ->CreateDataProperty(context, gin::StringToSymbol(isolate, key),
                                   value)
              .FromMaybe(false));
  };
  // The request holds ids, not a pointer, so the frame is looked up now. It may be gone already,
  // in which case the frame converter receives null.
  define("frame",
         ConvertRenderFrameHostToJS(
             isolate, content::RenderFrameHost::FromID(
                          request.render_process_id, request.render_frame_id)));
  define("securityOrigin",
         gin::StringToV8(isolate, request.security_origin.spec()));
  define("userGesture", v8::Boolean::New(isolate, request.user_gesture));
  // Any type but NO_SERVICE counts, so a screen capture request sets this just as a camera request
  // does.
  define(
      "videoRequested",
      v8::Boolean::New(isolate, request.video_type !=
                                    blink::mojom::MediaStreamType::NO_SERVICE));
  define(
      "audioRequested",
      v8::Boolean::New(isolate, request.audio_type !=
                                    blink::mojom::MediaStreamType::NO_SERVICE));
  return result;
}

}  // namespace kestrune
