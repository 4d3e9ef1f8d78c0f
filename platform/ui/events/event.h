#ifndef UI_EVENTS_EVENT_H_
#define UI_EVENTS_EVENT_H_

#include <stdint.h>

#include "ui/events/event_constants.h"
#include "ui/events/keycodes/keyboard_codes.h"
#include "ui/gfx/geometry/point.h"
#include "ui/gfx/geometry/vector2d.h"

namespace ui {

enum class EventType {
  kUnknown,
  kMousePressed,
  kMouseReleased,
  kMouseMoved,
  kMouseDragged,
  kMouseEntered,
  kMouseExited,
  kMouseWheel,
  kKeyPressed,
  kKeyReleased,
  kPinchBegin,
  kPinchUpdate,
  kPinchEnd,
};

// An input event of a window, as the views toolkit passes it on. A handler
// marks it handled to keep it from later handlers; a rewriter may discard
// it before anyone sees it.
class Event {
 public:
  virtual ~Event() = default;

  EventType type() const { return type_; }
  int flags() const { return flags_; }
  uint32_t time_ms() const { return time_ms_; }

  bool IsMouseEvent() const {
    return type_ >= EventType::kMousePressed && type_ <= EventType::kMouseWheel;
  }
  bool IsKeyEvent() const {
    return type_ == EventType::kKeyPressed || type_ == EventType::kKeyReleased;
  }
  bool IsPinchEvent() const {
    return type_ >= EventType::kPinchBegin && type_ <= EventType::kPinchEnd;
  }

  bool handled() const { return handled_; }
  void SetHandled() { handled_ = true; }
  void StopPropagation() { handled_ = true; }

 protected:
  Event(EventType type, int flags, uint32_t time_ms)
      : type_(type), flags_(flags), time_ms_(time_ms) {}

 private:
  EventType type_;
  int flags_;
  uint32_t time_ms_;
  bool handled_ = false;
};

class MouseEvent : public Event {
 public:
  // `location` in the coordinates of the receiver (the window at first),
  // `root_location` on the screen. `changed_button_flags` names the button
  // that was pressed or released.
  MouseEvent(EventType type,
             const gfx::Point& location,
             const gfx::Point& root_location,
             int flags,
             int changed_button_flags,
             uint32_t time_ms = 0,
             int click_count = 1)
      : Event(type, flags, time_ms),
        location_(location),
        root_location_(root_location),
        changed_button_flags_(changed_button_flags),
        click_count_(click_count) {}

  const gfx::Point& location() const { return location_; }
  void set_location(const gfx::Point& location) { location_ = location; }
  const gfx::Point& root_location() const { return root_location_; }
  int x() const { return location_.x(); }
  int y() const { return location_.y(); }
  int changed_button_flags() const { return changed_button_flags_; }
  int click_count() const { return click_count_; }

  bool IsLeftMouseButton() const {
    return (flags() & EF_LEFT_MOUSE_BUTTON) != 0;
  }
  bool IsOnlyLeftMouseButton() const {
    return (changed_button_flags_ & EF_LEFT_MOUSE_BUTTON) != 0;
  }

 private:
  gfx::Point location_;
  gfx::Point root_location_;
  int changed_button_flags_;
  int click_count_;
};

// A turn of the wheel (or a swipe on a touchpad): `offset` is how far the
// content moves, kWheelDelta per notch; positive is up and to the left.
class MouseWheelEvent : public MouseEvent {
 public:
  static constexpr int kWheelDelta = 120;

  MouseWheelEvent(const gfx::Vector2d& offset,
                  const gfx::Point& location,
                  const gfx::Point& root_location,
                  int flags,
                  uint32_t time_ms = 0)
      : MouseEvent(EventType::kMouseWheel, location, root_location, flags, 0,
                   time_ms, 0),
        offset_(offset) {}

  const gfx::Vector2d& offset() const { return offset_; }
  int x_offset() const { return offset_.x(); }
  int y_offset() const { return offset_.y(); }

 private:
  gfx::Vector2d offset_;
};

// Two fingers pinching on a touchpad around `location`: an update's
// `scale` is how much bigger the content gets since the last one.
class PinchEvent : public Event {
 public:
  PinchEvent(EventType type,
             const gfx::Point& location,
             const gfx::Point& root_location,
             int flags,
             double scale = 1,
             uint32_t time_ms = 0)
      : Event(type, flags, time_ms),
        location_(location),
        root_location_(root_location),
        scale_(scale) {}

  const gfx::Point& location() const { return location_; }
  void set_location(const gfx::Point& location) { location_ = location; }
  const gfx::Point& root_location() const { return root_location_; }
  double scale() const { return scale_; }

 private:
  gfx::Point location_;
  gfx::Point root_location_;
  double scale_;
};

class KeyEvent : public Event {
 public:
  KeyEvent(EventType type,
           KeyboardCode key_code,
           int flags,
           char16_t character = 0,
           uint32_t time_ms = 0)
      : Event(type, flags, time_ms),
        key_code_(key_code),
        character_(character) {}

  KeyboardCode key_code() const { return key_code_; }
  // The character the key types, 0 when none.
  char16_t GetCharacter() const { return character_; }

 private:
  KeyboardCode key_code_;
  char16_t character_;
};

}  // namespace ui

#endif  // UI_EVENTS_EVENT_H_
