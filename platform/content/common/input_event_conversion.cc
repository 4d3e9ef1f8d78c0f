/*
 * Turns input events into flat records for the trip between browser and renderer, and back. The
 * event's type picks the class to cast to and the fields to fill, with the same four families
 * tested in the same order both ways: mouse, wheel, pinch, keyboard. Writing copies values as they
 * are; reading checks the type and brings several fields into range, since a record may hold any
 * numbers.
 */
#include "content/common/input_event_conversion.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/strings/utf_string_conversions.h"
#include "blink/public/common/input/web_gesture_event.h"
#include "blink/public/common/input/web_keyboard_event.h"
#include "blink/public/common/input/web_mouse_event.h"
#include "blink/public/common/input/web_mouse_wheel_event.h"

namespace content {

namespace {

using Type = blink::WebInputEvent::Type;

bool IsMouseType(Type type) {
  return type == Type::kMouseDown || type == Type::kMouseUp ||
         type == Type::kMouseMove || type == Type::kMouseEnter ||
         type == Type::kMouseLeave || type == Type::kContextMenu;
}

void CopyMouse(const blink::WebMouseEvent& from, blink::mojom::InputEvent* to) {
  to->x = from.PositionInWidget().x();
  to->y = from.PositionInWidget().y();
  to->screen_x = from.PositionInScreen().x();
  to->screen_y = from.PositionInScreen().y();
  to->button = static_cast<int32_t>(from.button);
  to->click_count = from.click_count;
  to->movement_x = from.movement_x;
  to->movement_y = from.movement_y;
}

// The reading side; wheel events pass through here too, as they derive from mouse events.
void CopyMouse(const blink::mojom::InputEvent& from, blink::WebMouseEvent* to) {
  to->SetPositionInWidget(from.x, from.y);
  to->SetPositionInScreen(from.screen_x, from.screen_y);
  // A number outside the enum's range becomes kNoButton instead of a button that has no name.
  to->button = from.button >= static_cast<int>(blink::WebMouseEvent::Button::kNoButton) &&
                       from.button <= static_cast<int>(blink::WebMouseEvent::Button::kForward)
                   ? static_cast<blink::WebMouseEvent::Button>(from.button)
                   : blink::WebMouseEvent::Button::kNoButton;
  // 7 becomes 3 and -2 becomes 0.
  to->click_count = std::clamp(from.click_count, 0, 3);
  // No pointer moves further than this in one event; a renderer has no
  // use for more.
  constexpr int32_t kMaxMovement = 1 << 16;
  to->movement_x = std::clamp(from.movement_x, -kMaxMovement, kMaxMovement);
  to->movement_y = std::clamp(from.movement_y, -kMaxMovement, kMaxMovement);
}

}  // namespace

blink::mojom::InputEventPtr InputEventToMojom(
    const blink::WebInputEvent& event) {
  auto out = std::make_unique<blink::mojom::InputEvent>();
  out->type = static_cast<int32_t>(event.GetType());
  out->modifiers = event.GetModifiers();
  // Seconds since the null TimeTicks, to which the reader adds them back.
  out->time_seconds = (event.TimeStamp() - base::TimeTicks()).InSecondsF();
  const Type type = event.GetType();
  // The casts below rest on the type alone, so an event's type must match its class.
  if (IsMouseType(type)) {
    CopyMouse(static_cast<const blink::WebMouseEvent&>(event), out.get());
  } else if (type == Type::kMouseWheel) {
    const auto& wheel = static_cast<const blink::WebMouseWheelEvent&>(event);
    CopyMouse(wheel, out.get());
    out->delta_x = wheel.delta_x;
    out->delta_y = wheel.delta_y;
    out->delta_units = static_cast<int32_t>(wheel.delta_units);
  } else if (blink::WebGestureEvent::IsPinchType(type)) {
    const auto& pinch = static_cast<const blink::WebGestureEvent&>(event);
    out->x = pinch.PositionInWidget().x();
    out->y = pinch.PositionInWidget().y();
    out->scale = pinch.scale;
  } else if (blink::WebInputEvent::IsKeyboardEventType(type)) {
    const auto& key = static_cast<const blink::WebKeyboardEvent&>(event);
    out->windows_key_code = key.windows_key_code;
    out->dom_code = key.dom_code;
    out->dom_key = key.dom_key;
    // The text may fill the whole array with no closing zero, so the cap ends the count as well.
    size_t n = 0;
    while (n < blink::WebKeyboardEvent::kTextLengthCap && key.text[n]) ++n;
    out->text = base::UTF16ToUTF8(std::u16string(key.text, n));
  }
  // An event of another kind leaves with type, modifiers and time only, and InputEventFromMojom
  // gives null for it.
  return out;
}

std::unique_ptr<blink::WebInputEvent> InputEventFromMojom(
    const blink::mojom::InputEvent& event) {
  // Checked as integers before the cast, so that `type` holds a value within the enum's range.
  if (event.type < static_cast<int32_t>(Type::kTypeFirst) ||
      event.type > static_cast<int32_t>(Type::kTypeLast))
    return nullptr;
  const Type type = static_cast<Type>(event.type);
  const base::TimeTicks time =
      base::TimeTicks() + base::TimeDelta::FromSecondsD(event.time_seconds);
  if (IsMouseType(type)) {
    auto out =
        std::make_unique<blink::WebMouseEvent>(type, event.modifiers, time);
    CopyMouse(event, out.get());
    return out;
  }
  if (type == Type::kMouseWheel) {
    auto out = std::make_unique<blink::WebMouseWheelEvent>(
        type, event.modifiers, time);
    CopyMouse(event, out.get());
    out->delta_x = event.delta_x;
    out->delta_y = event.delta_y;
    // Whatever is not by-page, unknown numbers included, scrolls by pixel.
    out->delta_units = event.delta_units == static_cast<int32_t>(
                                                ui::ScrollGranularity::kScrollByPage)
                           ? ui::ScrollGranularity::kScrollByPage
                           : ui::ScrollGranularity::kScrollByPixel;
    return out;
  }
  if (blink::WebGestureEvent::IsPinchType(type)) {
    auto out =
        std::make_unique<blink::WebGestureEvent>(type, event.modifiers, time);
    out->SetPositionInWidget(event.x, event.y);
    // One update never scales by more than this (nor by a factor that
    // is not a number): the page scale stays within its limits anyway.
    out->scale = std::isfinite(event.scale)
                     ? std::clamp(event.scale, 0.01f, 100.f)
                     : 1.f;
    return out;
  }
  if (blink::WebInputEvent::IsKeyboardEventType(type)) {
    auto out =
        std::make_unique<blink::WebKeyboardEvent>(type, event.modifiers, time);
    out->windows_key_code = event.windows_key_code;
    out->dom_code = event.dom_code;
    out->dom_key = event.dom_key;
    // What fits, always ending in a zero.
    std::u16string text = base::UTF8ToUTF16(event.text);
    // One place is left for the closing zero, which the copy itself does not write. With a cap of
    // 4, two letters and an emoji make 4 units: n starts at 3, would end on the emoji's first
    // half, and drops to 2.
    size_t n =
        std::min(text.size(), blink::WebKeyboardEvent::kTextLengthCap - 1);
    // Never half a surrogate pair.
    if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 &&
        text[n - 1] < 0xDC00)
      --n;
    std::copy(text.begin(), text.begin() + n, out->text);
    return out;
  }
  // Within the range, but of no family handled above.
  return nullptr;
}

}  // namespace content
