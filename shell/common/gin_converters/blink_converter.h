/*
 * Converts blink input events, emulation settings, context-menu data, cache counters, referrers
 * and cloneable messages between C++ and V8 values. The free functions in kestrune do the work,
 * and the gin::Converter specializations below them forward to those functions, so that gin finds
 * the conversion from the C++ type alone. A specialization offers ToV8, FromV8 or both, which
 * fixes the directions a type supports through gin. From-JS functions report success by their
 * return value and fill an output owned by the caller. A caller that does not know an event's kind
 * can ask GetWebInputEventType first and then pick the matching record.
 */
#ifndef SHELL_COMMON_GIN_CONVERTERS_BLINK_CONVERTER_H_
#define SHELL_COMMON_GIN_CONVERTERS_BLINK_CONVERTER_H_

#include <optional>
#include <vector>

#include "blink/public/common/context_menu_data/context_menu_data.h"
#include "blink/public/common/input/web_input_event.h"
#include "blink/public/common/input/web_keyboard_event.h"
#include "blink/public/common/input/web_mouse_event.h"
#include "blink/public/common/input/web_mouse_wheel_event.h"
#include "blink/public/common/web_cache/web_cache_resource_type_stats.h"
#include "blink/public/common/widget/device_emulation_params.h"
#include "blink/public/mojom/forms/form_control_type.h"
#include "blink/public/mojom/loader/referrer.h"
#include "gin/converter.h"
#include "mojo/public/cpp/bindings/transferable_message.h"
#include "services/network/public/mojom/referrer_policy.h"
#include "ui/base/ui_base_types.h"
#include "v8.h"

// Conversions of the page-level input events and records. From-JS
// converters return false on a value they cannot read and write only the
// fields they read; none throws (except the cloneable message, whose
// serializer throws its own error).

