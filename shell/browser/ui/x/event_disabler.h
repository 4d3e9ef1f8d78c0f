#ifndef SHELL_BROWSER_UI_X_EVENT_DISABLER_H_
#define SHELL_BROWSER_UI_X_EVENT_DISABLER_H_

#include "ui/events/event_rewriter.h"

namespace kestrune {

// Discards every input event of the window whose host it is installed on:
// a disabled window (or the parent of a modal child) takes no input.
class EventDisabler : public ui::EventRewriter {
 public:
  EventDisabler();
  EventDisabler(const EventDisabler&) = delete;
  EventDisabler& operator=(const EventDisabler&) = delete;
  ~EventDisabler() override;

  // ui::EventRewriter:
  Status RewriteEvent(const ui::Event& event) override;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_X_EVENT_DISABLER_H_
