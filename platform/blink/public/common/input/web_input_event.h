/*
 * Defines the base that the page's input events derive from: a type, a set of modifier bits and a
 * time stamp, read and changed through plain accessors. Derived classes pass the three to the
 * protected constructor and add their own data. The numeric order of the types matters, because
 * keyboard events are recognised by a range check.
 */
#ifndef BLINK_PUBLIC_COMMON_INPUT_WEB_INPUT_EVENT_H_
#define BLINK_PUBLIC_COMMON_INPUT_WEB_INPUT_EVENT_H_

#include "base/time/time.h"

namespace blink {

// An input event as the page receives it: the common header of keyboard,
// mouse and wheel events.
class WebInputEvent {
 public:
  // Values count up from kUndefined at -1, so kMouseDown is 0 and kRawKeyDown is 7. Inserting a
  // type shifts the numbers of those after it.
  enum class Type : int {
    kUndefined = -1,
    kMouseDown,
    kMouseUp,
    kMouseMove,
    kMouseEnter,
    kMouseLeave,
    kContextMenu,
    kMouseWheel,
    kRawKeyDown,
    kKeyDown,
    kKeyUp,
    kChar,
    kGestureScrollBegin,
    kGestureScrollEnd,
    kGestureScrollUpdate,
    kGestureFlingStart,
    kGestureFlingCancel,
    kGesturePinchBegin,
    kGesturePinchEnd,
    kGesturePinchUpdate,
    kGestureTapDown,
    kGestureShowPress,
    kGestureTap,
    kGestureTapCancel,
    kGestureShortPress,
    kGestureLongPress,
    kGestureLongTap,
    kGestureTwoFingerTap,
    kGestureTapUnconfirmed,
    kGestureDoubleTap,
    kTouchStart,
    kTouchMove,
    kTouchEnd,
    kTouchCancel,
    kTouchScrollStarted,
    kPointerDown,
    kPointerUp,
    kPointerMove,
    kPointerRawUpdate,
    kPointerCancel,
    kPointerCausedUaAction,
    // Aliases for the ends of the range, -1 and 39. A type added at the end has to become the new
    // kTypeLast.
    kTypeFirst = kUndefined,
    kTypeLast = kPointerCausedUaAction,
  };

  // Independent bits, combined with OR: Shift held with the left button down is 1 | 64 = 65.
  enum Modifiers : int {
    kNoModifiers = 0,
    kShiftKey = 1 << 0,
    kControlKey = 1 << 1,
    kAltKey = 1 << 2,
    kMetaKey = 1 << 3,
    kIsKeyPad = 1 << 4,
    kIsAutoRepeat = 1 << 5,
    kLeftButtonDown = 1 << 6,
    kMiddleButtonDown = 1 << 7,
    kRightButtonDown = 1 << 8,
    kCapsLockOn = 1 << 9,
    kNumLockOn = 1 << 10,
    kIsLeft = 1 << 11,
    kIsRight = 1 << 12,
    // Bit 13 is skipped, so this is 16384 and not 8192.
    kIsComposing = 1 << 14,
  };

  // Relies on kRawKeyDown, kKeyDown, kKeyUp and kChar standing next to each other (7 to 10). A
  // type placed between them would count as a keyboard event.
  static constexpr bool IsKeyboardEventType(Type type) {
    return type >= Type::kRawKeyDown && type <= Type::kChar;
  }

  virtual ~WebInputEvent() = default;

  Type GetType() const { return type_; }
  void SetType(Type type) { type_ = type; }
  int GetModifiers() const { return modifiers_; }
  void SetModifiers(int modifiers) { modifiers_ = modifiers; }
  base::TimeTicks TimeStamp() const { return time_stamp_; }
  void SetTimeStamp(base::TimeTicks time_stamp) { time_stamp_ = time_stamp; }

 protected:
  // Construction and copying are protected, so outside code cannot make a bare header or slice a
  // derived event down to one.
  WebInputEvent() = default;
  WebInputEvent(Type type, int modifiers, base::TimeTicks time_stamp)
      : type_(type), modifiers_(modifiers), time_stamp_(time_stamp) {}
  WebInputEvent(const WebInputEvent&) = default;
  WebInputEvent& operator=(const WebInputEvent&) = default;

 private:
  Type type_ = Type::kUndefined;
  int modifiers_ = kNoModifiers;
  base::TimeTicks time_stamp_;
};

}  // namespace blink

#endif  // BLINK_PUBLIC_COMMON_INPUT_WEB_INPUT_EVENT_H_