namespace kestrune {

// Input-event types by their exact (case-sensitive) names: "mouseDown",
// "keyUp", ..., "undefined" for -1.
bool ConvertWebInputEventTypeFromJS(v8::Isolate* isolate,
                                    v8::Local<v8::Value> value,
                                    blink::WebInputEvent::Type* out);
// Gives the name that the from-JS function accepts. The values -1 to 39 have a name each; a number
// outside that range, such as 40 or -2, also comes out as "undefined" and so reads back as -1.
v8::Local<v8::Value> ConvertWebInputEventTypeToJS(
    v8::Isolate* isolate,
    blink::WebInputEvent::Type type);
// The type named by `value`'s "type", or kUndefined.
blink::WebInputEvent::Type GetWebInputEventType(v8::Isolate* isolate,
                                                v8::Local<v8::Value> value);

// An array of modifier names ("shift", "cmd", ... in any case) to their
// bits; one unknown name fails the whole list.
bool ConvertModifiersFromJS(v8::Isolate* isolate,
                            v8::Local<v8::Value> value,
                            std::vector<int>* out);
// The names of the bits set, in table order.
v8::Local<v8::Value> ConvertModifiersToJS(v8::Isolate* isolate, int modifiers);

// {type, modifiers}: the type is required, a bad modifier list is ignored.
bool ConvertWebInputEventFromJS(v8::Isolate* isolate,
                                v8::Local<v8::Value> value,
                                blink::WebInputEvent* out);
// The result is {type, modifiers, _modifiers}, where "modifiers" lists names and "_modifiers" is
// the raw bit mask. A keyboard record gets the fuller form of ConvertWebKeyboardEventToJS instead.
// The type number alone does not decide this: a mouse record whose type was set to kChar still
// gets the short form, since it has no key fields to read.
v8::Local<v8::Value> ConvertWebInputEventToJS(
    v8::Isolate* isolate,
    const blink::WebInputEvent& event);

// An input event with "keyCode" (a key name), mapped on a US layout.
bool ConvertWebKeyboardEventFromJS(v8::Isolate* isolate,
                                   v8::Local<v8::Value> value,
                                   blink::WebKeyboardEvent* out);
// Adds the key, its code, booleans for the common modifiers and a "location" derived from the
// modifier bits: 3 for the keypad bit, else 1 for left, else 2 for right, else 0. Bits 16 and 2048
// together therefore give 3.
v8::Local<v8::Value> ConvertWebKeyboardEventToJS(
    v8::Isolate* isolate,
    const blink::WebKeyboardEvent& event);

// An input event with "x" and "y" (required) and the optional button,
// screen position, movement and click count.
bool ConvertWebMouseEventFromJS(v8::Isolate* isolate,
                                v8::Local<v8::Value> value,
                                blink::WebMouseEvent* out);
// A mouse event with the optional wheel deltas, ticks and ratios.
bool ConvertWebMouseWheelEventFromJS(v8::Isolate* isolate,
                                     v8::Local<v8::Value> value,
                                     blink::WebMouseWheelEvent* out);

// The options of device emulation; only an unknown "screenPosition" fails.
bool ConvertDeviceEmulationParamsFromJS(v8::Isolate* isolate,
                                        v8::Local<v8::Value> value,
                                        blink::DeviceEmulationParams* out);

v8::Local<v8::Value> ConvertContextMenuMediaTypeToJS(
    v8::Isolate* isolate,
    blink::mojom::ContextMenuDataMediaType type);
// Both an absent type and a number without a name become "none".
v8::Local<v8::Value> ConvertFormControlTypeToJS(
    v8::Isolate* isolate,
    std::optional<blink::mojom::FormControlType> type);
// {canUndo, ...}; "canPaste" also asks whether the clipboard holds
// anything.
v8::Local<v8::Value> ConvertEditFlagsToJS(v8::Isolate* isolate, int edit_flags);
// The object holds a key for each named flag, false where the bit is clear, so script can read a
// flag without testing that it exists.
v8::Local<v8::Value> ConvertMediaFlagsToJS(v8::Isolate* isolate,
                                           int media_flags);

// {count, size, liveSize}; the decoded and purge counters are left out. The count goes out as an
// unsigned 32-bit number, so one above 4294967295 loses its high bits.
v8::Local<v8::Value> ConvertWebCacheResourceTypeStatToJS(
    v8::Isolate* isolate,
    const blink::WebCacheResourceTypeStat& stat);
// One stat object for each resource group; a group with nothing in it is still present, with
// zeros.
v8::Local<v8::Value> ConvertWebCacheResourceTypeStatsToJS(
    v8::Isolate* isolate,
    const blink::WebCacheResourceTypeStats& stats);

// Policy names as in the Referrer-Policy header ("no-referrer", ...).
v8::Local<v8::Value> ConvertReferrerPolicyToJS(
    v8::Isolate* isolate,
    network::mojom::ReferrerPolicy policy);
// Any case.
bool ConvertReferrerPolicyFromJS(v8::Isolate* isolate,
                                 v8::Local<v8::Value> value,
                                 network::mojom::ReferrerPolicy* out);
// {url, policy}, with the URL in its canonical GURL form and the policy named by
// ConvertReferrerPolicyToJS.
v8::Local<v8::Value> ConvertMojomReferrerToJS(
    v8::Isolate* isolate,
    const blink::mojom::Referrer& referrer);

// Builds a fresh script value from the serialized message, so kinds that JSON would lose, such as
// Map, survive.
v8::Local<v8::Value> ConvertCloneableMessageToJS(
    v8::Isolate* isolate,
    const mojo::CloneableMessage& message);
// For a value that cannot be cloned, such as a function, this returns false with a V8 exception
// pending. The caller should then return to script and let that error surface instead of throwing
// its own.
bool ConvertCloneableMessageFromJS(v8::Isolate* isolate,
                                   v8::Local<v8::Value> value,
                                   mojo::CloneableMessage* out);

// "mouse", "touchMenu", ...; "none" for a value without a name.
v8::Local<v8::Value> ConvertMenuSourceTypeToJS(v8::Isolate* isolate,
                                               ui::MenuSourceType type);
// "mouse", "touchMenu", ... (case-sensitive).
bool ConvertMenuSourceTypeFromJS(v8::Isolate* isolate,
                                 v8::Local<v8::Value> value,
                                 ui::MenuSourceType* out);

}  // namespace kestrune

namespace gin {

// "undefined" is a valid name, so a true result from FromV8 does not mean that the type is a
// usable one.
template <>
struct Converter<blink::WebInputEvent::Type> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   blink::WebInputEvent::Type val) {
    return kestrune::ConvertWebInputEventTypeToJS(isolate, val);
  }
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     blink::WebInputEvent::Type* out) {
    return kestrune::ConvertWebInputEventTypeFromJS(isolate, val, out);
  }
};

// FromV8 fills only what the events have in common: the type, the modifiers and the time stamp,
// which is set on success. Mouse or key data in the object is dropped here, so use the
// specialization of the concrete event to keep it.
template <>
struct Converter<blink::WebInputEvent> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const blink::WebInputEvent& val) {
    return kestrune::ConvertWebInputEventToJS(isolate, val);
  }
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     blink::WebInputEvent* out) {
    return kestrune::ConvertWebInputEventFromJS(isolate, val, out);
  }
};

