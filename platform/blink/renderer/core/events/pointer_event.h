#ifndef BLINK_RENDERER_CORE_EVENTS_POINTER_EVENT_H_
#define BLINK_RENDERER_CORE_EVENTS_POINTER_EVENT_H_

// Pointer events: the mouse as a pointer (pointerId 1, type "mouse"),
// fired before each of its mouse events (pointerdown before mousedown...),
// and pointer capture: while an element holds it, the pointer's events go
// to that element, with gotpointercapture and lostpointercapture around.

#include <string>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/events/event.h"

namespace blink {

class Document;
class Element;
class ExceptionState;

struct PointerEventInit : MouseEventInit {
  int pointer_id = 0;
  double width = 1, height = 1;
  double pressure = 0, tangential_pressure = 0;
  int tilt_x = 0, tilt_y = 0, twist = 0;
  std::string pointer_type;
  bool is_primary = false;
};

class PointerEvent final : public MouseEvent {
 public:
  // The mouse's pointer.
  static constexpr int kMousePointerId = 1;

  static scoped_refptr<PointerEvent> Create(const std::string& type,
                                            const PointerEventInit& init);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  int pointerId() const { return pointer_.pointer_id; }
  double width() const { return pointer_.width; }
  double height() const { return pointer_.height; }
  double pressure() const { return pointer_.pressure; }
  double tangentialPressure() const { return pointer_.tangential_pressure; }
  int tiltX() const { return pointer_.tilt_x; }
  int tiltY() const { return pointer_.tilt_y; }
  int twist() const { return pointer_.twist; }
  std::string pointerType() const { return pointer_.pointer_type; }
  bool isPrimary() const { return pointer_.is_primary; }

  // The pointer event a mouse event of `mouse_type` comes after ("" for
  // none), and whether it bubbles and can be cancelled.
  static std::string ForMouseEvent(const std::string& mouse_type,
                                   bool* bubbles, bool* cancelable);

 private:
  PointerEvent(const std::string& type, const PointerEventInit& init);
  PointerEventInit pointer_;
};

// The mouse pointer's capture in a document.
class PointerCapture {
 public:
  // Element.setPointerCapture and friends.
  static void Set(Element& element, int pointer_id, ExceptionState& es);
  static void Release(Element& element, int pointer_id, ExceptionState& es);
  static bool Has(const Element& element, int pointer_id);

  // Fires the pointer event that goes before mouse event `init`/`type`
  // at `target` (or at the capturing element); false when it was
  // cancelled. `buttons_down` tells whether a button is held after it.
  static bool Dispatch(const std::string& mouse_type, MouseEventInit init,
                       Element* target, bool buttons_down);
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_EVENTS_POINTER_EVENT_H_
