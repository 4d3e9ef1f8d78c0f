#ifndef UI_EVENTS_EVENT_REWRITER_H_
#define UI_EVENTS_EVENT_REWRITER_H_

#include "ui/events/event.h"

namespace ui {

// Sees every input event of a window before any handler does, and decides
// whether it goes on.
class EventRewriter {
 public:
  enum class Status { kContinue, kDiscard };

  virtual ~EventRewriter() = default;

  virtual Status RewriteEvent(const Event& event) = 0;
};

}  // namespace ui

#endif  // UI_EVENTS_EVENT_REWRITER_H_