// The two directions are not mirror images: script names the key in "keyCode" and gets it back as
// "key" and "code". An object made by ToV8 has no "keyCode", so FromV8 refuses it.
template <>
struct Converter<blink::WebKeyboardEvent> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const blink::WebKeyboardEvent& val) {
    return kestrune::ConvertWebKeyboardEventToJS(isolate, val);
  }
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     blink::WebKeyboardEvent* out) {
    return kestrune::ConvertWebKeyboardEventFromJS(isolate, val, out);
  }
};

// There is no ToV8, so sending a WebMouseEvent to script through this specialization does not
// compile. Seen as its WebInputEvent base it can still go out, in the short form.
template <>
struct Converter<blink::WebMouseEvent> {
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     blink::WebMouseEvent* out) {
    return kestrune::ConvertWebMouseEventFromJS(isolate, val, out);
  }
};

// Specializations match the exact type, so a wheel event needs its own entry; the mouse one would
// leave the deltas unread.
template <>
struct Converter<blink::WebMouseWheelEvent> {
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     blink::WebMouseWheelEvent* out) {
    return kestrune::ConvertWebMouseWheelEventFromJS(isolate, val, out);
  }
};

// Fields that are missing or of the wrong kind keep the values already in `out`, so the caller
// should fill in its defaults before converting.
template <>
struct Converter<blink::DeviceEmulationParams> {
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     blink::DeviceEmulationParams* out) {
    return kestrune::ConvertDeviceEmulationParamsFromJS(isolate, val, out);
  }
};

template <>
struct Converter<blink::mojom::ContextMenuDataMediaType> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   blink::mojom::ContextMenuDataMediaType val) {
    return kestrune::ConvertContextMenuMediaTypeToJS(isolate, val);
  }
};

// The specialization is for the optional itself, so that an absent type reaches script as the
// string "none".
template <>
struct Converter<std::optional<blink::mojom::FormControlType>> {
  static v8::Local<v8::Value> ToV8(
      v8::Isolate* isolate,
      const std::optional<blink::mojom::FormControlType>& val) {
    return kestrune::ConvertFormControlTypeToJS(isolate, val);
  }
};

template <>
struct Converter<blink::WebCacheResourceTypeStat> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const blink::WebCacheResourceTypeStat& val) {
    return kestrune::ConvertWebCacheResourceTypeStatToJS(isolate, val);
  }
};

template <>
struct Converter<blink::WebCacheResourceTypeStats> {
  static v8::Local<v8::Value> ToV8(
      v8::Isolate* isolate,
      const blink::WebCacheResourceTypeStats& val) {
    return kestrune::ConvertWebCacheResourceTypeStatsToJS(isolate, val);
  }
};

// kOriginWhenCrossOrigin goes out as "no-referrer", which reads back as kNever, so that one policy
// does not survive a round trip.
template <>
struct Converter<network::mojom::ReferrerPolicy> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   network::mojom::ReferrerPolicy val) {
    return kestrune::ConvertReferrerPolicyToJS(isolate, val);
  }
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     network::mojom::ReferrerPolicy* out) {
    return kestrune::ConvertReferrerPolicyFromJS(isolate, val, out);
  }
};

template <>
struct Converter<blink::mojom::Referrer> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const blink::mojom::Referrer& val) {
    return kestrune::ConvertMojomReferrerToJS(isolate, val);
  }
};

template <>
struct Converter<mojo::CloneableMessage> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const mojo::CloneableMessage& val) {
    return kestrune::ConvertCloneableMessageToJS(isolate, val);
  }
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     mojo::CloneableMessage* out) {
    return kestrune::ConvertCloneableMessageFromJS(isolate, val, out);
  }
};

// FromV8 leaves `out` alone on an unknown name, so a value set beforehand can serve as the
// fallback.
template <>
struct Converter<ui::MenuSourceType> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   ui::MenuSourceType type) {
    return kestrune::ConvertMenuSourceTypeToJS(isolate, type);
  }
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     ui::MenuSourceType* out) {
    return kestrune::ConvertMenuSourceTypeFromJS(isolate, val, out);
  }
};

}  // namespace gin

#endif  // SHELL_COMMON_GIN_CONVERTERS_BLINK_CONVERTER_H_
