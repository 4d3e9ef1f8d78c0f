#ifndef UI_EVENTS_EVENT_HANDLER_H_
#define UI_EVENTS_EVENT_HANDLER_H_

#include "ui/events/event.h"

namespace ui {

// Receives events; marking one handled ends its journey.
class EventHandler {
 public:
  virtual ~EventHandler() = default;

  virtual void OnEvent(Event* event) {
    if (event->IsMouseEvent())
      OnMouseEvent(static_cast<MouseEvent*>(event));
    else if (event->IsKeyEvent())
      OnKeyEvent(static_cast<KeyEvent*>(event));
  }
  virtual void OnMouseEvent(MouseEvent* event) {}
  virtual void OnKeyEvent(KeyEvent* event) {}
};

}  // namespace ui

#endif  // UI_EVENTS_EVENT_HANDLER_H_
