/*
 * Converts between script values and Blink's input events, emulation parameters, context menu
 * data, cache statistics, referrers and cloneable messages. Enumerations go through constant
 * tables, some searched by name and some indexed by value, with static_asserts guarding their
 * order or length. Input events are read in layers: the wheel converter calls the mouse converter,
 * which like the keyboard converter first calls the general one for type, modifiers and time
 * stamp. These readers fill the caller's event as they go, so after a false return part of it may
 * already be written. The functions share no mutable state; ConvertEditFlagsToJS also looks at the
 * system clipboard.
 */
#include "shell/common/gin_converters/blink_converter.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversion_utils.h"
#include "base/strings/utf_string_conversions.h"
#include "blink/public/common/input/web_input_event_flags.h"
#include "gin/dictionary.h"
#include "shell/common/gin_converters/gfx_converter.h"
#include "shell/common/gin_converters/std_converter.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/keyboard_util.h"
#include "shell/common/v8_value_serializer.h"
#include "ui/base/clipboard/clipboard.h"
#include "ui/events/keycodes/dom/keycode_converter.h"
#include "ui/events/keycodes/keyboard_code_conversion.h"

namespace kestrune {

namespace {

using Type = blink::WebInputEvent::Type;
using blink::WebInputEvent;

// In value order from -1 (kUndefined).
constexpr const char* kInputEventTypeNames[] = {
    "undefined",
    "mouseDown",
    "mouseUp",
    "mouseMove",
    "mouseEnter",
    "mouseLeave",
    "contextMenu",
    "mouseWheel",
    "rawKeyDown",
    "keyDown",
    "keyUp",
    "char",
    "gestureScrollBegin",
    "gestureScrollEnd",
    "gestureScrollUpdate",
    "gestureFlingStart",
    "gestureFlingCancel",
    "gesturePinchBegin",
    "gesturePinchEnd",
    "gesturePinchUpdate",
    "gestureTapDown",
    "gestureShowPress",
    "gestureTap",
    "gestureTapCancel",
    "gestureShortPress",
    "gestureLongPress",
    "gestureLongTap",
    "gestureTwoFingerTap",
    "gestureTapUnconfirmed",
    "gestureDoubleTap",
    "touchStart",
    "touchMove",
    "touchEnd",
    "touchCancel",
    "touchScrollStarted",
    "pointerDown",
    "pointerUp",
    "pointerMove",
    "pointerRawUpdate",
    "pointerCancel",
    "pointerCausedUaAction",
};
// Catches a type added without a name, but not two names in the wrong order. kTypeFirst is -1 and
// wraps as size_t, yet the unsigned subtraction still comes out right: 39 - (-1) + 1 = 41 names.
static_assert(std::size(kInputEventTypeNames) ==
              static_cast<size_t>(Type::kTypeLast) -
                  static_cast<size_t>(Type::kTypeFirst) + 1);

// Sorted by name; the to-JS direction lists set bits in this order.
constexpr EnumNameEntry<int> kModifiers[] = {
    {"alt", WebInputEvent::kAltKey},
    {"capslock", WebInputEvent::kCapsLockOn},
    {"control", WebInputEvent::kControlKey},
    {"isautorepeat", WebInputEvent::kIsAutoRepeat},
    {"iskeypad", WebInputEvent::kIsKeyPad},
    {"left", WebInputEvent::kIsLeft},
    {"leftbuttondown", WebInputEvent::kLeftButtonDown},
    {"meta", WebInputEvent::kMetaKey},
    {"middlebuttondown", WebInputEvent::kMiddleButtonDown},
    {"numlock", WebInputEvent::kNumLockOn},
    {"right", WebInputEvent::kIsRight},
    {"rightbuttondown", WebInputEvent::kRightButtonDown},
    {"shift", WebInputEvent::kShiftKey},
};
// Tables given to ConvertEnumFromStringWithLookup carry this check, so a new entry must go in at
// its sorted place or the build stops.
static_assert(IsSortedEnumTable(kModifiers));

// Extra spellings accepted from script only. They are kept out of kModifiers because the to-JS
// direction walks that table: with them in it, one kMetaKey bit would come back as "cmd",
// "command" and "meta".
constexpr EnumNameEntry<int> kModifierAliases[] = {
    {"cmd", WebInputEvent::kMetaKey},
    {"command", WebInputEvent::kMetaKey},
    {"ctrl", WebInputEvent::kControlKey},
};
static_assert(IsSortedEnumTable(kModifierAliases));

// Names are all lower case because the lookup lower-cases the script's text before comparing.
constexpr EnumNameEntry<blink::WebMouseEvent::Button> kMouseButtons[] = {
    {"left", blink::WebMouseEvent::Button::kLeft},
    {"middle", blink::WebMouseEvent::Button::kMiddle},
    {"right", blink::WebMouseEvent::Button::kRight},
};
static_assert(IsSortedEnumTable(kMouseButtons));

using network::mojom::ReferrerPolicy;

// The names are the web's Referrer-Policy values plus "default". Two enumerators are named
// differently from their strings: kNever is "no-referrer" and kAlways is "unsafe-url".
constexpr EnumNameEntry<ReferrerPolicy> kReferrerPolicies[] = {
    {"default", ReferrerPolicy::kDefault},
    {"no-referrer", ReferrerPolicy::kNever},
    {"no-referrer-when-downgrade", ReferrerPolicy::kNoReferrerWhenDowngrade},
    {"origin", ReferrerPolicy::kOrigin},
    {"same-origin", ReferrerPolicy::kSameOrigin},
    {"strict-origin", ReferrerPolicy::kStrictOrigin},
    {"strict-origin-when-cross-origin",
     ReferrerPolicy::kStrictOriginWhenCrossOrigin},
    {"unsafe-url", ReferrerPolicy::kAlways},
};
static_assert(IsSortedEnumTable(kReferrerPolicies));

// These names contain capitals, so they must be looked up without lower-casing the input; see
// ConvertMenuSourceTypeFromJS.
constexpr EnumNameEntry<ui::MenuSourceType> kMenuSourceTypes[] = {
    {"adjustSelection", ui::MENU_SOURCE_ADJUST_SELECTION},
    {"adjustSelectionReset", ui::MENU_SOURCE_ADJUST_SELECTION_RESET},
    {"keyboard", ui::MENU_SOURCE_KEYBOARD},
    {"longPress", ui::MENU_SOURCE_LONG_PRESS},
    {"longTap", ui::MENU_SOURCE_LONG_TAP},
    {"mouse", ui::MENU_SOURCE_MOUSE},
    {"none", ui::MENU_SOURCE_NONE},
    {"stylus", ui::MENU_SOURCE_STYLUS},
    {"touch", ui::MENU_SOURCE_TOUCH},
    {"touchHandle", ui::MENU_SOURCE_TOUCH_HANDLE},
    {"touchMenu", ui::MENU_SOURCE_TOUCH_EDIT_MENU},
};
static_assert(IsSortedEnumTable(kMenuSourceTypes));

// Indexed by the enumerator's numeric value, so an entry's position decides which type it names.
// Entries can't be sorted or moved on their own.
constexpr const char* kFormControlTypeNames[] = {
    "button-button",   "submit-button",
    "reset-button",    "select-list",
    "field-set",       "input-button",
    "input-checkbox",  "input-color",
    "input-date",      "input-datetime-local",
    "input-email",     "input-file",
    "input-hidden",    "input-image",
    "input-month",     "input-number",
    "input-password",  "input-radio",
    "input-range",     "input-reset",
    "input-search",    "input-submit",
    "input-telephone", "input-text",
    "input-time",      "input-url",
    "input-week",      "output",
    "select-one",      "select-multiple",
    "select-list",     "text-area",
};
// Values count from 0, hence the + 1: with 32 names the highest value has to be 31. A new control
// type without a name fails here.
static_assert(std::size(kFormControlTypeNames) ==
              static_cast<size_t>(blink::mojom::FormControlType::kMaxValue) +
                  1);

// Gives the lookups one plain function to take as their transform; base::ToLowerASCII is
// overloaded, so its bare name would be ambiguous as an argument. Letters outside ASCII stay as
// they are.
std::string LowerASCII(std::string_view text) {
  return base::ToLowerASCII(text);
}

// The object behind `value`, or an empty dictionary.
gin_helper::Dictionary ObjectDictionary(v8::Isolate* isolate,
                                        v8::Local<v8::Value> value) {
  // Arrays and functions are objects too and get through; they are turned away later if they lack
  // a required property. Callers test IsEmpty() before reading.
  if (value.IsEmpty() || !value->IsObject())
    return gin_helper::Dictionary();
  return gin_helper::Dictionary(isolate, value.As<v8::Object>());
}

}  // namespace

// Exact, case-sensitive search. The position is shifted by kTypeFirst to get the value:
// "mouseDown" is at index 1, so 1 + (-1) = 0. "undefined" counts as a valid name and returns true
// with kUndefined. On failure *out is untouched, which GetWebInputEventType relies on.
bool ConvertWebInputEventTypeFromJS(v8::Isolate* isolate,
                                    v8::Local<v8::Value> value,
                                    blink::WebInputEvent::Type* out) {
  std::string name;
  if (value.IsEmpty() || !value->IsString() ||
      !gin::ConvertFromV8(isolate, value, &name)) {
    return false;
  }
  for (size_t i = 0; i < std::size(kInputEventTypeNames); ++i) {
    if (name == kInputEventTypeNames[i]) {
      *out = static_cast<Type>(static_cast<int>(i) +
                               static_cast<int>(Type::kTypeFirst));
      return true;
    }
  }
  return false;
}

v8::Local<v8::Value> ConvertWebInputEventTypeToJS(
    v8::Isolate* isolate,
    blink::WebInputEvent::Type type) {
  // Values outside the enumeration are not types; they read as "undefined".
  // Wide arithmetic: the value may be anywhere in the int range.
  int64_t index =
      static_cast<int64_t>(type) - static_cast<int64_t>(Type::kTypeFirst);
  if (index < 0 ||
      index >= static_cast<int64_t>(std::size(kInputEventTypeNames))) {
    // Entry 0 is "undefined". A type value of 1000, for example, gives index 1001 and ends up
    // here.
    index = 0;
  }
  return gin::StringToV8(isolate, kInputEventTypeNames[index]);
}

// Reads only the type of an event object. A value that is no object, a missing type, an unknown
// name and the name "undefined" all give kUndefined, so the caller can't tell them apart.
blink::WebInputEvent::Type GetWebInputEventType(v8::Isolate* isolate,
                                                v8::Local<v8::Value> value) {
  Type type = Type::kUndefined;
  gin_helper::Dictionary dict = ObjectDictionary(isolate, value);
  v8::Local<v8::Value> type_value;
  if (!dict.IsEmpty() && dict.Get("type", &type_value))
    ConvertWebInputEventTypeFromJS(isolate, type_value, &type);
  return type;
}

// All or nothing: one element that is no known name fails the whole list and leaves *out alone.
// ["Shift", "cmd"] gives {kShiftKey, kMetaKey}; an empty array succeeds with an empty list.
// Repeated names stay repeated, which does no harm once the bits are ORed together.
bool ConvertModifiersFromJS(v8::Isolate* isolate,
                            v8::Local<v8::Value> value,
                            std::vector<int>* out) {
  if (value.IsEmpty() || !value->IsArray())
    return false;
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Array> array = value.As<v8::Array>();
  std::vector<int> modifiers;
  for (uint32_t i = 0; i < array->Length(); ++i) {
    v8::Local<v8::Value> element;
    // Reading an element can run script, such as a getter, and that can throw; the handle is then
    // empty. The length is read again on each round for the same reason, as script may change the
    // array.
    if (!array->Get(context, i).ToLocal(&element))
      return false;
    int bit = 0;
    // The main names are tried first and the aliases only when that fails. Both lookups ignore
    // ASCII case.
    if (!ConvertEnumFromStringWithLookup(isolate, element, kModifiers, &bit,
                                         LowerASCII) &&
        !ConvertEnumFromStringWithLookup(isolate, element, kModifierAliases,
                                         &bit, LowerASCII)) {
      return false;
    }
    modifiers.push_back(bit);
  }
  out->swap(modifiers);
  return true;
}

// Lists the names of the set bits in table order, not in the order the script once gave them. Bits
// without an entry, such as kIsComposing, are left out, which is why the event converters also
// hand over the raw number as "_modifiers".
v8::Local<v8::Value> ConvertModifiersToJS(v8::Isolate* isolate, int modifiers) {
  std::vector<std::string_view> names;
  for (const auto& [name, bit] : kModifiers) {
    if (modifiers & bit)
      names.push_back(name);
  }
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Array> result =
      v8::Array::New(isolate, static_cast<int>(names.size()));
  for (uint32_t i = 0; i < names.size(); ++i) {
    // Defines the element directly, so a setter that script placed on Array.prototype does not
    // run. Check() ends the process on failure, which a fresh, ordinary array gives no cause for.
    result->CreateDataProperty(context, i, gin::StringToV8(isolate, names[i]))
        .Check();
  }
  return result;
}

// Fills the part common to all events. Only a recognised type is required. The time stamp is the
// moment of conversion, and a script-supplied "_modifiers" is not read back.
bool ConvertWebInputEventFromJS(v8::Isolate* isolate,
                                v8::Local<v8::Value> value,
                                blink::WebInputEvent* out) {
  gin_helper::Dictionary dict = ObjectDictionary(isolate, value);
  if (dict.IsEmpty())
    return false;
  v8::Local<v8::Value> type_value;
  Type type = Type::kUndefined;
  if (!dict.Get("type", &type_value) ||
      !ConvertWebInputEventTypeFromJS(isolate, type_value, &type)) {
    return false;
  }
  out->SetType(type);
  v8::Local<v8::Value> modifiers_value;
  std::vector<int> modifiers;
  // A missing or malformed list is not an error: the event keeps the modifiers it already had. One
  // bad name therefore drops the whole list, not just that entry.
  if (dict.Get("modifiers", &modifiers_value) &&
      ConvertModifiersFromJS(isolate, modifiers_value, &modifiers)) {
    int bits = 0;
    for (int bit : modifiers)
      bits |= bit;
    out->SetModifiers(bits);
  }
  out->SetTimeStamp(base::TimeTicks::Now());
  return true;
}

v8::Local<v8::Value> ConvertWebInputEventToJS(
    v8::Isolate* isolate,
    const blink::WebInputEvent& event) {
  // A keyboard type on a record that is no keyboard event has no key to
  // show; it gets the plain form.
  const auto* keyboard_event =
      dynamic_cast<const blink::WebKeyboardEvent*>(&event);
  if (keyboard_event &&
      blink::WebInputEvent::IsKeyboardEventType(event.GetType())) {
    return ConvertWebKeyboardEventToJS(isolate, *keyboard_event);
  }
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Object> result = v8::Object::New(isolate);
  // The keys are interned strings and the properties are defined directly, so setters on
  // Object.prototype have no part in building the result.
  auto define = [&](std::string_view key, v8::Local<v8::Value> value) {
    result
        ->CreateDataProperty(context, gin::StringToSymbol(isolate, key), value)
        .Check();
  };
  define("type", ConvertWebInputEventTypeToJS(isolate, event.GetType()));
  define("modifiers", ConvertModifiersToJS(isolate, event.GetModifiers()));
  define("_modifiers", gin::ConvertToV8(isolate, event.GetModifiers()));
  return result;
}

// Derives everything from the "keyCode" name, in a chain where each step feeds the next: name to
// Windows key code, to the physical key on a US layout, to the key's meaning under the current
// modifiers, to the typed text. The general converter has to run first because it sets the type
// and modifiers used further down.
bool ConvertWebKeyboardEventFromJS(v8::Isolate* isolate,
                                   v8::Local<v8::Value> value,
                                   blink::WebKeyboardEvent* out) {
  gin_helper::Dictionary dict = ObjectDictionary(isolate, value);
  if (dict.IsEmpty() || !ConvertWebInputEventFromJS(isolate, value, out))
    return false;
  v8::Local<v8::Value> key_code_value;
  std::string key_code;
  if (!dict.Get("keyCode", &key_code_value) || !key_code_value->IsString() ||
      !gin::ConvertFromV8(isolate, key_code_value, &key_code)) {
    return false;
  }

  // Set when the name stands for a character typed with Shift. The Shift modifier then has to be
  // added before the DOM key is worked out below: on a US layout the same physical key means '+'
  // with Shift and '=' without.
  std::optional<char16_t> shifted_char;
  ui::KeyboardCode windows_key_code =
      KeyboardCodeFromName(key_code, &shifted_char);
  out->windows_key_code = windows_key_code;
  if (shifted_char)
    out->SetModifiers(out->GetModifiers() | WebInputEvent::kShiftKey);

  ui::DomCode dom_code = ui::UsLayoutKeyboardCodeToDomCode(windows_key_code);
  out->dom_code = static_cast<int>(dom_code);

  ui::DomKey dom_key;
  ui::KeyboardCode unused_key_code = ui::VKEY_UNKNOWN;
  bool found_key = ui::DomCodeToUsLayoutDomKey(
      dom_code, ui::WebEventModifiersToEventFlags(out->GetModifiers()),
      &dom_key, &unused_key_code);
  // Without a match the event's dom_key stays as it was. The local dom_key has no initial value,
  // so it may be read only when found_key is true, as the test further down also does.
  if (found_key)
    out->dom_key = static_cast<int>(dom_key);

  Type type = out->GetType();
  // Only these two types get text here; for keyDown and keyUp the text arrays are left as they
  // were.
  if (type == Type::kRawKeyDown || type == Type::kChar) {
    // Both arrays are cleared in full first, so a shorter text leaves no characters of an earlier
    // one behind and zeros follow the copied part.
    std::fill(std::begin(out->text), std::end(out->text), 0);
    std::fill(std::begin(out->unmodified_text), std::end(out->unmodified_text),
              0);
    // A key named by a word ("Space", "Plus") types its character; a
    // one-character name types itself, and so does a name without one.
    std::string source = key_code;
    // "Space" has five characters and its key yields a character, so the source becomes " ". "a"
    // has one and stays "a". "F5" has two, but its key is no character, so the text is the name
    // itself.
    if (key_code.size() > 1 && found_key && dom_key.IsCharacter()) {
      source.clear();
      base::WriteUnicodeCharacter(dom_key.ToCharacter(), &source);
    }
    std::u16string text = base::UTF8ToUTF16(source);
    // Keeps the last array element at the zero written above, so the text is always terminated.
    // With a cap of 4, at most 3 UTF-16 units would be copied.
    size_t length =
        std::min(text.size(), blink::WebKeyboardEvent::kTextLengthCap - 1);
    std::copy_n(text.begin(), length, out->text);
    std::copy_n(text.begin(), length, out->unmodified_text);
  }
  return true;
}

// The location follows the DOM's KeyboardEvent numbering: 0 standard, 1 left, 2 right, 3 number
// pad. The keypad bit is tested first, so a key marked both keypad and left reports 3.
v8::Local<v8::Value> ConvertWebKeyboardEventToJS(
    v8::Isolate* isolate,
    const blink::WebKeyboardEvent& event) {
  int modifiers = event.GetModifiers();
  int location = 0;
  if (modifiers & WebInputEvent::kIsKeyPad)
    location = 3;
  else if (modifiers & WebInputEvent::kIsLeft)
    location = 1;
  else if (modifiers & WebInputEvent::kIsRight)
    location = 2;

  gin::Dictionary dict = gin::Dictionary::CreateEmpty(isolate);
  dict.Set("type", ConvertWebInputEventTypeToJS(isolate, event.GetType()));
  dict.Set("key", ui::KeycodeConverter::DomKeyToKeyString(ui::DomKey(
                      static_cast<ui::DomKey::Base>(event.dom_key))));
  dict.Set("code", ui::KeycodeConverter::DomCodeToCodeString(
                       static_cast<ui::DomCode>(event.dom_code)));
  dict.Set("isAutoRepeat", (modifiers & WebInputEvent::kIsAutoRepeat) != 0);
  // Has no name in kModifiers, so apart from the raw "_modifiers" this is the only place where the
  // state shows.
  dict.Set("isComposing", (modifiers & WebInputEvent::kIsComposing) != 0);
  dict.Set("shift", (modifiers & WebInputEvent::kShiftKey) != 0);
  dict.Set("control", (modifiers & WebInputEvent::kControlKey) != 0);
  dict.Set("alt", (modifiers & WebInputEvent::kAltKey) != 0);
  dict.Set("meta", (modifiers & WebInputEvent::kMetaKey) != 0);
  dict.Set("location", location);
  dict.Set("_modifiers", modifiers);
  dict.Set("modifiers", ConvertModifiersToJS(isolate, modifiers));
  return dict.GetHandle();
}

// Beyond the type, "x" and "y" are required; the other mouse properties are optional. When a
// coordinate is missing the function returns false although type, modifiers and time stamp have
// been set.
bool ConvertWebMouseEventFromJS(v8::Isolate* isolate,
                                v8::Local<v8::Value> value,
                                blink::WebMouseEvent* out) {
  gin_helper::Dictionary dict = ObjectDictionary(isolate, value);
  if (dict.IsEmpty() || !ConvertWebInputEventFromJS(isolate, value, out))
    return false;
  float x = 0;
  float y = 0;
  if (!dict.Get("x", &x) || !dict.Get("y", &y))
    return false;
  out->SetPositionInWidget(x, y);

  // Left is the default for an event that names no button. The lookup's result is ignored, so an
  // unknown name does not fail the conversion.
  blink::WebMouseEvent::Button button = blink::WebMouseEvent::Button::kLeft;
  v8::Local<v8::Value> button_value;
  if (dict.Get("button", &button_value))
    ConvertEnumFromStringWithLookup(isolate, button_value, kMouseButtons,
                                    &button, LowerASCII);
  out->button = button;

  // Screen coordinates start at 0, so an event without them is placed at the screen origin rather
  // than at its widget position.
  float global_x = 0;
  float global_y = 0;
  dict.Get("globalX", &global_x);
  dict.Get("globalY", &global_y);
  out->SetPositionInScreen(global_x, global_y);

  // Read straight into the event with the results ignored, so a missing property does not fail the
  // conversion.
  dict.Get("movementX", &out->movement_x);
  dict.Get("movementY", &out->movement_y);
  dict.Get("clickCount", &out->click_count);
  return true;
}

// Needs what a mouse event needs, so a wheel event without "x" and "y" fails too. The wheel
// properties themselves are all optional.
bool ConvertWebMouseWheelEventFromJS(v8::Isolate* isolate,
                                     v8::Local<v8::Value> value,
                                     blink::WebMouseWheelEvent* out) {
  gin_helper::Dictionary dict = ObjectDictionary(isolate, value);
  if (dict.IsEmpty() || !ConvertWebMouseEventFromJS(isolate, value, out))
    return false;
  dict.Get("deltaX", &out->delta_x);
  dict.Get("deltaY", &out->delta_y);
  dict.Get("wheelTicksX", &out->wheel_ticks_x);
  dict.Get("wheelTicksY", &out->wheel_ticks_y);
  dict.Get("accelerationRatioX", &out->acceleration_ratio_x);
  dict.Get("accelerationRatioY", &out->acceleration_ratio_y);

  bool has_precise_scrolling_deltas = false;
  dict.Get("hasPreciseScrollingDeltas", &has_precise_scrolling_deltas);
  out->delta_units = has_precise_scrolling_deltas
                         ? ui::ScrollGranularity::kScrollByPrecisePixel
                         : ui::ScrollGranularity::kScrollByPixel;

  // Runs last because it overrides two earlier results. With hasPreciseScrollingDeltas true and
  // canScroll false, the unit ends as kScrollByPage, and a Control bit taken from "modifiers" is
  // removed while the other bits stay. A missing canScroll counts as true.
  bool can_scroll = true;
  if (dict.Get("canScroll", &can_scroll) && !can_scroll) {
    out->delta_units = ui::ScrollGranularity::kScrollByPage;
    out->SetModifiers(out->GetModifiers() & ~WebInputEvent::kControlKey);
  }
  return true;
}

// Each property is optional, and {} succeeds. The one value that makes an object fail is a
// "screenPosition" string other than "mobile" or "desktop" in any ASCII case; a screenPosition
// that is not a string is ignored.
bool ConvertDeviceEmulationParamsFromJS(v8::Isolate* isolate,
                                        v8::Local<v8::Value> value,
                                        blink::DeviceEmulationParams* out) {
  gin_helper::Dictionary dict = ObjectDictionary(isolate, value);
  if (dict.IsEmpty())
    return false;
  std::string screen_position;
  v8::Local<v8::Value> screen_position_value;
  if (dict.Get("screenPosition", &screen_position_value) &&
      screen_position_value->IsString() &&
      gin::ConvertFromV8(isolate, screen_position_value, &screen_position)) {
    screen_position = base::ToLowerASCII(screen_position);
    if (screen_position == "mobile")
      out->screen_type = blink::mojom::EmulatedScreenType::kMobile;
    else if (screen_position == "desktop")
      out->screen_type = blink::mojom::EmulatedScreenType::kDesktop;
    else
      return false;
  }
  dict.Get("screenSize", &out->screen_size);
  // Read into a local first, so the view position is assigned only after a successful conversion.
  gfx::Point view_position;
  if (dict.Get("viewPosition", &view_position))
    out->view_position = view_position;
  dict.Get("deviceScaleFactor", &out->device_scale_factor);
  dict.Get("viewSize", &out->view_size);
  dict.Get("scale", &out->scale);
  return true;
}

v8::Local<v8::Value> ConvertContextMenuMediaTypeToJS(
    v8::Isolate* isolate,
    blink::mojom::ContextMenuDataMediaType type) {
  using blink::mojom::ContextMenuDataMediaType;
  const char* name = "none";
  // There is no default label, so the compiler can warn when an enumerator is added. A value
  // outside the enumeration keeps the "none" set above.
  switch (type) {
    case ContextMenuDataMediaType::kImage:
      name = "image";
      break;
    case ContextMenuDataMediaType::kVideo:
      name = "video";
      break;
    case ContextMenuDataMediaType::kAudio:
      name = "audio";
      break;
    case ContextMenuDataMediaType::kCanvas:
      name = "canvas";
      break;
    case ContextMenuDataMediaType::kFile:
      name = "file";
      break;
    case ContextMenuDataMediaType::kPlugin:
      name = "plugin";
      break;
    case ContextMenuDataMediaType::kNone:
      break;
  }
  return gin::StringToV8(isolate, name);
}

// An empty optional and a value outside the table both read as "none"; the bounds check keeps such
// a value from indexing past the names.
v8::Local<v8::Value> ConvertFormControlTypeToJS(
    v8::Isolate* isolate,
    std::optional<blink::mojom::FormControlType> type) {
  const char* name = "none";
  if (type) {
    int index = static_cast<int>(*type);
    if (index >= 0 &&
        index < static_cast<int>(std::size(kFormControlTypeNames)))
      name = kFormControlTypeNames[index];
  }
  return gin::StringToV8(isolate, name);
}

// Most entries are plain tests of one bit. canPaste also needs the clipboard to hold at least one
// type, so it describes the moment of the call and can be out of date once the clipboard changes.
v8::Local<v8::Value> ConvertEditFlagsToJS(v8::Isolate* isolate,
                                          int edit_flags) {
  // The clipboard is asked only when the page allows pasting at all.
  bool can_paste = false;
  if (edit_flags & blink::kCanPaste) {
    std::vector<std::u16string> types;
    ui::Clipboard::GetForCurrentThread()->ReadAvailableTypes(
        ui::ClipboardBuffer::kCopyPaste, &types);
    can_paste = !types.empty();
  }
  gin::Dictionary dict = gin::Dictionary::CreateEmpty(isolate);
  dict.Set("canUndo", (edit_flags & blink::kCanUndo) != 0);
  dict.Set("canRedo", (edit_flags & blink::kCanRedo) != 0);
  dict.Set("canCut", (edit_flags & blink::kCanCut) != 0);
  dict.Set("canCopy", (edit_flags & blink::kCanCopy) != 0);
  dict.Set("canPaste", can_paste);
  dict.Set("canDelete", (edit_flags & blink::kCanDelete) != 0);
  dict.Set("canSelectAll", (edit_flags & blink::kCanSelectAll) != 0);
  dict.Set("canEditRichly", (edit_flags & blink::kCanEditRichly) != 0);
  return dict.GetHandle();
}

v8::Local<v8::Value> ConvertMediaFlagsToJS(v8::Isolate* isolate,
                                           int media_flags) {
  // One row per property, so a new flag needs only a new row. The comparison with 0 below makes
  // the script see true or false rather than the bit's number.
  static constexpr struct {
    const char* name;
    int bit;
  } kFlags[] = {
      {"inError", blink::kMediaInError},
      {"isPaused", blink::kMediaPaused},
      {"isMuted", blink::kMediaMuted},
      {"canSave", blink::kMediaCanSave},
      {"hasAudio", blink::kMediaHasAudio},
      {"isLooping", blink::kMediaLoop},
      {"isControlsVisible", blink::kMediaControls},
      {"canToggleControls", blink::kMediaCanToggleControls},
      {"canPrint", blink::kMediaCanPrint},
      {"canRotate", blink::kMediaCanRotate},
      {"canShowPictureInPicture", blink::kMediaCanPictureInPicture},
      {"isShowingPictureInPicture", blink::kMediaPictureInPicture},
      {"canLoop", blink::kMediaCanLoop},
  };
  gin::Dictionary dict = gin::Dictionary::CreateEmpty(isolate);
  for (const auto& flag : kFlags)
    dict.Set(flag.name, (media_flags & flag.bit) != 0);
  return dict.GetHandle();
}

v8::Local<v8::Value> ConvertWebCacheResourceTypeStatToJS(
    v8::Isolate* isolate,
    const blink::WebCacheResourceTypeStat& stat) {
  gin::Dictionary dict = gin::Dictionary::CreateEmpty(isolate);
  // The count goes over as a 32-bit integer and the sizes as doubles, which hold whole numbers
  // exactly up to 2 to the power of 53.
  dict.Set("count", static_cast<uint32_t>(stat.count));
  dict.Set("size", static_cast<double>(stat.size));
  dict.Set("liveSize", static_cast<double>(stat.live_size));
  return dict.GetHandle();
}

v8::Local<v8::Value> ConvertWebCacheResourceTypeStatsToJS(
    v8::Isolate* isolate,
    const blink::WebCacheResourceTypeStats& stats) {
  // Each member is a statistics record of its own and passes through gin's converter for that
  // type, giving nested objects.
  gin::Dictionary dict = gin::Dictionary::CreateEmpty(isolate);
  dict.Set("images", stats.images);
  dict.Set("scripts", stats.scripts);
  dict.Set("cssStyleSheets", stats.css_style_sheets);
  dict.Set("xslStyleSheets", stats.xsl_style_sheets);
  dict.Set("fonts", stats.fonts);
  dict.Set("other", stats.other);
  return dict.GetHandle();
}

v8::Local<v8::Value> ConvertReferrerPolicyToJS(
    v8::Isolate* isolate,
    network::mojom::ReferrerPolicy policy) {
  // Searches by value, the opposite of the order the table is sorted in, so every row may be
  // visited. A policy without a row falls back to "no-referrer", the name that stands for sending
  // no referrer at all.
  for (const auto& [name, value] : kReferrerPolicies) {
    if (value == policy)
      return gin::StringToV8(isolate, name);
  }
  return gin::StringToV8(isolate, "no-referrer");
}

// Ignores ASCII case, so "Origin" is read as "origin". It uses the same table as the to-JS
// direction, so each name produced there is accepted here.
bool ConvertReferrerPolicyFromJS(v8::Isolate* isolate,
                                 v8::Local<v8::Value> value,
                                 network::mojom::ReferrerPolicy* out) {
  return ConvertEnumFromStringWithLookup(isolate, value, kReferrerPolicies, out,
                                         LowerASCII);
}

v8::Local<v8::Value> ConvertMojomReferrerToJS(
    v8::Isolate* isolate,
    const blink::mojom::Referrer& referrer) {
  // The policy is written as its name, not as a number, in the form ConvertReferrerPolicyFromJS
  // reads.
  gin::Dictionary dict = gin::Dictionary::CreateEmpty(isolate);
  dict.Set("url", referrer.url.spec());
  dict.Set("policy", ConvertReferrerPolicyToJS(isolate, referrer.policy));
  return dict.GetHandle();
}

v8::Local<v8::Value> ConvertCloneableMessageToJS(
    v8::Isolate* isolate,
    const mojo::CloneableMessage& message) {
  return DeserializeV8Value(isolate, message);
}

bool ConvertCloneableMessageFromJS(v8::Isolate* isolate,
                                   v8::Local<v8::Value> value,
                                   mojo::CloneableMessage* out) {
  // Reading and writing messages go through the same pair of serializer functions, so a change of
  // format has to cover both directions.
  return SerializeV8Value(isolate, value, out);
}

// A type without a row gives "none", the same name as MENU_SOURCE_NONE, so script can't tell the
// two apart.
v8::Local<v8::Value> ConvertMenuSourceTypeToJS(v8::Isolate* isolate,
                                               ui::MenuSourceType type) {
  for (const auto& [name, value] : kMenuSourceTypes) {
    if (value == type)
      return gin::StringToV8(isolate, name);
  }
  return gin::StringToV8(isolate, "none");
}

bool ConvertMenuSourceTypeFromJS(v8::Isolate* isolate,
                                 v8::Local<v8::Value> value,
                                 ui::MenuSourceType* out) {
  // No lower-casing here, unlike the other lookups: lower-cased input such as "longpress" could
  // never equal the table's "longPress". Script has to use the exact spelling.
  return ConvertEnumFromStringWithLookup(isolate, value, kMenuSourceTypes, out);
}

}  // namespace kestrune
